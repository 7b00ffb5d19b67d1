// The POSIX backend's seam to the system: StartTerminal drives it on standard input and output,
// a test on its own script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/console_backend.h"

// What the backend asks of the system: waiting for the terminal's bytes or a wake-up (a resize,
// a continue, a termination signal), reading them, writing, the terminal's size and a monotonic
// clock.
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
// `cp437`: the terminal speaks code page 437.
ConsoleBackend& StartTerminalBackend(const TerminalIo& io, long idle_timeout_seconds = 0,
                                     bool cp437 = false);
