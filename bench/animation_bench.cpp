// The selection animation's CPU against its floor. The program runs in a pseudo-terminal of 80×25;
// once it has settled on the menu, Enter starts "apply as an artist", and the CPU the program
// spends from that key until the form's first question has settled is read from
// /proc/PID/schedstat (time on a CPU, in nanoseconds). Every chunk of output is kept with the time
// it came. The floor is a bare loop in a pseudo-terminal of its own, in raw mode as the program's,
// that writes the same chunks at the same moments, sleeping in between: what drawing and waiting
// cost at the least. Both are
// measured several times, the floor right after each run of the program; their medians are
// printed with the median of the runs' ratios.
//
//   animation_bench path/to/quindle-apply [RUNS]
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

std::int64_t NowNs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The time process `pid` has spent on a CPU so far, in nanoseconds, or -1.
std::int64_t CpuNs(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  std::int64_t ns = -1;
  in >> ns;
  return in ? ns : -1;
}

struct Chunk {
  std::int64_t at;  // nanoseconds after the key
  std::string bytes;
};

// Reads what `master` has until it has been quiet for `quiet_ms` (or 20 s have passed), each
// chunk stamped relative to `origin`.
void Drain(int master, int quiet_ms, std::int64_t origin, std::vector<Chunk>* chunks) {
  const std::int64_t start = NowNs();
  while (NowNs() - start < 20'000'000'000) {
    pollfd p{master, POLLIN, 0};
    if (poll(&p, 1, quiet_ms) <= 0) return;
    char buffer[65536];
    const ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) return;
    if (chunks)
      chunks->push_back({NowNs() - origin, std::string(buffer, static_cast<std::size_t>(n))});
  }
}

pid_t Spawn(int* master, const char* program) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  const pid_t pid = forkpty(master, nullptr, nullptr, &size);
  if (pid == 0) {
    setenv("TERM", "xterm-256color", 1);
    setenv("COLORTERM", "truecolor", 1);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return pid;
}

void End(pid_t pid, int master) {
  kill(pid, SIGTERM);
  Drain(master, 200, NowNs(), nullptr);
  int status;
  waitpid(pid, &status, 0);
  close(master);
}

// One run of the program: its CPU over the animation, and the output it wrote meanwhile.
bool ProgramRun(const char* program, std::int64_t* cpu, std::vector<Chunk>* chunks) {
  int master = -1;
  const pid_t pid = Spawn(&master, program);
  if (pid < 0) return false;
  Drain(master, 700, NowNs(), nullptr);  // the fades and the menu
  const std::int64_t before = CpuNs(pid);
  const std::int64_t origin = NowNs();
  if (write(master, "\r", 1) != 1) return false;
  Drain(master, 700, origin, chunks);
  const std::int64_t after = CpuNs(pid);
  End(pid, master);
  *cpu = after - before;
  return before >= 0 && after >= 0 && !chunks->empty();
}

// One run of the floor: a child writes `chunks` into a pseudo-terminal at their moments.
std::int64_t FloorRun(const std::vector<Chunk>& chunks) {
  winsize size{};
  size.ws_col = 80;
  size.ws_row = 25;
  int master = -1;
  int go[2];
  if (pipe(go) != 0) return -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid < 0) return -1;
  if (pid == 0) {
    // In raw mode, as the program's terminal is: no output processing the program is spared.
    termios mode;
    if (tcgetattr(STDOUT_FILENO, &mode) == 0) {
      cfmakeraw(&mode);
      tcsetattr(STDOUT_FILENO, TCSANOW, &mode);
    }
    char byte;
    if (read(go[0], &byte, 1) != 1) _exit(1);
    timespec origin;
    clock_gettime(CLOCK_MONOTONIC, &origin);
    for (const Chunk& chunk : chunks) {
      timespec at = origin;
      at.tv_sec += static_cast<time_t>(chunk.at / 1000000000);
      at.tv_nsec += static_cast<long>(chunk.at % 1000000000);
      if (at.tv_nsec >= 1000000000) at.tv_sec += 1, at.tv_nsec -= 1000000000;
      clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr);
      if (write(1, chunk.bytes.data(), chunk.bytes.size()) < 0) _exit(1);
    }
    pause();
    _exit(0);
  }
  const std::int64_t before = CpuNs(pid);
  if (write(go[1], "g", 1) != 1) return -1;
  Drain(master, 700, NowNs(), nullptr);
  const std::int64_t after = CpuNs(pid);
  End(pid, master);
  close(go[0]);
  close(go[1]);
  return before >= 0 && after >= 0 ? after - before : -1;
}

double MedianMs(std::vector<std::int64_t> ns) {
  std::sort(ns.begin(), ns.end());
  return static_cast<double>(ns[ns.size() / 2]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || access(argv[1], X_OK) != 0) {
    std::printf("selection animation      cpu n/a (no program)\n");
    return 0;
  }
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::vector<std::int64_t> program_cpu, floor_cpu;
  std::size_t bytes = 0, writes = 0;
  for (int run = 0; run < runs; ++run) {
    std::int64_t cpu = 0;
    std::vector<Chunk> chunks;
    if (!ProgramRun(argv[1], &cpu, &chunks)) {
      std::printf("selection animation      cpu n/a (the program could not be measured)\n");
      return 0;
    }
    const std::int64_t floor = FloorRun(chunks);
    if (floor < 0) {
      std::printf("selection animation      cpu n/a (no schedstat)\n");
      return 0;
    }
    program_cpu.push_back(cpu);
    floor_cpu.push_back(floor);
    bytes = 0;
    for (const Chunk& chunk : chunks) bytes += chunk.bytes.size();
    writes = chunks.size();
  }
  // Each run's program beside the floor run right after it: the machine's load drifts less
  // between the two than over all the runs.
  std::vector<double> ratios;
  for (std::size_t i = 0; i < program_cpu.size(); ++i)
    ratios.push_back(static_cast<double>(program_cpu[i]) / static_cast<double>(floor_cpu[i]));
  std::sort(ratios.begin(), ratios.end());
  const double program_ms = MedianMs(program_cpu), floor_ms = MedianMs(floor_cpu);
  std::printf(
      "selection animation      cpu %.2f ms, the floor (its %zu writes, %zu bytes, with the same "
      "waits) %.2f ms: %.2fx (median of the runs' ratios), medians of %d runs\n",
      program_ms, writes, bytes, floor_ms, ratios[ratios.size() / 2], runs);
  return 0;
}
