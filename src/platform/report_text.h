// Text for standard error after a runtime error: the appendix is CP437 with 13,10 line ends and
// goes out as UTF-8 with \n line ends.
#pragma once

#include <cstddef>
#include <string_view>

// Converts from text[from] on into `out` while it fits (each character takes up to 3 bytes, so
// capacity must be at least 3); returns the bytes written and sets `from` past what was read.
std::size_t Cp437ToUtf8Lines(std::string_view text, std::size_t& from, char* out,
                             std::size_t capacity);

// Writes the CP437 text through `write` (a function of std::string_view), a buffer at a time.
template <typename Write>
void WriteCp437Lines(std::string_view text, Write write) {
  char buffer[1024];
  std::size_t from = 0;
  while (from < text.size())
    write(std::string_view(buffer, Cp437ToUtf8Lines(text, from, buffer, sizeof buffer)));
}
