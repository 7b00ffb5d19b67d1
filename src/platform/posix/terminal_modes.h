// The terminal's modes and the ways out: raw mode on and off, the sequence that gives the
// terminal back its colours, cursor and keyboard, and the signal handlers that restore the
// terminal before the program stops or ends. Signals that need the main loop (a resize, a
// continue after a stop) are passed to it through a pipe it can poll.
#pragma once

#include <cstdint>
#include <limits>
#include <string_view>

// Where standard input or output is no terminal, or TERM is unset or dumb (a terminal that cannot
// be told to move its cursor would only fill with escape sequences), says so on standard error
// and ends the program with status 1, before anything is written to the terminal. `failed`: the
// terminal's settings could not be read, which says the same.
void RefuseNoTerminal(bool failed = false);

// Keeps the terminal's settings as found and switches it to raw mode: no echo, no line editing,
// no signals from keys, no flow control, no output processing, 8-bit characters.
bool EnterRawMode();
// Puts back the settings kept by EnterRawMode (when it ran), discarding unread input.
void LeaveRawMode();
// False when the program is a job in the background (stopped, then continued by the shell's
// `kill %1`): the terminal is the shell's then, and touching it would stop the program again.
// Safe in a signal handler.
bool InForeground();
// True when a shell with job control started the program, as a job that `fg` can bring back: its
// process group is not the session leader's, and is not orphaned (a process of another group in
// the same session is above it). Not so under sshd, in a terminal that runs the program itself,
// or from a shell without job control.
bool StartedByJobControlShell();
// From now on a SIGTSTP only wakes the main loop (WakeReasons::stop), which draws the picture
// once more in direct colour and then calls StopForJobControl; a second SIGTSTP before it has
// stops at once.
void TakeStopsInMainLoop();
// Gives the terminal back and stops the program as SIGTSTP does; returns once it is continued
// (the main loop is woken to take the terminal again). For Ctrl-Z the whole process group stops,
// as the terminal's own Ctrl-Z would stop it: under `make run` make must stop too, or the shell
// never gets the terminal back.
void StopForJobControl(bool whole_group);
// True when the settings found turn a carriage return into a line feed (ICRNL): an Enter typed
// before raw mode was on is waiting as 10.
bool FoundModesTurnEnterIntoLineFeed();

// The terminal speaks code page 437 (cp437_terminal.h) and knows none of xterm's modes: the
// program sets none, and the restore sequence only resets the colours.
void UseCp437Terminal(bool cp437);

// The modes the program turns on at start and after a stop (bracketed paste, the keypad's
// application mode, xterm's Meta sending ESC, the cursor shape); the restore sequence turns them
// off.
std::string_view ProgramModes();

// Writes the restore sequence (SGR 0, cursor shown, the program's modes off, the keyboard
// protocol popped when pushed, the palette reset when programmed, synchronized output ended)
// and leaves raw mode. Safe in a signal handler.
void RestoreTerminal();

// Tells the restore sequence how to give back the palette the program sets (at most
// kMaxPaletteResetSize bytes): the Linux console's kLinuxPaletteReset, or palette mode's OSC 104
// for the entries set so far. Kept ready for the signal handlers: the sequence goes into a
// buffer not in use, which then takes the place of the one in use.
inline constexpr std::string_view kLinuxPaletteReset = "\x1b]R";
void SetPaletteReset(std::string_view reset);

// Tells the restore sequence whether the kitty keyboard protocol has been pushed.
void SetKeyboardProtocolPushed(bool pushed);

// Installs the handlers for termination, crash, stop, continue and resize signals. A termination
// signal (SIGTERM, SIGHUP, SIGINT, SIGQUIT) is only noted and wakes the main loop, which ends
// the program; if it has not ended some seconds later, SIGALRM ends it.
void InstallSignalHandlers();

// The termination signal noted, 0 if none.
int TerminationSignal();

// The read end of the wake-up pipe, readable when a resize, continue or termination is pending.
int WakeFd();
struct WakeReasons {
  bool resized = false;
  bool continued = false;
  bool stop = false;  // a SIGTSTP passed on
};
// Drains the pipe and says what happened.
WakeReasons TakeWakeReasons();
// How many SIGWINCHes have come so far, counted by the handler itself as the signal arrives
// (before the main loop hears of it through the pipe).
int ResizesSoFar();

// The monotonic clock in milliseconds. Safe in a signal handler.
std::int64_t MonotonicMs();

// Writes all of `bytes` to a descriptor, retrying after interrupts and short writes. With a
// deadline (on MonotonicMs' clock) it waits for the descriptor to take them until then at most:
// the descriptor is non-blocking for the time of the write, so that a terminal whose other end
// stops reading cannot hold the program. False when the descriptor fails (the terminal has
// gone), when the deadline passes first, or when a termination signal interrupts it. Safe in a
// signal handler.
inline constexpr std::int64_t kNoDeadline = std::numeric_limits<std::int64_t>::max();
bool WriteAll(int fd, std::string_view bytes, std::int64_t deadline_ms = kNoDeadline);

// Tells the restore sequence that the terminal takes nothing more: it is not written then.
void NoteTerminalGone();
