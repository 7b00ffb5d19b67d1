// Text for standard error after a runtime error: the appendix is CP437 with 13,10 line ends and
// goes out as UTF-8 with \n line ends.
#pragma once

#include <cstddef>
#include <string_view>

// Converts from text[from] on into `out` while it fits (each character takes up to 3 bytes, so
// capacity must be at least 3); returns the bytes written and sets `from` past what was read.
std::size_t Cp437ToUtf8Lines(std::string_view text, std::size_t& from, char* out,
                             std::size_t capacity);
