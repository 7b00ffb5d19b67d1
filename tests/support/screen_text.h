// What the unit tests read screens and files with: CP437 text as UTF-8, a picture's cells as text
// memory, and a background of letters that shows any write on it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "display/cp437.h"
#include "display/screen.h"
#include "display/screen_image.h"

inline std::string Utf8(std::string_view cp437_text) {
  std::string out;
  for (char c : cp437_text) {
    char buffer[4];
    out.append(buffer, cp437::ToUtf8(static_cast<Byte>(c), buffer));
  }
  return out;
}

inline TextMemory Cells(const ScreenImage& image) {
  TextMemory cells;
  for (std::size_t i = 0; i < cells.size(); ++i)
    cells[i] = Cell{image.cells[2 * i], image.cells[2 * i + 1]};
  return cells;
}

// A screen full of letters from `first` on, white on blue.
inline ScreenImage LetterBackground(char first) {
  ScreenImage image{80, 25, 4000, {}};
  for (int i = 0; i < kScreenCells; ++i) {
    image.cells[static_cast<std::size_t>(2 * i)] = static_cast<Byte>(first + i % 26);
    image.cells[static_cast<std::size_t>(2 * i + 1)] = 0x1F;
  }
  return image;
}
