// getinput: a single-line field editor that works in place at the cursor.
#pragma once

#include "display/screen.h"
#include "display/short_string.h"

// Edits `value` in a field of `width` cells at the cursor until Enter, Tab, Ctrl-O or Shift-Tab
// (its code in `terminator_key`); arguments no form passes are cut to what the screen can show.
void GetInput(Byte input_class, Byte fill_character, Byte max_length, Byte width,
              Byte& terminator_key, ShortString& value);
