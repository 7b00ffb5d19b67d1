// Raw mode, the restore sequence and the signal handlers. Everything a handler calls is
// async-signal-safe: write, tcgetpgrp, getpgrp, tcsetattr, sigaction, sigprocmask, raise, alarm
// and _exit.
#include "platform/posix/terminal_modes.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/palette_mode.h"

namespace {

struct termios saved_modes;
volatile sig_atomic_t modes_saved = 0;
volatile sig_atomic_t keyboard_pushed = 0;
int wake_pipe[2] = {-1, -1};

// The palette's reset, in two buffers: the one in use is whole whenever a handler reads it.
char palette_reset[2][kMaxPaletteResetSize];
volatile sig_atomic_t palette_reset_size[2] = {0, 0};
volatile sig_atomic_t palette_reset_in_use = 0;
volatile sig_atomic_t termination_signal = 0;  // the first SIGTERM, SIGHUP, SIGINT or SIGQUIT
volatile sig_atomic_t terminal_gone = 0;       // the terminal takes nothing more

// How long the restore sequence waits for a terminal that is slow to take it.
constexpr std::int64_t kRestoreWaitMs = 1000;

// If the program has not ended this long after a termination signal, SIGALRM ends it (its
// handler gives the terminal back first).
constexpr unsigned kTerminationGraceSeconds = 10;

// The modes the program turns on at start and after a stop: bracketed paste; the cursor keys'
// and the keypad's application modes (terminfo's smkx of xterm), without which st sends Insert
// and Delete as ESC [4h and ESC [P; xterm's Meta sending ESC, its setting as found saved first,
// so Alt-letters come as ESC and a letter instead of 8-bit characters; and DOS's blinking
// underline cursor.
constexpr std::string_view kProgramModes =
    "\x1b[?2004h"
    "\x1b[?1h\x1b="
    "\x1b[?1036s\x1b[?1036h"
    "\x1b[3 q";
// CAN first ends any sequence a frame was cut off in, then colours, cursor, synchronized output,
// the program's modes off (rmkx, xterm's Meta setting as saved, the terminal's own cursor shape);
// then the keyboard protocol's pop and the palette's reset where they apply.
constexpr std::string_view kRestore =
    "\x18\x1b[0m\x1b[?25h\x1b[?2026l\x1b[?2004l"
    "\x1b[?1l\x1b>"
    "\x1b[?1036r"
    "\x1b[0 q";
constexpr std::string_view kPopKeyboard = "\x1b[<u";
// A CP437 terminal's restore: its colours; it has none of the modes, and CAN is a glyph there.
constexpr std::string_view kCp437Restore = "\x1b[0m";
volatile sig_atomic_t cp437_terminal = 0;

constexpr char kWakeResize = 'w';
constexpr char kWakeContinue = 'c';
constexpr char kWakeTerminate = 't';
constexpr char kWakeStop = 's';

// Set once the main loop takes stops (it draws the picture once more in direct colour first);
// `stop_pending` while one waits for it.
volatile sig_atomic_t stops_by_main_loop = 0;
volatile sig_atomic_t stop_pending = 0;
volatile sig_atomic_t resizes = 0;  // only the handler writes it

void Wake(char reason) {
  if (wake_pipe[1] >= 0) {
    const int saved_errno = errno;
    [[maybe_unused]] ssize_t n = write(wake_pipe[1], &reason, 1);
    errno = saved_errno;
  }
}

void SetHandler(int signal_number, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = flags;
  sigaction(signal_number, &action, nullptr);
}

// SIGTERM, SIGHUP, SIGINT, SIGQUIT: noted for the main flow, which ends the program on its way
// out (keeping what was typed where it should) with status 128 + the first of them; more of them
// change nothing (a dropped connection brings a hang-up on top of a SIGTERM). Should the end not
// come within the grace time, SIGALRM ends the program, the terminal restored.
void OnTermination(int signal_number) {
  if (termination_signal != 0) return;
  termination_signal = signal_number;
  alarm(kTerminationGraceSeconds);
  Wake(kWakeTerminate);
}

// A crash, or another signal whose default is to end the program (SIGUSR1, SIGALRM, ...):
// restore, then the signal again with its default action (the handler was reset on entry, and
// the signal stays blocked until the handler returns).
void OnCrash(int signal_number) {
  const int saved_errno = errno;
  RestoreTerminal();
  raise(signal_number);
  errno = saved_errno;
}

void OnStop(int);

void OnContinue(int) { Wake(kWakeContinue); }

void OnResize(int) {
  resizes = resizes + 1;
  Wake(kWakeResize);
}

// Gives the terminal back, stops with SIGTSTP's own action, and on continuing lets the main
// loop take the terminal again. (In a process group with no shell to continue it the system
// drops the stop, and the main loop takes the terminal back at once.)
void StopNow(bool whole_group) {
  RestoreTerminal();
  SetHandler(SIGTSTP, SIG_DFL, 0);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  if (!whole_group || kill(0, SIGTSTP) != 0) raise(SIGTSTP);  // stops here until SIGCONT
  SetHandler(SIGTSTP, OnStop, SA_RESTART);
  stop_pending = 0;
  Wake(kWakeContinue);
}

// SIGTSTP: passed on to the main loop once it takes stops, else (and for a second one before it
// has stopped) the stop at once.
void OnStop(int) {
  const int saved_errno = errno;
  if (stops_by_main_loop && !stop_pending) {
    stop_pending = 1;
    Wake(kWakeStop);
  } else {
    StopNow(false);
  }
  errno = saved_errno;
}

// The parent of process `pid` (Linux's /proc), or -1.
pid_t ParentOf(pid_t pid) {
  char path[32];
  std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  char stat[512];
  const ssize_t n = read(fd, stat, sizeof stat - 1);
  close(fd);
  if (n <= 0) return -1;
  stat[n] = '\0';
  // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ')' ends it.
  const char* after_name = std::strrchr(stat, ')');
  int parent = -1;
  if (after_name == nullptr || std::sscanf(after_name + 1, " %*c %d", &parent) != 1) return -1;
  return parent;
}

// Bounded, the descriptor is non-blocking until the write is done; as it is shared with the
// processes the terminal was opened for, its flags are put back at once. The flags to put back,
// or -1 where nothing was changed.
int NonBlockingForDeadline(int fd, std::int64_t deadline_ms) {
  if (deadline_ms == kNoDeadline) return -1;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_NONBLOCK) || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0) return -1;
  return flags;
}

