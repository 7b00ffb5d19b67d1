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
// program as SIGTSTP does, and `fg` brings it back; elsewhere it is ignored.
ConsoleBackend& StartTerminal(long idle_timeout_seconds = 0, bool inbox = false);
