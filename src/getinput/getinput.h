// getinput: a single-line field editor that works in place at the cursor.
#pragma once

#include "display/screen.h"
#include "display/short_string.h"

// Edits `value` in a field of `width` cells that begins at the cursor, in the current colours,
// accepting only characters of `input_class` (1 to 7) and at most `max_length` characters; cells
// without text show `fill_character`. Returns when Enter (13), Tab (9), Ctrl-O or Shift-Tab (15)
// is pressed, with that code in `terminator_key` and the cursor on the cell after the field.
void GetInput(Byte input_class, Byte fill_character, Byte max_length, Byte width,
              Byte& terminator_key, ShortString& value);
