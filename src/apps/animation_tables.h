// The texts that the menu items show while they move along row 19, kept as the lengths of the
// first characters of each item's text that a frame writes, by the column of its first character.
// Leaving (selection): the plain cut texts from column 59 and the erasing cut texts from column
// 61 on, shortened at the right so that nothing runs past column 80. Entering (return): the texts
// from column 75 down to 59, which end in column 78 or 77; from 57 on the full text is written,
// except the coder's item at column 37, which has its words one column further left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "apps/menu_screen.h"
#include "display/cp437.h"

// The lane along which the items leave and come back, and the first and last column a frame
// starts at.
inline constexpr int kLaneRow = kMenuItemFirstRow + 2;
inline constexpr int kLastLeavingColumn = 79;
inline constexpr int kFirstEnteringColumn = 75;

// Plain slide: the text at column 59 + 2i, i = 0 to 10, is the first kPlainCutLengths[item - 1][i]
// characters of the item's text.
inline constexpr int kFirstPlainCutColumn = 59;
inline constexpr std::array<std::array<std::uint8_t, 11>, 3> kPlainCutLengths = {{
    {21, 19, 17, 15, 13, 11, 9, 8, 6, 4, 2},  // item 1: the lengths of item 2's texts
    {21, 19, 17, 15, 13, 11, 9, 8, 6, 4, 2},  // item 2: ends in column 79 up to 71, then in 80
    {21, 19, 17, 15, 13, 11, 9, 7, 5, 3, 1},  // item 3: every text ends in column 79
}};

// Erasing slide: the text at column 61 + 2i, i = 0 to 9; all end in column 80 but item 2's last,
// one blank in column 79.
inline constexpr int kFirstErasingCutColumn = 61;
inline constexpr std::array<std::array<std::uint8_t, 10>, 3> kErasingCutLengths = {{
    {20, 18, 16, 14, 12, 10, 8, 6, 4, 2},
    {20, 18, 16, 14, 12, 10, 8, 6, 4, 1},
    {20, 18, 16, 14, 12, 10, 8, 6, 4, 2},
}};

// Slide-in: the text at column 75 - 2i, i = 0 to 8. Items 2 and 3 end in column 77 at 65 and 63,
// where column 78 still shows the blank the frame at 67 put there.
inline constexpr int kLastEnteringCutColumn = 59;
inline constexpr std::array<std::array<std::uint8_t, 9>, 3> kEnteringLengths = {{
    {4, 6, 8, 10, 12, 14, 16, 18, 20},
    {4, 6, 8, 10, 12, 13, 15, 18, 20},
    {4, 6, 8, 10, 12, 13, 15, 18, 20},
}};

// No leaving text runs past column 80, no entering text past column 78.
template <std::size_t N>
consteval bool TextsEndBy(const std::array<std::array<std::uint8_t, N>, 3>& lengths, int first,
                          int step, int last_column) {
  for (const auto& item : lengths)
    for (std::size_t i = 0; i < N; ++i)
      if (first + step * static_cast<int>(i) + item[i] - 1 > last_column) return false;
  return true;
}
static_assert(TextsEndBy(kPlainCutLengths, kFirstPlainCutColumn, 2, 80));
static_assert(TextsEndBy(kErasingCutLengths, kFirstErasingCutColumn, 2, 80));
static_assert(TextsEndBy(kEnteringLengths, kFirstEnteringColumn, -2, 78));

// Item 2 as it is drawn at column 37 while it comes in: two blanks before the words, four after.
inline constexpr int kCoderShiftedColumn = 37;
inline constexpr auto kCoderShiftedText = Cp437("  apply as a coder    ");
static_assert(kCoderShiftedText.size() == 22);