// No room for a write: waits for it, until the deadline at most. False when the deadline has
// passed or the wait failed, or a signal came that ends the program.
bool WaitForRoom(int fd, std::int64_t deadline_ms) {
  const bool bounded = deadline_ms != kNoDeadline;
  const std::int64_t left = bounded ? deadline_ms - MonotonicMs() : 0;
  struct pollfd p {
    fd, POLLOUT, 0
  };
  const bool waited =
      (!bounded || left > 0) &&
      poll(&p, 1, bounded ? static_cast<int>(std::min<std::int64_t>(left, 60000)) : -1) >= 0;
  return waited || (errno == EINTR && termination_signal == 0);
}

}  // namespace

void RefuseNoTerminal(bool failed) {
  constexpr std::string_view kNotATerminal = "quindle-apply needs a terminal\n";
  constexpr std::string_view kTermNotSet =
      "quindle-apply needs a terminal that can move its cursor, and TERM is not set\n";
  constexpr std::string_view kTermDumb =
      "quindle-apply needs a terminal that can move its cursor, and TERM is dumb\n";
  if (failed || !isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    WriteAll(STDERR_FILENO, kNotATerminal);
    _exit(1);
  }
  const char* term = std::getenv("TERM");
  const bool not_set = term == nullptr || *term == '\0';
  if (!not_set && std::string_view(term) != "dumb") return;
  WriteAll(STDERR_FILENO, not_set ? kTermNotSet : kTermDumb);
  _exit(1);
}

bool EnterRawMode() {
  struct termios modes;
  if (!modes_saved) {
    if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) return false;
    modes_saved = 1;
  }
  modes = saved_modes;
  modes.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                          ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  modes.c_cflag |= CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  return tcsetattr(STDIN_FILENO, TCSANOW, &modes) == 0;  // keys typed ahead are kept
}

void LeaveRawMode() {
  if (modes_saved && InForeground()) tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
}

bool InForeground() {
  const pid_t foreground = tcgetpgrp(STDIN_FILENO);
  return foreground <= 0 || foreground == getpgrp();
}

bool StartedByJobControlShell() {
  const pid_t group = getpgrp();
  const pid_t session = getsid(0);
  // In the group of the session's leader (sshd's or tmux's child, a shell without job control
  // running it) no shell put the program in a job of its own.
  if (group == session) return false;
  // The group is not orphaned: a process of another group in the same session is above it (the
  // shell, with make or a script between them in the program's own group).
  pid_t pid = getppid();
  for (int depth = 0; depth < 32 && pid > 1; ++depth, pid = ParentOf(pid)) {
    const pid_t its_group = getpgid(pid);
    if (its_group < 0 || getsid(pid) != session) return false;
    if (its_group != group) return true;
  }
  return false;
}

