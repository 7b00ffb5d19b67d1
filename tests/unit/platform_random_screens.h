// What the renderer's random runs share: one step of changes to a screen and its palette, as the
// program makes them (a few cells, a run of text along a row, some to the right margin, a fade
// step, a whole new picture).
#pragma once

#include <algorithm>
#include <random>

#include "display/screen.h"

inline void RandomScreenStep(std::mt19937& random, int step, TextMemory& cells, Palette& palette) {
  const int kind = static_cast<int>(random() % 4);
  if (kind == 0) {  // a few cells
    for (int k = static_cast<int>(random() % 12); k > 0; --k)
      cells[random() % cells.size()] =
          Cell{static_cast<Byte>(random()), static_cast<Byte>(random())};
  } else if (kind == 1) {  // a run of text along a row, some at the right margin
    const int row = static_cast<int>(random() % 25) + 1;
    const int column = static_cast<int>(random() % 80) + 1;
    const Byte attribute = static_cast<Byte>(random());
    for (int c = column; c <= std::min(80, column + static_cast<int>(random() % 30)); ++c)
      cells[static_cast<std::size_t>((row - 1) * 80 + c - 1)] =
          Cell{static_cast<Byte>('a' + random() % 26), attribute};
  } else if (kind == 2) {  // a fade step
    for (Byte& v : palette) v = v > 0 ? static_cast<Byte>(v - 1) : 0;
    if (step % 50 == 0) palette = VgaTextModePalette();
  } else {  // a whole new picture
    for (Cell& cell : cells)
      cell =
          Cell{static_cast<Byte>(random()), static_cast<Byte>(random() % 3 == 0 ? random() : 0x07)};
  }
}
