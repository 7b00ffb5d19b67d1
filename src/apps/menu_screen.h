// The menu screen's layout and colours, shared by the menu, the forms and the animations: where
// the three items stand, the question window that takes their place, and the colours both are
// drawn in.
#pragma once

#include <string_view>

// The menu items: 22 characters each from column 31, item 1 on row 17, item 2 on row 18, item 3
// on row 19.
inline constexpr int kMenuItemLength = 22;
inline constexpr int kMenuItemColumn = 31;
inline constexpr int kMenuItemFirstRow = 17;
inline constexpr int kTopItemRow = kMenuItemFirstRow;
inline constexpr int kMiddleItemRow = kMenuItemFirstRow + 1;

// The question window: rows 17 to 23, columns 25 to 62; row 23 is where questions are asked.
inline constexpr int kWindowColumn = 25;
inline constexpr int kWindowWidth = 38;
inline constexpr int kWindowTopRow = 17;
inline constexpr int kWindowBottomRow = 23;
inline constexpr int kPromptRow = kWindowBottomRow;

// The items are light red, on black or, highlighted, on red; the forms write red on black and
// their fields light red.
inline constexpr int kItemForeground = 12;
inline constexpr int kNormalBackground = 0;
inline constexpr int kHighlightBackground = 4;
inline constexpr int kFormForeground = 4;
inline constexpr int kFieldForeground = 12;

// Blanks for clearing: the first 22 cover an item, all 38 a row of the question window.
inline constexpr std::string_view kBlankRow = "                                      ";
static_assert(kBlankRow.size() == kWindowWidth);
static_assert(kMenuItemColumn >= kWindowColumn &&
              kMenuItemColumn + kMenuItemLength <= kWindowColumn + kWindowWidth);
