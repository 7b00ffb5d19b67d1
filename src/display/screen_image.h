// A stored full-screen picture: a three-word header (width 80, height 25, 4000 bytes of cells),
// then the cells row by row, each a CP437 character and its attribute.
#pragma once

#include <array>
#include <cstdint>

struct ScreenImage {
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t length;
  std::array<std::uint8_t, 4000> cells;  // character, attribute, character, attribute, ...
};
