// The field editor. GetInput draws the field at the cursor, runs the key loop and, when a
// terminator ends it, draws the final text and leaves the cursor on the cell after the field.
// Output is kept to what changes: inside the field the cursor moves by writing the character
// under it (to go right) or character 8 (to go left), a character typed at the end of an
// unscrolled text or over another is written alone, and only the keys that change what the field
// shows from its first cell on redraw it (RedrawWindow).
//
// Between two keys the field shows the text from Value[FirstVisible] on, then fill characters,
// with the cursor on cell WindowColumn, and 1 <= WindowColumn <= Position <= L + 1 and
// WindowColumn <= Width + 1 hold (L being the length of the text, positions counted from 1).
#include "getinput/getinput.h"

#include <string_view>

#include "display/console.h"
#include "display/dos_keys.h"
#include "getinput/class_sets.h"

namespace {

using dos_keys::kBackspace;
using dos_keys::kCtrl;
using dos_keys::kCtrlO;
using dos_keys::kEnter;
using dos_keys::kEscape;
using dos_keys::Key;
using dos_keys::kTab;
using dos_keys::ScanCode;

// », drawn in the field's last cell on return when the text goes on beyond the field.
constexpr Byte kMoreMark = 175;

// One call of GetInput: the arguments it works with and the state of the editing. The numbers
// are ints, so that Position can stand after a text of 255 characters.
struct Field {
  Byte FillCharacter;
  int InputClass;
  int MaxLength;
  int Width;
  ShortString& Value;

  int StartColumn;  // the field's first cell
  int StartRow;
  int Position;      // the index in Value of the character under the cursor; L + 1 after the last
  int WindowColumn;  // the cursor's cell in the field, from 1; Width + 1 is the cell after it
  bool InsertMode;   // on: typed characters are inserted; off: they overwrite
  Byte LastKey;      // the last code read; after an extended key, its scan code
};

int Length(const Field& f) { return static_cast<int>(f.Value.size()); }

// Value[i], counted from 1.
Byte CharAt(const Field& f, int i) { return f.Value[static_cast<std::size_t>(i - 1)]; }

// The index of the character shown in the field's first cell.
int FirstVisible(const Field& f) { return f.Position - f.WindowColumn + 1; }

// The number of characters from FirstVisible to the end of the text.
int TailLength(const Field& f) { return Length(f) - FirstVisible(f) + 1; }

bool IsTerminator(Byte key) { return key == kEnter || key == kTab || key == kCtrlO; }

bool StartsWord(const Field& f, int i) {
  return WordChars.Has(CharAt(f, i)) && !WordChars.Has(CharAt(f, i - 1));
}

// Writes `count` characters of the text from Value[first] on, as one run.
void WriteRun(const Field& f, int first, int count) {
  if (count <= 0) return;
  WriteText(
      f.Value.view().substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)));
}

// Draws the visible part of the text and places the cursor on cell WindowColumn. Where the text
// ends inside the field one fill character follows it: it blanks the cell that a deletion has
// just emptied, and the cells further right already hold fill characters.
void RedrawWindow(const Field& f) {
  SetCursor(f.StartColumn, f.StartRow);
  if (TailLength(f) < f.Width) {
    WriteRun(f, FirstVisible(f), TailLength(f));
    WriteChar(f.FillCharacter);
    WriteChar(kBackspace);
  } else {
    WriteRun(f, FirstVisible(f), f.Width);
  }
  SetCursor(f.StartColumn + f.WindowColumn - 1, f.StartRow);
}

// Moves the cursor one character right by writing the character under it.
void StepRight(Field& f) {
  WriteChar(CharAt(f, f.Position));
  ++f.Position;
  ++f.WindowColumn;
}

// Enters one accepted character at the cursor in the current mode.
void PutCharacter(Field& f, Byte ch) {
  if (f.InsertMode) {
    if (f.WindowColumn > Length(f) && f.WindowColumn <= f.Width) {
      // After the last character of an unscrolled text, inside the field.
      f.Value.Append(ch);
      StepRight(f);
    } else {
      f.Value.Insert(static_cast<std::size_t>(f.Position - 1), ch);
      if (f.WindowColumn <= f.Width) ++f.WindowColumn;
      ++f.Position;
      RedrawWindow(f);
    }
    return;
  }
  if (f.Position == Length(f) + 1)
    f.Value.Append(ch);
  else
    f.Value.Set(static_cast<std::size_t>(f.Position - 1), ch);
  if (f.WindowColumn <= f.Width) {
    StepRight(f);
  } else {
    ++f.Position;
    RedrawWindow(f);
  }
}

void Backspace(Field& f) {
  if (f.Position <= 1) return;
  if (f.InsertMode) {
    f.Value.Erase(static_cast<std::size_t>(f.Position - 2));
    if (f.WindowColumn > 1) --f.WindowColumn;
    --f.Position;
    RedrawWindow(f);
  } else if (f.WindowColumn > 1) {
    f.Value.Set(static_cast<std::size_t>(f.Position - 2), ' ');
    WriteChar(kBackspace);
    WriteChar(' ');
    WriteChar(kBackspace);
    --f.Position;
    --f.WindowColumn;
  } else {
    f.Value.Set(static_cast<std::size_t>(f.Position - 2), ' ');
    --f.Position;
    RedrawWindow(f);
  }
}

// Empties the text and the field, from its last cell back to its first.
void Clear(Field& f) {
  SetCursor(f.StartColumn + f.Width, f.StartRow);
  for (int cell = f.Width; cell >= 1; --cell) {
    WriteChar(kBackspace);
    WriteChar(f.FillCharacter);
    WriteChar(kBackspace);
  }
  f.Position = 1;
  f.WindowColumn = 1;
  f.Value.Clear();
}

