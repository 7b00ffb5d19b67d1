// How a backend waits for keys, the same on a terminal and on the Windows console: in rounds of
// the system's own waiting (`round(keys, deadline_ms)`, which reads what comes into `keys`),
// until keys arrive, a break or the session's end is asked for, or the deadline passes. Behind
// the notice for a small terminal the program waits: nothing runs unseen, and keys typed
// meanwhile are kept for when the picture is back; only a break or the end stops that wait.
#pragma once

#include <cstdint>

#include "display/console_backend.h"

template <typename Round>
void WaitWhileTooSmall(const bool& too_small, KeyQueue& keys, Round round) {
  while (too_small && !keys.break_pending && keys.end_status == 0)
    round(keys, ConsoleBackend::kForever);
}

template <typename Round, typename Clock>
void WaitForKeys(const bool& too_small, KeyQueue& keys, std::int64_t deadline_ms, Round round,
                 Clock now) {
  const int keys_before = keys.size();
  const bool break_before = keys.break_pending;
  const auto arrived = [&] {
    return keys.size() != keys_before || keys.break_pending != break_before || keys.end_status != 0;
  };
  for (;;) {
    WaitWhileTooSmall(too_small, keys, round);
    if (arrived()) return;
    round(keys, deadline_ms);
    if (arrived() || now() >= deadline_ms) return;
  }
}
