// The three-item menu: drawing it with one item highlighted, and the loop that moves the
// highlight, runs the chosen application and leaves through the exit sequence.
#pragma once

#include "apps/answers.h"

// Draws the three items with `item` highlighted; leaves the cursor at column 53 of row 19 and
// light red on the background of item 3's drawing current.
void DrawMenu(ApplicationKind item);

// The menu loop, from item 1 highlighted; ends the program when Escape is pressed.
[[noreturn]] void RunMainMenu();
