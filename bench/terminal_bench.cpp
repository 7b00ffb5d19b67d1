// The terminal output benchmark. For three kinds of present (a fade step, a menu redraw, an
// animation frame) it renders screens built here through the terminal renderer and prints the
// bytes written against the ideal: the changed cells' glyphs, the colour changes between them
// and the shortest cursor move into each run of them, nothing else (no frame wrapper, no final
// cursor placement). Then it runs the real program in a pseudo-terminal from start to exit
// (the menu, a few arrows, Escape) and prints the CPU seconds it took, or "n/a".
//
//   terminal_bench [path/to/quindle-apply]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "display/cp437.h"
#include "display/screen.h"
#include "platform/renderer.h"

namespace {

std::uint32_t CodeOf(ColourDepth depth, const Palette& palette, int text_colour) {
  const std::size_t reg = kTextColourRegister[static_cast<std::size_t>(text_colour)];
  return ColourCode(depth, palette[3 * reg], palette[3 * reg + 1], palette[3 * reg + 2]);
}

// The ideal bytes for going from screen `before` to `after`, the terminal's cursor at
// (column, row) and its colours fg and bg.
std::size_t IdealBytes(ColourDepth depth, const TextMemory& before, const Palette& before_palette,
                       const TextMemory& after, const Palette& after_palette, int column, int row,
                       std::uint32_t fg, std::uint32_t bg) {
  std::size_t bytes = 0;
  int at = -1;  // the cell index the cursor is on after the last write, -1 = (column, row)
  for (int i = 0; i < kScreenCells; ++i) {
    const Cell& a = before[static_cast<std::size_t>(i)];
    const Cell& b = after[static_cast<std::size_t>(i)];
    const std::uint32_t afg = CodeOf(depth, before_palette, a.attribute & 15);
    const std::uint32_t abg = CodeOf(depth, before_palette, (a.attribute >> 4) & 7);
    const std::uint32_t bfg = CodeOf(depth, after_palette, b.attribute & 15);
    const std::uint32_t bbg = CodeOf(depth, after_palette, (b.attribute >> 4) & 7);
    if (a.character == b.character && abg == bbg && (IsBlank(b.character) || afg == bfg)) continue;
    if (at != i) {
      const int from_column = at < 0 ? column : at % 80 + 1;
      const int from_row = at < 0 ? row : at / 80 + 1;
      char move[32];
      std::size_t cost = AppendCursorMove(from_column, from_row, i % 80 + 1, i / 80 + 1, move);
      if (at >= 0 && at / 80 == i / 80 && i - at < static_cast<int>(cost))
        cost = static_cast<std::size_t>(i - at);  // writing the cells between again
      bytes += cost;
    }
    const bool set_fg = !IsBlank(b.character) && fg != bfg;
    const bool set_bg = bg != bbg;
    char params[64];
    if (set_fg || set_bg) bytes += 3 + (set_fg && set_bg ? 1 : 0);  // ESC [ ... m and ';'
    if (set_fg) bytes += AppendColourParams(depth, bfg, false, params), fg = bfg;
    if (set_bg) bytes += AppendColourParams(depth, bbg, true, params), bg = bbg;
    char utf8[4];
    bytes += cp437::ToUtf8(b.character, utf8);
    at = i + 1;
  }
  return bytes;
}

void Put(TextMemory& cells, int column, int row, std::string_view text, Byte attribute) {
  for (char ch : text) {
    if (column > 80) break;
    cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] =
        Cell{static_cast<Byte>(ch), attribute};
    ++column;
  }
}

// A title-like picture: big letters of shaded blocks in a few colours over black, a text line.
TextMemory Picture() {
  TextMemory cells;
  cells.fill(Cell{' ', 0x07});
  const Byte shades[4] = {0xB0, 0xB1, 0xB2, 0xDB};
  const Byte colours[5] = {0x0F, 0x78, 0x07, 0x08, 0x0C};
  unsigned seed = 12345;
  auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
  for (int row = 2; row <= 15; ++row) {
    int column = 6;
    while (column < 76) {
      const int run = 2 + static_cast<int>(next() % 9);
      const Byte glyph = shades[next() % 4];
      const Byte attribute = colours[(row + column / 11) % 5];
      for (int k = 0; k < run && column < 76; ++k, ++column)
        cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)] = Cell{glyph, attribute};
      column += static_cast<int>(next() % 3);  // gaps
    }
  }
  Put(cells, 2, 24, "quindle-apply by the quindle coders, 1995", 0x08);
  for (int column = 2; column < 79; ++column) Put(cells, column, 22, "\xDC", 0x07);
  return cells;
}

Palette Scaled(const Palette& full, int step) {  // step 0 black ... 63 full
  Palette p{};
  for (std::size_t i = 0; i < p.size(); ++i)
    p[i] = static_cast<Byte>(full[i] > 63 - step ? full[i] - (63 - step) : 0);
  return p;
}

struct Measure {
  const char* name;
  std::size_t bytes;
  std::size_t ideal;
};

void Report(const std::vector<Measure>& measures, const char* depth) {
  for (const Measure& m : measures) {
    std::printf("%-24s %-10s bytes %7zu  ideal %7zu  ratio %.3f\n", m.name, depth, m.bytes, m.ideal,
                m.ideal ? static_cast<double>(m.bytes) / static_cast<double>(m.ideal) : 1.0);
  }
}

