// The console: the operations every part of the program performs on the text screen, keyboard,
// clock, colour block and files, with every rule of the emulated DOS text console written once
// over its program-wide state (text memory, cursor, attribute, colour block, key queue).
#pragma once

#include <cstdint>
#include <string_view>

#include "display/console_backend.h"
#include "display/screen.h"
#include "display/screen_image.h"

// Starts the console on `backend`: a blank screen in attribute 07h, the cursor at column 1 of
// row 1, the attribute that of the cell under the cursor without blink, the colour block as in
// 80×25 colour text mode, no keys waiting.
void StartConsole(ConsoleBackend& backend);

// Moves the cursor; a position off the 80×25 screen is ignored.
void SetCursor(int column, int row);
int CursorColumn();
int CursorRow();

// Attribute := (attribute AND 70h) OR (c AND 0Fh), OR 80h when c > 15.
void SetForeground(int c);
// Attribute := (attribute AND 8Fh) OR ((c AND 7) << 4).
void SetBackground(int c);

// Writes CP437 characters at the cursor: 7 rings the bell, 8 moves one column left (not from
// column 1) erasing nothing, 10 moves one row down, 13 to column 1; any other character is stored
// with the current attribute and the cursor advances, past column 80 to column 1 of the next
// row; below row 25 the screen scrolls up, the new row blank in the current attribute.
void WriteText(std::string_view s);
void WriteChar(Byte c);

// Waits for a key and returns its character code; a key without one returns 0, and the next call
// returns its scan code at once.
Byte ReadKey();
// True when ReadKey would return at once, a pending scan code included; consumes nothing.
bool KeyWaiting();

// Waits ms milliseconds, showing the screen meanwhile; 0 returns at once.
void Delay(unsigned ms);

// Copies a picture's 4000 cell bytes to the screen; cursor and attribute are left alone.
void CopyToScreen(const ScreenImage& image);

// Ends the program with that exit code, leaving screen and cursor as they are.
[[noreturn]] void ExitProgram(int code);

// The colour block (the VGA DAC): read all 256 registers, write all 256 registers.
void ReadPalette(Palette& p);
void WritePalette(const Palette& p);

// Ends the program at once with "Runtime error N at PLACE." and exit code N. `appendix`, CP437
// text with lines ended by 13, 10, is shown after the report (what the user would otherwise lose).
// Raised by an exit procedure, it takes the place of the way out under way: the exit procedures
// left still run, then the program ends with this report and code.
[[noreturn]] void RunTimeError(int number, std::string_view place, std::string_view appendix = {});

// The exit procedures: run once each, the last added first, on every way out of the program
// (the normal end, Ctrl-Break, a runtime error, a session ended from outside), before the
// backend gives the terminal back. They may use the files, not the screen. At most four (a
// fifth is a fault of the program: an assertion in a debug build).
void AddExitProcedure(void (*procedure)());

// Whether a field is reading keys: pasted characters are typed into it. Outside a field a paste
// is dropped unread.
void AcceptPastedText(bool accept);

// State for the program's own checks and for tests.
Byte TextAttribute();
const TextMemory& ScreenCells();
const Palette& ColourBlock();
