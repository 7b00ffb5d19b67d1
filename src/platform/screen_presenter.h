// The picture on a terminal or a console window, shared by both backends over their system's
// write and size: the screen last presented, drawn again when the size changes, the notice for a
// window smaller than 80×25, the start's line feeds and the way out's last line end.
#pragma once

#include <cstdint>
#include <string_view>

#include "display/console_backend.h"
#include "display/screen.h"
#include "platform/backend_state.h"
#include "platform/key_wait.h"
#include "platform/renderer.h"

struct ScreenPresenter {
  // The system's output; a failed write is the backend's to note.
  void (*write)(std::string_view bytes) = nullptr;
  // The size in cells; false when the system does not say.
  bool (*size)(int& columns, int& rows) = nullptr;
  // When a frame sets a palette entry for the first time, before it goes out: every entry the
  // renderer has set, for the way out to give back. Null where palette mode never starts.
  void (*entries_set)(std::uint16_t entries) = nullptr;

  Renderer renderer;
  KeptScreen screen;
  bool too_small = false;  // the notice is shown instead of the picture
  int columns = 0;
  int rows = 0;
  std::uint16_t entries_told = 0;  // what entries_set was last told
};

// The kept screen's changes, if there is one.
void DrawSavedScreen(ScreenPresenter& p);

// Reads the size; on a change (or with `force_repaint`), clears the window and shows the picture
// or the notice anew.
void CheckSize(ScreenPresenter& p, bool force_repaint);

// The start: the user's earlier output scrolled up into the scrollback, the cursor home.
void ScrollAwayEarlierOutput(ScreenPresenter& p);

// The way out's last line end, so the shell's prompt comes on a line of its own: below the
// picture when the cursor may be anywhere in it (a report, an end from outside), else after the
// cursor's line, as DOS's shell ended it, unless the program has ended that line itself
// (`line_ended`: Ctrl-Break's "^C" and its line end, the cursor at column 1 below them). From
// that line down the rows are given back to the terminal's own colours.
void EndLastLine(ScreenPresenter& p, bool below_picture, bool line_ended = false);
// Ctrl-Break's exit status: the program has written "^C" and ended that line.
constexpr int kBreakStatus = 255;

// A backend's Present: the screen kept and shown at the size the window has now; behind the
// notice, rounds of the backend's waiting until the window is large enough, a break or the end.
template <typename Round>
void PresentScreen(ScreenPresenter& p, const ScreenView& screen, KeyQueue& keys, Round round) {
  p.screen.Keep(screen);
  CheckSize(p, false);
  WaitWhileTooSmall(p.too_small, keys, round);
  if (!p.too_small) DrawSavedScreen(p);
}