// Renders `after` over `before` (already shown) and measures both.
Measure Present(const char* name, ColourDepth depth, const TextMemory& before,
                const Palette& before_palette, const TextMemory& after,
                const Palette& after_palette, int cursor_column, int cursor_row) {
  static Renderer renderer;
  renderer.depth = depth;
  renderer.terminal_columns = 80;
  InvalidateRenderer(renderer);
  RenderScreen(renderer, ScreenView{before, cursor_column, cursor_row, before_palette});
  const std::uint32_t fg = renderer.foreground;
  const std::uint32_t bg = renderer.background;
  RenderScreen(renderer, ScreenView{after, cursor_column, cursor_row, after_palette});
  return {name, renderer.Frame().size(),
          IdealBytes(depth, before, before_palette, after, after_palette, cursor_column, cursor_row,
                     fg, bg)};
}

void RenderBenchmarks() {
  const Palette vga = VgaTextModePalette();
  for (ColourDepth depth : {ColourDepth::kTrueColour, ColourDepth::k256, ColourDepth::k16}) {
    const char* name = depth == ColourDepth::kTrueColour ? "truecolour"
                       : depth == ColourDepth::k256      ? "256"
                                                         : "16";
    std::vector<Measure> measures;
    const TextMemory picture = Picture();
    // A fade step in the middle of a fade-in (the 16-colour depth changes only now and then).
    measures.push_back(
        Present("fade step", depth, picture, Scaled(vga, 40), picture, Scaled(vga, 41), 1, 1));
    // The menu: the highlight moves from the first item to the second.
    TextMemory menu = picture;
    const char* items[3] = {"  apply as an artist   ", "   apply as a coder    ",
                            "  apply for a distro   "};
    for (int i = 0; i < 3; ++i) Put(menu, 31, 17 + i, items[i], i == 0 ? 0x4C : 0x0C);
    TextMemory menu2 = menu;
    for (int i = 0; i < 2; ++i) Put(menu2, 31, 17 + i, items[i], i == 1 ? 0x4C : 0x0C);
    measures.push_back(Present("menu redraw", depth, menu, vga, menu2, vga, 31, 18));
    // An animation frame: the items slide one column to the left along their rows.
    TextMemory slid = menu;
    for (int i = 0; i < 3; ++i) {
      Put(slid, 30, 17 + i, items[i], i == 0 ? 0x4C : 0x0C);
      Put(slid, 53, 17 + i, " ", 0x07);
    }
    measures.push_back(Present("animation frame", depth, menu, vga, slid, vga, 1, 1));
    // A first frame: every cell.
    TextMemory blank;
    blank.fill(Cell{' ', 0x07});
    measures.push_back(Present("full picture", depth, blank, vga, picture, vga, 1, 1));
    Report(measures, name);
  }
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; }

std::int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// Runs the program in a pseudo-terminal of 80×25: waits for it to settle on the menu (no output
// for 700 ms), presses Down, Down, Up, Up, waits for each redraw, then Escape, and waits for the
// end. Prints its CPU time and the bytes it wrote.
void ScriptedRun(const char* program) {
  if (!program || access(program, X_OK) != 0) {
    std::printf("scripted run             cpu n/a (no program)\n");
    return;
  }
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) {
    std::printf("scripted run             cpu n/a (no pseudo-terminal)\n");
    return;
  }
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  const char* script[] = {"\x1b[B", "\x1b[B", "\x1b[A", "\x1b[A", "\x1b"};
  std::size_t next = 0;
  std::size_t written = 0;
  const std::int64_t start = NowMs();
  std::int64_t last_output = start;
  bool ended = false;
  int status = 0;
  rusage usage{};
  while (NowMs() - start < 30000) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, 20) > 0) {
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
        last_output = NowMs();
      } else if (n <= 0) {
        break;
      }
    }
    if (next < std::size(script) && NowMs() - last_output > 700) {
      const std::string_view key = script[next++];
      if (write(master, key.data(), key.size()) < 0) break;
      last_output = NowMs();
    }
    if (wait4(pid, &status, WNOHANG, &usage) == pid) {
      ended = true;
      break;
    }
  }
  // The pseudo-terminal closes as the program ends; give it a moment to be gone.
  for (int tries = 0; !ended && tries < 100; ++tries) {
    if (wait4(pid, &status, WNOHANG, &usage) == pid)
      ended = true;
    else
      usleep(20000);
  }
  if (!ended) {
    kill(pid, SIGKILL);
    wait4(pid, &status, 0, &usage);
  }
  close(master);
  if (!ended || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::printf(
        "scripted run             cpu n/a (the program did not end by itself: %s %d, "
        "%zu keys sent)\n",
        !ended              ? "still running"
        : WIFEXITED(status) ? "exit status"
                            : "signal",
        !ended              ? 0
        : WIFEXITED(status) ? WEXITSTATUS(status)
                            : WTERMSIG(status),
        next);
    return;
  }
  std::printf(
      "scripted run             cpu %.3f s (user %.3f, system %.3f), %zu bytes written, "
      "%.1f s wall\n",
      Seconds(usage.ru_utime) + Seconds(usage.ru_stime), Seconds(usage.ru_utime),
      Seconds(usage.ru_stime), written, (NowMs() - start) / 1000.0);
}

}  // namespace

int main(int argc, char** argv) {
  RenderBenchmarks();
  ScriptedRun(argc > 1 ? argv[1] : nullptr);
  return 0;
}
