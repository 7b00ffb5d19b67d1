// The console on the system's own terminal (a POSIX terminal, or the Windows console): the
// screen drawn with escape sequences, keys decoded into DOS form, and the terminal restored on
// every way out.
#pragma once

#include "display/console_backend.h"

// The exit status when no key came for the idle time.
inline constexpr int kIdleTimeoutStatus = 124;

// Takes over the terminal on standard input and output and returns the backend that drives it.
// When either is not a terminal, says so on standard error and ends the program with status 1.
// With `idle_timeout_seconds` above 0, no key for that long ends the session as a hang-up would,
// with kIdleTimeoutStatus; and the wait for the terminal to take output ends at that time too:
// a terminal that takes nothing until then (its reader stopped) ends the session as a hang-up.
// Started by a shell with job control and not for an inbox (`inbox`), Ctrl-Z suspends the
// program as SIGTSTP does, and `fg` brings it back; elsewhere it is ignored. With `cp437`, or
// where TERM names such a terminal (cp437_terminal.h), the terminal is spoken to in code page 437
// (POSIX only; the Windows console is told its code page itself).
ConsoleBackend& StartTerminal(long idle_timeout_seconds = 0, bool inbox = false,
                              bool cp437 = false);

// The key-code mode (`--keys`, key_codes.h) on the terminal on standard input and output, in
// code page 437 where `cp437`: a line for each key until Escape twice in a row or Ctrl-C, then
// the terminal given back and the program ended with 0 (129, 130, 143 as the program ends when
// the terminal hangs up or a signal ends it). Refused as the program is where there is no
// terminal.
[[noreturn]] void RunKeyCodes(bool cp437);
