// UTF-8 output of CP437 codes, for the terminal and for anything shown outside the text screen.
#include "display/cp437.h"

namespace cp437 {

std::size_t ToUtf8(std::uint8_t code, char* out) {
  char32_t c = code == 0 ? U' ' : kToUnicode[code];
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace cp437
