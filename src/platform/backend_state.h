// What the terminal and the Windows console backends both keep: the screen last presented, drawn
// again after a resize or a continue, and the session's end from outside with the idle clock.
#pragma once

#include <cstdint>

#include "display/console_backend.h"
#include "display/screen.h"
#include "platform/terminal_backend.h"

struct KeptScreen {
  bool kept = false;
  TextMemory cells{};
  Palette palette{};
  int cursor_column = 1;
  int cursor_row = 1;

  void Keep(const ScreenView& screen) {
    cells = screen.cells;
    palette = screen.palette;
    cursor_column = screen.cursor_column;
    cursor_row = screen.cursor_row;
    kept = true;
  }
  ScreenView View() const { return ScreenView{cells, cursor_column, cursor_row, palette}; }
};

struct SessionEnd {
  int status = 0;            // the exit status once the session has ended, 0 while it goes on
  std::int64_t idle_ms = 0;  // no key for this long ends the session; 0 for never
  std::int64_t last_key_ms = 0;

  // The first end decides the status.
  void End(int end_status) {
    if (status == 0) status = end_status;
  }
  std::int64_t IdleDeadline() const {
    return idle_ms > 0 ? last_key_ms + idle_ms : ConsoleBackend::kForever;
  }
  // After a round of waiting that ended at `now`: the idle time checked, and an end passed on to
  // the console.
  void Settle(std::int64_t now, KeyQueue& keys) {
    if (now >= IdleDeadline()) End(kIdleTimeoutStatus);
    PassOn(keys);
  }
  void PassOn(KeyQueue& keys) const {
    if (status != 0) keys.end_status = status;
  }
};
