// The palette benchmark: what palette mode saves, in bytes and CPU.
//
// First the program's own frames: it runs on the tests' in-memory machine (start, the fades, the
// title, the menu, Enter on the artist item at 2 s, the selection animation, the form's first
// question), and every frame it presented is rendered as the terminal backend renders it, once
// in 24-bit direct colour and once in palette mode (as on a terminal whose answer came before the
// first frame). Printed: the bytes from start to the menu, per step of the title's fade-in
// (median and largest), for the artist selection animation, and the CPU time of rendering one of
// its frames (median of 200 runs of the animation).
//
// Then the real program in a pseudo-terminal of 80×25 whose other end answers the start-up
// queries like xterm (palette mode) or answers only the device attributes like tmux 3.3 (direct
// colour): the bytes it wrote from start to the menu, the CPU time it spent from Enter on the
// artist item to the form's first question (the selection animation), and over the whole run
// (then Ctrl-C); medians of five runs each.
//
//   palette_bench [path/to/quindle-apply]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "memory_backend.h"
#include "platform/palette_mode.h"
#include "platform/renderer.h"
#include "shell/program.h"

namespace {

constexpr std::int64_t kEnterAt = 2000;  // the menu is up from 552 ms on
constexpr unsigned kFrameWait = 10;      // the animations' frames

template <typename T>
T Median(std::vector<T> values) {
  if (values.empty()) return T{};
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::vector<Frame> ProgramFrames() {
  MemoryBackend backend;
  backend.AddKeys({13}, kEnterAt);
  try {
    RunProgram(backend);
  } catch (const ScriptExhausted&) {
  } catch (const ProgramEnded&) {
  }
  return backend.frames;
}

// Where each part of the run begins and ends, as frame numbers [from, to).
struct Parts {
  std::size_t menu_end = 0;  // the frames up to and with the menu's
  std::size_t fade_from = 0, fade_to = 0;
  std::size_t animation_from = 0, animation_to = 0;
};

Parts FindParts(const std::vector<Frame>& frames) {
  Parts p;
  while (p.menu_end < frames.size() && frames[p.menu_end].wait_ms != 0) ++p.menu_end;
  ++p.menu_end;
  // The fade-in: the frames whose picture stays and whose colours change, after the title came.
  for (std::size_t i = 1; i < p.menu_end; ++i) {
    const bool step = frames[i].cells == frames[i - 1].cells &&
                      frames[i].palette != frames[i - 1].palette &&
                      frames[i].cells != frames[0].cells;
    if (step && p.fade_from == 0) p.fade_from = i;
    if (step) p.fade_to = i + 1;
  }
  p.animation_from = p.menu_end;
  while (p.animation_from < frames.size() && frames[p.animation_from].time < kEnterAt)
    ++p.animation_from;
  p.animation_to = p.animation_from;
  while (p.animation_to < frames.size() && frames[p.animation_to].wait_ms == kFrameWait)
    ++p.animation_to;
  return p;
}

double ThreadCpuMicroseconds() {
  timespec t;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

void Render(Renderer& r, const Frame& f) {
  RenderScreen(r, ScreenView{f.cells, f.cursor_column, f.cursor_row, f.palette});
}

void FrameBenchmarks() {
  const std::vector<Frame> frames = ProgramFrames();
  const Parts p = FindParts(frames);
  std::printf("the program's frames: %zu to the menu, %zu fade-in steps, %zu animation frames\n",
              p.menu_end, p.fade_to - p.fade_from, p.animation_to - p.animation_from);
  for (bool palette_mode : {false, true}) {
    Renderer r;
    InvalidateRenderer(r);
    if (palette_mode) StartPaletteMode(r);
    std::vector<std::size_t> sizes;
    for (const Frame& f : frames) {
      Render(r, f);
      sizes.push_back(r.Frame().size());
    }
    const auto sum = [&sizes](std::size_t from, std::size_t to) {
      std::size_t total = 0;
      for (std::size_t i = from; i < to; ++i) total += sizes[i];
      return total;
    };
    const std::vector<std::size_t> fade(sizes.begin() + static_cast<long>(p.fade_from),
                                        sizes.begin() + static_cast<long>(p.fade_to));
    // The CPU of an animation frame: the animation rendered again and again from the menu.
    std::vector<double> micros;
    for (int run = 0; run < 200; ++run) {
      Renderer a;
      InvalidateRenderer(a);
      if (palette_mode) StartPaletteMode(a);
      Render(a, frames[p.animation_from - 1]);
      for (std::size_t i = p.animation_from; i < p.animation_to; ++i) {
        const double before = ThreadCpuMicroseconds();
        Render(a, frames[i]);
        micros.push_back(ThreadCpuMicroseconds() - before);
      }
    }
    const char* mode = palette_mode ? "palette mode" : "direct colour";
    std::printf("%-14s start to the menu   bytes %7zu\n", mode, sum(0, p.menu_end));
    std::printf("%-14s a fade-in step      bytes %7zu median, %zu largest\n", mode, Median(fade),
                fade.empty() ? 0 : *std::max_element(fade.begin(), fade.end()));
    std::printf(
        "%-14s artist selection    bytes %7zu in all, %zu a frame (median)\n", mode,
        sum(p.animation_from, p.animation_to),
        Median(std::vector<std::size_t>(sizes.begin() + static_cast<long>(p.animation_from),
                                        sizes.begin() + static_cast<long>(p.animation_to))));
    std::printf("%-14s an animation frame  cpu %.1f µs to render (median)\n", mode, Median(micros));
  }
}

std::int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// The CPU time a process has run for, in ms (the scheduler's own count, in nanoseconds).
double ProcessCpuMs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = 0;
  stat >> ns;
  return ns / 1e6;
}

struct RunFigures {
  bool ok = false;
  std::size_t bytes_to_menu = 0;
  double animation_cpu_ms = 0;
  double total_cpu_ms = 0;
};

// One run in a pseudo-terminal; `like_xterm` answers the palette query, else only DA1.
RunFigures PseudoTerminalRun(const char* program, bool like_xterm) {
  RunFigures figures;
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return figures;
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    unsetenv("COLORTERM");
    unsetenv("TMUX");
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string output;
  std::size_t scanned = 0;
  // Reads until nothing has come for `quiet_ms`, answering the queries as they come.
  const auto pump = [&](int quiet_ms) {
    std::int64_t last = NowMs();
    while (NowMs() - last < quiet_ms) {
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 10) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(master, buffer, sizeof buffer);
      if (n <= 0) return;
      output.append(buffer, static_cast<std::size_t>(n));
      last = NowMs();
      for (;;) {
        const std::size_t palette = output.find(kPaletteQuery, scanned);
        const std::size_t attributes = output.find("\x1b[c", scanned);
        if (palette == std::string::npos && attributes == std::string::npos) break;
        std::string_view reply;
        if (palette < attributes) {
          scanned = palette + kPaletteQuery.size();
          if (like_xterm) reply = "\x1b]4;0;rgb:0000/0000/0000\a";  // xterm ends it as asked
        } else {
          scanned = attributes + 3;
          reply = like_xterm ? "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c" : "\x1b[?1;2c";
        }
        [[maybe_unused]] ssize_t w = write(master, reply.data(), reply.size());
      }
    }
  };
  pump(450);  // past the pause before the menu: the menu is up
  figures.bytes_to_menu = output.size();
  const double before = ProcessCpuMs(pid);
  [[maybe_unused]] ssize_t w = write(master, "\r", 1);
  pump(300);
  figures.animation_cpu_ms = ProcessCpuMs(pid) - before;
  figures.total_cpu_ms = ProcessCpuMs(pid);
  w = write(master, "\x03", 1);
  pump(300);
  int status = 0;
  for (int tries = 0; tries < 100 && waitpid(pid, &status, WNOHANG) != pid; ++tries) {
    if (tries == 99) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
    }
    usleep(20000);
  }
  close(master);
  figures.ok = WIFEXITED(status) && WEXITSTATUS(status) == 255;
  return figures;
}

void PseudoTerminalBenchmarks(const char* program) {
  if (!program || access(program, X_OK) != 0) {
    std::printf("pseudo-terminal runs   n/a (no program)\n");
    return;
  }
  for (bool like_xterm : {false, true}) {
    std::vector<std::size_t> bytes;
    std::vector<double> animation, total;
    for (int run = 0; run < 5; ++run) {
      const RunFigures f = PseudoTerminalRun(program, like_xterm);
      if (!f.ok) continue;
      bytes.push_back(f.bytes_to_menu);
      animation.push_back(f.animation_cpu_ms);
      total.push_back(f.total_cpu_ms);
    }
    const char* mode = like_xterm ? "like xterm" : "like tmux 3.3";
    if (bytes.empty()) {
      std::printf("%-14s pseudo-terminal run n/a (the program did not end as expected)\n", mode);
      continue;
    }
    std::printf(
        "%-14s pseudo-terminal     bytes %7zu to the menu; cpu %.1f ms for the selection "
        "animation, %.1f ms in all (medians of %zu runs)\n",
        mode, Median(bytes), Median(animation), Median(total), bytes.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  FrameBenchmarks();
  PseudoTerminalBenchmarks(argc > 1 ? argv[1] : nullptr);
  return 0;
}
