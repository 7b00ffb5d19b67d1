// The Windows console's settings and the ways out: the input and output modes, the code pages,
// the cursor and the colours kept as found and given back; the control handler that turns
// Ctrl-C, Ctrl-Break and the closing of the window into what the main loop acts on; the timer
// period the waits need. The counterpart of terminal_modes.h.
#pragma once

#include <windows.h>

#include <string_view>

#include "platform/windows_console_start.h"

// The exit status when the window is closed or the user logs off: that of a terminal's hang-up.
inline constexpr int kConsoleClosedStatus = 129;

struct ConsoleHandles {
  HANDLE input = INVALID_HANDLE_VALUE;   // the console's input (standard input)
  HANDLE output = INVALID_HANDLE_VALUE;  // standard output: the console, or a pipe
  bool output_is_console = false;
  HANDLE screen = INVALID_HANDLE_VALUE;  // the console's screen buffer, whose size is read
};

// Keeps the console's settings and takes it over: key events one by one with the window's size
// events, Ctrl-C as a key; output in UTF-8 with escape sequences and no carriage return added to
// a line feed; the timer at 1 ms. False, with nothing changed, when standard input is not a
// console, standard output neither a console nor a pipe, or the console takes no escape
// sequences (the legacy console, or before Windows 10); `found` says which.
bool TakeConsole(ConsoleHandles& handles, ConsoleStart& found);

// True when the console is the program's own window, made for it (ConsoleIsOwnWindow).
bool InOwnConsoleWindow();

// Writes kCloseWindowPrompt on a line of its own to `output` and waits for a key on the
// console's input (Ctrl-C and Ctrl-Break too), or for the window's close. For after
// RestoreConsole: the input is taken over only for the wait.
void WaitForKeyBeforeClosing(HANDLE output, bool at_line_start);

// Until TakeConsole, every end of the program is a text to read, ended through exit (--help,
// --version, a mistake on the command line, an inbox that cannot be used): in a window of its
// own the end then waits for a key too, so that the window does not close with it unread.
void WaitAtExitBeforeTheConsoleIsTaken();

// Writes the restore sequence (SGR 0, cursor shown in the console's own shape, synchronized
// output ended), drops the keys not read, and gives back every setting TakeConsole changed. Runs
// once; later calls do nothing. Safe in the crash handlers.
void RestoreConsole();

// Installs the console control handler and the crash handlers, which restore the console before
// the program ends.
void InstallConsoleHandlers();

// An event that is set when the control handler has noted something for the main loop.
HANDLE ConsoleWakeEvent();
// True once for each Ctrl-C or Ctrl-Break the control handler was given.
bool TakeBreakRequest();
// kConsoleClosedStatus once the window is closing (or the user logs off, or the system shuts
// down), 0 before. The handler then waits for the main flow to end the program.
int ConsoleEndStatus();

// Writes all of `bytes` to a file, pipe or console handle; false when it fails.
bool WriteAllTo(HANDLE handle, std::string_view bytes);
