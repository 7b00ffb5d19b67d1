// CP437 text to UTF-8 lines. A 13,10 pair and a lone 13 or 10 each end a line; a tab stays a
// tab; every other code shows as its glyph.
#include "platform/report_text.h"

#include <cstdint>

#include "display/cp437.h"

std::size_t Cp437ToUtf8Lines(std::string_view text, std::size_t& from, char* out,
                             std::size_t capacity) {
  std::size_t size = 0;
  while (from < text.size() && size + 3 <= capacity) {
    const auto c = static_cast<std::uint8_t>(text[from++]);
    if (c == 13 && from < text.size() && text[from] == 10) continue;  // the 10 ends the line
    if (c == 13 || c == 10)
      out[size++] = '\n';
    else if (c == 9)
      out[size++] = '\t';
    else
      size += cp437::ToUtf8(c, out + size);
  }
  return size;
}
