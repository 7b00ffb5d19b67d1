// The presenter both backends draw through: what it writes depends only on the size it reads.
#include "platform/screen_presenter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

void DrawSavedScreen(ScreenPresenter& p) {
  if (!p.screen.kept) return;
  RenderScreen(p.renderer, p.screen.View());
  // Palette entries this frame sets for the first time are given back on every way out, even
  // one that cuts the frame off.
  if (p.entries_set != nullptr && p.renderer.palette_entries_set != p.entries_told) {
    p.entries_told = p.renderer.palette_entries_set;
    p.entries_set(p.entries_told);
  }
  p.write(p.renderer.Frame());
}

namespace {

// The notice names the size and the size needed: tmux's status line makes an 80×25 window an
// 80×24 pane, which looks large enough.
void WriteNotice(ScreenPresenter& p) {
  char notice[96];
  // A CP437 terminal would show the × of UTF-8 as two characters.
  const char* times = p.renderer.cp437 ? "x" : "×";
  const int size =
      std::snprintf(notice, sizeof notice, "%d%s%d now; quindle-apply needs at least %d%s%d",
                    p.columns, times, p.rows, kScreenColumns, times, kScreenRows);
  if (size > 0) p.write({notice, std::min(sizeof notice - 1, static_cast<std::size_t>(size))});
}

}  // namespace

void CheckSize(ScreenPresenter& p, bool force_repaint) {
  int columns = 0;
  int rows = 0;
  if (!p.size(columns, rows) || columns <= 0 || rows <= 0) {
    columns = kScreenColumns;  // a window that does not say is taken to be large enough
    rows = kScreenRows;
  }
  const bool changed = columns != p.columns || rows != p.rows;
  if (!changed && !force_repaint) return;
  p.columns = columns;
  p.rows = rows;
  p.too_small = columns < kScreenColumns || rows < kScreenRows;
  p.renderer.terminal_columns = columns;
  InvalidateRenderer(p.renderer);
  p.write("\x1b[0m\x1b[H\x1b[2J");
  if (p.too_small)
    WriteNotice(p);
  else
    DrawSavedScreen(p);
}

void ScrollAwayEarlierOutput(ScreenPresenter& p) {
  // As many line feeds as the window has rows scroll everything down to the cursor's line off.
  int columns = 0;
  int rows = 0;
  if (!p.size(columns, rows) || rows <= 0) rows = kScreenRows;
  char line_feeds[256];
  std::memset(line_feeds, '\n', sizeof line_feeds);
  for (int left = rows; left > 0; left -= static_cast<int>(sizeof line_feeds))
    p.write({line_feeds, std::min(sizeof line_feeds, static_cast<std::size_t>(left))});
  p.write("\x1b[H\x1b[0m");
}

void EndLastLine(ScreenPresenter& p, bool below_picture, bool line_ended) {
  if (p.too_small) {
    p.write("\r\n");  // under the notice
    return;
  }
  int prompt_row = kScreenRows + 1;  // below the picture: a fresh line
  if (below_picture) {
    p.write("\x1b[0m\x1b[25;1H\r\n");
  } else if (line_ended && p.screen.cursor_column == 1) {
    p.write("\x1b[0m");  // right below the "^C"
    prompt_row = p.screen.cursor_row;
  } else {  // after the exit picture, whose cursor is put at the start of the credits: row 22
    p.write("\x1b[0m\r\n");
    prompt_row = p.screen.cursor_row + 1;
  }
  // The picture's rows below are in its explicit black: from the prompt's line down they get the
  // terminal's own colours back, so that the shell's lines show no strip of black where its
  // background is another colour, nor the picture's rest behind them. The picture above stays as
  // it is. ANSI.SYS erases no more than a line at a time: each row to the picture's last, and
  // the cursor back.
  if (!p.renderer.cp437) {
    p.write("\x1b[J");
  } else if (prompt_row <= kScreenRows) {
    p.write("\x1b[K");
    for (int row = prompt_row; row < kScreenRows; ++row) p.write("\x1b[B\x1b[K");
    char up[16];
    const int size = std::snprintf(up, sizeof up, "\x1b[%dA", kScreenRows - prompt_row);
    if (prompt_row < kScreenRows && size > 0) p.write({up, static_cast<std::size_t>(size)});
  }
}