void TakeStopsInMainLoop() { stops_by_main_loop = 1; }

void StopForJobControl(bool whole_group) { StopNow(whole_group); }

bool FoundModesTurnEnterIntoLineFeed() {
  return modes_saved && (saved_modes.c_iflag & ICRNL) && !(saved_modes.c_iflag & IGNCR);
}

void RestoreTerminal() {
  // A job in the background (stopped, then ended by `kill %1`) gave the terminal back when it
  // stopped; touching it now would only stop the process again (SIGTTOU) inside the handler.
  if (!InForeground()) return;
  char restore[640];
  static_assert(kRestore.size() + kPopKeyboard.size() + kMaxPaletteResetSize <= sizeof restore);
  std::size_t size = 0;
  const int in_use = palette_reset_in_use;
  std::atomic_signal_fence(std::memory_order_acquire);
  const std::string_view palette(palette_reset[in_use],
                                 static_cast<std::size_t>(palette_reset_size[in_use]));
  for (std::string_view part : {cp437_terminal ? kCp437Restore : kRestore,
                                keyboard_pushed ? kPopKeyboard : std::string_view(), palette}) {
    for (char c : part) restore[size++] = c;
  }
  if (!terminal_gone) WriteAll(STDOUT_FILENO, {restore, size}, MonotonicMs() + kRestoreWaitMs);
  keyboard_pushed = 0;
  if (modes_saved) tcsetattr(STDIN_FILENO, TCSANOW, &saved_modes);
}

void UseCp437Terminal(bool cp437) { cp437_terminal = cp437 ? 1 : 0; }

std::string_view ProgramModes() { return cp437_terminal ? std::string_view() : kProgramModes; }

int TerminationSignal() { return termination_signal; }

void SetPaletteReset(std::string_view reset) {
  const int next = 1 - palette_reset_in_use;
  const std::size_t size = std::min(reset.size(), kMaxPaletteResetSize);
  for (std::size_t i = 0; i < size; ++i) palette_reset[next][i] = reset[i];
  palette_reset_size[next] = static_cast<int>(size);
  std::atomic_signal_fence(std::memory_order_release);  // the buffer whole before it is in use
  palette_reset_in_use = next;
}

void SetKeyboardProtocolPushed(bool pushed) { keyboard_pushed = pushed ? 1 : 0; }

void InstallSignalHandlers() {
  if (wake_pipe[0] < 0 && pipe(wake_pipe) == 0) {
    for (int fd : wake_pipe) {
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  // Blocked in each other's handler, so that one of them is noted before the next is handled.
  struct sigaction action {};
  action.sa_handler = OnTermination;
  sigemptyset(&action.sa_mask);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaddset(&action.sa_mask, s);
  for (int s : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) sigaction(s, &action, nullptr);
  for (int s : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS, SIGUSR1, SIGUSR2,
                SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU})
    SetHandler(s, OnCrash, SA_RESETHAND);
  SetHandler(SIGTSTP, OnStop, SA_RESTART);
  SetHandler(SIGCONT, OnContinue, SA_RESTART);
  SetHandler(SIGWINCH, OnResize, SA_RESTART);
  SetHandler(SIGPIPE, SIG_IGN, 0);
  // SIGXFSZ is the saves' own to ignore (text_file_posix.cpp), so that a file size limit fails
  // the write instead of ending the program mid-save.
}

int WakeFd() { return wake_pipe[0]; }

int ResizesSoFar() { return resizes; }

WakeReasons TakeWakeReasons() {
  WakeReasons reasons;
  char buffer[64];
  ssize_t n;
  while ((n = read(wake_pipe[0], buffer, sizeof buffer)) > 0) {
    for (ssize_t i = 0; i < n; ++i) {
      if (buffer[i] == kWakeResize) reasons.resized = true;
      if (buffer[i] == kWakeContinue) reasons.continued = true;
      if (buffer[i] == kWakeStop) reasons.stop = true;
    }
  }
  return reasons;
}

std::int64_t MonotonicMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool WriteAll(int fd, std::string_view bytes, std::int64_t deadline_ms) {
  const int saved_errno = errno;
  const int flags = NonBlockingForDeadline(fd, deadline_ms);
  bool written = true;
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR && termination_signal == 0) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && WaitForRoom(fd, deadline_ms))
      continue;
    written = false;  // failed, the deadline passed, or the program is to end: stop waiting here
    break;
  }
  if (flags >= 0) fcntl(fd, F_SETFL, flags);
  errno = saved_errno;
  return written;
}

void NoteTerminalGone() { terminal_gone = 1; }
