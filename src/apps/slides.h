// The moves that the selection and return animations are made of: the menu items sliding right
// along row 19 until they leave the screen, and sliding in from the right edge to column 31, two
// columns per frame with a wait of 10 ms in each.
#pragma once

#include <string_view>

#include "apps/answers.h"
#include "apps/menu_screen.h"

inline constexpr unsigned kFrameWait = 10;

std::string_view ItemText(ApplicationKind item);

// Writes the first `length` characters of the item's text at the cursor; a single blank goes out
// with WriteChar.
void WriteItemPrefix(ApplicationKind item, int length);

// The item stands at `from` on row 19 in normal colours and goes right in the current colours:
// each frame moves the cursor, waits, and writes the text two columns on (cut short from column
// 59), until the frame at column 79.
void PlainSlide(ApplicationKind item, int from);

// The item stands at `from` on row 19; each frame first blanks its two leftmost cells on black,
// waits, and writes the text two columns on in `background` (cut short from column 61), until
// the frame at column 79.
void ErasingSlide(ApplicationKind item, int from, int background);

// Blanks columns 79 and 80 of row 19 on black, after an erasing slide.
void ClosingErase();

// The item comes in from the right edge in the current colours, frames at 75, 73, ... 31.
void PlainSlideIn(ApplicationKind item);

// The item comes in highlighted; from column 55 on each frame is followed at once by two blanks
// on black just right of it, where the frame before left red.
void ErasingSlideIn(ApplicationKind item);
