// The console on the system's own terminal (a POSIX terminal, or the Windows console): the
// screen drawn with escape sequences, keys decoded into DOS form, and the terminal restored on
// every way out. TerminalIo and StartTerminalBackend are the POSIX backend's alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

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

// What the POSIX backend asks of the system: waiting for the terminal's bytes or a wake-up (a
// resize, a continue, a termination signal), reading them, writing, the terminal's size and a
// monotonic clock. StartTerminal uses standard input and output; a test stands in its own to drive
// the backend's input handling.
struct TerminalIo {
  struct Ready {
    bool input = false;    // bytes can be read
    bool wake = false;     // a signal has something for the main loop
    bool hung_up = false;  // the terminal is gone
    bool failed = false;   // waiting failed for another reason than a signal
  };
  Ready (*wait)(int timeout_ms);
  // Bytes read (> 0), 0 at the end of the input, < 0 on a failure (errno says which).
  long (*read)(Byte* buffer, std::size_t size);
  // Waits for the terminal to take all of `bytes` until `deadline_ms` at most (kForever: as long
  // as it takes); false when it cannot be written to, or has not taken them by then.
  bool (*write)(std::string_view bytes, std::int64_t deadline_ms);
  // The size in cells; false when the terminal does not say.
  bool (*size)(int& columns, int& rows);
  std::int64_t (*now)();
};

// The backend on `io` alone, for tests: no raw mode, no signal handlers, nothing read ahead, and
// its state started anew. The start-up output goes to `io` as on a terminal.
ConsoleBackend& StartTerminalBackend(const TerminalIo& io, long idle_timeout_seconds = 0);
