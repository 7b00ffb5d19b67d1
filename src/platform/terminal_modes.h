// The terminal's modes and the ways out: raw mode on and off, the sequence that gives the
// terminal back its colours, cursor and keyboard, and the signal handlers that restore the
// terminal before the program stops or ends. Signals that need the main loop (a resize, a
// continue after a stop) are passed to it through a pipe it can poll.
#pragma once

#include <string_view>

// Keeps the terminal's settings as found and switches it to raw mode: no echo, no line editing,
// no signals from keys, no flow control, no output processing, 8-bit characters.
bool EnterRawMode();
// Puts back the settings kept by EnterRawMode (when it ran), discarding unread input.
void LeaveRawMode();
// True when the settings found turn a carriage return into a line feed (ICRNL): an Enter typed
// before raw mode was on is waiting as 10.
bool FoundModesTurnEnterIntoLineFeed();

// Writes the restore sequence (SGR 0, cursor shown, the keyboard protocol popped when pushed,
// the palette reset when programmed, synchronized output ended) and leaves raw mode. Safe in a
// signal handler.
void RestoreTerminal();

// Tells the restore sequence whether the Linux console's palette is being programmed (it is
// reset with ESC ] R).
void SetPaletteProgrammed(bool programmed);

// Tells the restore sequence whether the kitty keyboard protocol has been pushed.
void SetKeyboardProtocolPushed(bool pushed);
bool KeyboardProtocolPushed();

// Installs the handlers for termination, crash, stop, continue and resize signals.
void InstallSignalHandlers();

// The read end of the wake-up pipe, readable when a resize or continue is pending.
int WakeFd();
struct WakeReasons {
  bool resized = false;
  bool continued = false;
};
// Drains the pipe and says what happened.
WakeReasons TakeWakeReasons();

// Writes all of `bytes` to a descriptor, retrying after interrupts and short writes. False when
// the descriptor fails (the terminal has gone).
bool WriteAll(int fd, std::string_view bytes);