void Home(Field& f) {
  SetCursor(f.StartColumn, f.StartRow);
  f.Position = 1;
  f.WindowColumn = 1;
  RedrawWindow(f);
}

void End(Field& f) {
  while (f.Position <= Length(f) && f.WindowColumn <= f.Width) StepRight(f);
  if (f.Position != Length(f) + 1) {
    f.Position = Length(f) + 1;
    RedrawWindow(f);
  }
}

void Left(Field& f) {
  if (f.Position <= 1) return;
  --f.Position;
  if (f.WindowColumn > 1) {
    WriteChar(kBackspace);
    --f.WindowColumn;
  } else {
    RedrawWindow(f);
  }
}

// Right after the last character appends a space, up to MaxLength characters.
void Right(Field& f) {
  if (f.Position > f.MaxLength) return;
  if (f.Position > Length(f)) f.Value.Append(' ');
  if (f.WindowColumn <= f.Width) {
    StepRight(f);
  } else {
    ++f.Position;
    RedrawWindow(f);
  }
}

void Delete(Field& f) {
  if (f.Position > Length(f)) return;
  f.Value.Erase(static_cast<std::size_t>(f.Position - 1));
  RedrawWindow(f);
}

// To the first character of the word to the left, at least one place back, or to the first
// character of the text.
void WordLeft(Field& f) {
  if (f.Position <= 1) return;
  do {
    if (f.WindowColumn > 1) {
      WriteChar(kBackspace);
      --f.WindowColumn;
    }
    --f.Position;
  } while (f.Position != 1 && !StartsWord(f, f.Position));
  RedrawWindow(f);
}

// To the first character of the next word, or after the last character.
void WordRight(Field& f) {
  if (f.Position > Length(f)) return;
  do {
    if (f.WindowColumn <= f.Width) {
      WriteChar(CharAt(f, f.Position));
      ++f.WindowColumn;
    }
    ++f.Position;
  } while (f.Position != Length(f) + 1 && !StartsWord(f, f.Position));
  RedrawWindow(f);
}

void ExtendedKey(Field& f, Byte scan) {
  switch (scan) {
    case ScanCode(Key::kHome, 0):
      Home(f);
      break;
    case ScanCode(Key::kEnd, 0):
      End(f);
      break;
    case ScanCode(Key::kLeft, 0):
      Left(f);
      break;
    case ScanCode(Key::kRight, 0):
      Right(f);
      break;
    case ScanCode(Key::kInsert, 0):
      f.InsertMode = !f.InsertMode;
      break;
    case ScanCode(Key::kDelete, 0):
      Delete(f);
      break;
    case ScanCode(Key::kLeft, kCtrl):
      WordLeft(f);
      break;
    case ScanCode(Key::kRight, kCtrl):
      WordRight(f);
      break;
    default:
      break;  // other extended keys do nothing
  }
}

// A typed code goes in when the field's class holds it and the text has room: below MaxLength
// characters, or in overwrite mode on a character up to MaxLength.
void Type(Field& f, Byte ch) {
  if (!ClassSet(f.InputClass).Has(ch)) return;
  if (Length(f) < f.MaxLength || (!f.InsertMode && f.Position <= f.MaxLength)) PutCharacter(f, ch);
}

// The field on return: the text, then fill characters; a text longer than the field shows its
// first Width - 1 characters and ». Exactly Width cells are written.
void DrawFinalText(const Field& f) {
  SetCursor(f.StartColumn, f.StartRow);
  if (Length(f) <= f.Width) {
    WriteRun(f, 1, Length(f));
    for (int cell = Length(f); cell < f.Width; ++cell) WriteChar(f.FillCharacter);
  } else if (f.Width > 0) {
    WriteRun(f, 1, f.Width - 1);
    WriteChar(kMoreMark);
  }
}

// The console acts on 7 (the bell), 8, 10 and 13 (cursor moves) instead of drawing them; as a
// fill character they are taken as a space, so that every write stays on its own cell.
Byte DrawableFill(Byte c) { return c == 7 || c == 8 || c == 10 || c == 13 ? Byte{' '} : c; }

// No class holds a code below 32, so editing never puts one into the text; in a starting text
// such a code is taken as a space.
Byte TextCharacter(Byte c) { return c < 32 ? Byte{' '} : c; }

}  // namespace

void GetInput(Byte input_class, Byte fill_character, Byte max_length, Byte width,
              Byte& terminator_key, ShortString& value) {
  const int start_column = CursorColumn();
  const int start_row = CursorRow();
  // The cell after the field must lie on the row: a field that would run past column 80 is cut
  // there, down to no cells at all when it starts in column 80.
  const int room = kScreenColumns - start_column;
  Field f{DrawableFill(fill_character),
          input_class,
          max_length,
          width < room ? width : room,
          value,
          start_column,
          start_row,
          1,
          1,
          true,
          0};
  for (std::size_t i = 0; i < f.Value.size(); ++i) f.Value.Set(i, TextCharacter(f.Value[i]));

  for (int cell = 0; cell < f.Width; ++cell) WriteChar(f.FillCharacter);
  RedrawWindow(f);

  do {
    f.LastKey = ReadKey();
    if (f.LastKey == 0) {
      f.LastKey = ReadKey();
      ExtendedKey(f, f.LastKey);
    } else if (f.LastKey == kBackspace) {
      Backspace(f);
    } else if (f.LastKey == kEscape) {
      Clear(f);
    } else {
      Type(f, f.LastKey);
    }
  } while (!IsTerminator(f.LastKey));

  terminator_key = f.LastKey;
  DrawFinalText(f);
}
