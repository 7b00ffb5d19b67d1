// getinput: a single-line field editor that works in place at the cursor.
#pragma once

#include "display/screen.h"
#include "display/short_string.h"

// Edits `value` in a field of `width` cells that begins at the cursor, in the current colours,
// accepting only characters of `input_class` (1 to 7) and at most `max_length` characters; cells
// without text show `fill_character`. Returns when Enter (13), Tab (9), Ctrl-O or Shift-Tab (15)
// is pressed, with that code in `terminator_key` and the cursor on the cell after the field.
//
// Arguments the forms never pass are taken safely: a class outside 1 to 7 accepts no character
// (the field can still be moved in, emptied and left); a field that would run past column 80 is
// cut so that the cell after it is column 80 at most, a width of 0 (or a field starting in
// column 80) being a field of no cells, edited unseen; a code below 32 in the starting text is
// taken as a space (and so changed in `value`), as is a fill character of 7, 8, 10 or 13, which
// the console would act on instead of drawing; a `max_length` of 255 and a starting text of 255
// characters work like any other.
void GetInput(Byte input_class, Byte fill_character, Byte max_length, Byte width,
              Byte& terminator_key, ShortString& value);
