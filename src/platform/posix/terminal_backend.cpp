// The terminal backend: the console's screen drawn on the terminal on standard output, keys read
// from standard input, the clock, and the ways out. The picture stands at the top left of the
// normal screen buffer, so the last one stays in the terminal when the program ends; a terminal
// smaller than 80×25 shows a notice instead until it is large enough again.
#include "platform/terminal_backend.h"

#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <ctime>
#include <new>

#include "platform/answer_reader.h"
#include "platform/backend_state.h"
#include "platform/colour_depth.h"
#include "platform/cp437_terminal.h"
#include "platform/key_decoder.h"
#include "platform/key_wait.h"
#include "platform/palette_mode.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_modes.h"
#include "platform/renderer.h"
#include "platform/report_text.h"
#include "platform/screen_presenter.h"

namespace {

constexpr int kHangUpStatus = 128 + SIGHUP;
constexpr std::int64_t kSizeRecheckMs = 150;
constexpr std::int64_t kLastOutputMs = 2000;  // the wait for a terminal to take the last output

// The program-wide state of the terminal backend.
struct TerminalState {
  ScreenPresenter presenter;  // the picture and the notice
  AnswerReader answers;       // the answers to the start-up queries, read apart from the keys
  KeyDecoder decoder;
  PaletteAnswer palette_answer = PaletteAnswer::kNotYet;  // what the replies say of the palette
  bool colour_told = false;        // the answer to the colour query named a depth, which then stays
  bool keyboard_protocol = false;  // the terminal answered the kitty protocol query
  std::int64_t size_recheck_ms = ConsoleBackend::kForever;  // when to read the size again
  // Keys typed before the start, read at once and decoded by the first Input.
  Byte typed_ahead[4096];
  std::size_t typed_ahead_size = 0;
  SessionEnd session;
  bool gone = false;  // the terminal cannot be written to any more: nothing more is drawn
  std::int64_t exit_deadline_ms = 0;  // on the way out, how long the last output may wait
  const TerminalIo* io = nullptr;
};

TerminalState terminal;

// The window's size as last read, and how many SIGWINCHes had come then. It is read again only
// after a resize signal, a stop or the look a little after a resize, not at every present, which
// would cost a system call a frame: the signal's handler counts it as soon as the kernel sends
// it, so no frame goes out at the old size once the signal has come.
struct SizeRead {
  bool known = false;
  int resizes = 0;
  int columns = 0;
  int rows = 0;
} system_size;

// After a stop (the signals of a resize meanwhile went to the shell) and at the look a little
// after a resize, the size is read anew.
void ForgetSystemSize() { system_size.known = false; }

void EndSession(int status) { terminal.session.End(status); }

// Writing failed: the terminal has hung up, took nothing until the idle time was over, or a
// termination signal stopped a blocked write.
void TerminalGone() {
  terminal.gone = true;
  NoteTerminalGone();
  EndSession(TerminationSignal() != 0 ? 128 + TerminationSignal() : kHangUpStatus);
}

// Output waits for the terminal until the idle time is over; on the way out, a moment longer.
std::int64_t OutputDeadline() {
  return terminal.exit_deadline_ms != 0 ? terminal.exit_deadline_ms
                                        : terminal.session.IdleDeadline();
}

void Write(std::string_view bytes) {
  if (!terminal.gone && !terminal.io->write(bytes, OutputDeadline())) TerminalGone();
}

std::int64_t ClockMs() { return terminal.io->now(); }

bool TerminalSize(int& columns, int& rows) { return terminal.io->size(columns, rows); }

// The restore sequence gives back every palette entry set, on every way out.
void GiveBackOnExit(std::uint16_t entries) {
  char reset[kMaxPaletteResetSize];
  SetPaletteReset({reset, AppendPaletteReset(entries, reset, &terminal.answers)});
}

void TakeTerminalBack() {
  ForgetSystemSize();
  EnterRawMode();
  Write(ProgramModes());
  if (terminal.keyboard_protocol) {
    Write("\x1b[>1u");
    SetKeyboardProtocolPushed(true);
  }
  // A stop ended palette mode; the repaint sets the entries again.
  if (terminal.palette_answer == PaletteAnswer::kAnswered)
    StartPaletteMode(terminal.presenter.renderer);
  CheckSize(terminal.presenter, true);
}

// A stop, by Ctrl-Z or SIGTSTP: as on every way out, the picture left on the terminal is drawn
// once more in direct colour, so giving the palette back leaves it as it is; the shell's notice
// and prompt come on a fresh line below it. The terminal is given back, and `fg` repaints.
void Suspend(bool whole_group) {
  ScreenPresenter& p = terminal.presenter;
  if (InForeground() && !terminal.gone) {
    if (!p.too_small && EndPaletteMode(p.renderer)) DrawSavedScreen(p);
    EndLastLine(p, true);
  }
  StopForJobControl(whole_group);
}

void HandleWake() {
  const WakeReasons reasons = TakeWakeReasons();
  // Asked to end, the program takes nothing back: after a stop the terminal may be the shell's.
  if (TerminationSignal() != 0) return EndSession(128 + TerminationSignal());
  if (reasons.stop) Suspend(false);
  // A resize to the same size asks for the whole screen again, every cell and every palette
  // entry it shows: what a terminal that has lost what it showed (a browser come back to its
  // session) needs.
  if (reasons.continued)
    TakeTerminalBack();
  else if (reasons.resized)
    CheckSize(terminal.presenter, true);
  // The size read right after SIGWINCH can still be the old one, and resizes come in bursts:
  // look once more a little later.
  terminal.size_recheck_ms = ClockMs() + kSizeRecheckMs;
}

// A depth the answers change is shown at once, every cell drawn anew.
void ChangeDepth(ColourDepth depth) {
  ScreenPresenter& p = terminal.presenter;
  if (depth == p.renderer.depth) return;
  p.renderer.depth = depth;
  InvalidateRenderer(p.renderer);
  if (!p.too_small) DrawSavedScreen(p);
}

// The terminal answered how it keeps a 24-bit colour: its answer goes before the environment's
// evidence and before the terminal's name.
void TakeColourReply() {
  AnswerReader& a = terminal.answers;
  a.status = false;
  const std::string_view reply(a.status_text, static_cast<std::size_t>(a.status_length));
  const ColourDepth depth = DepthFromColourReply(reply, terminal.presenter.renderer.depth);
  terminal.colour_told = DepthFromColourReply(reply, ColourDepth::k16) != ColourDepth::k16;
  ChangeDepth(depth);
}

// The terminal told its name: one known to draw 24-bit colour gets it, where nothing but the
// lack of evidence made it 256 colours.
void TakeIdentity() {
  AnswerReader& a = terminal.answers;
  a.identity = false;
  if (terminal.colour_told || terminal.presenter.renderer.depth != ColourDepth::k256) return;
  if (KnownToDrawTrueColour({a.version_text, static_cast<std::size_t>(a.version_length)},
                            {a.secondary_text, static_cast<std::size_t>(a.secondary_length)}))
    ChangeDepth(ColourDepth::kTrueColour);
}

// What the answers read so far change.
void TakeAnswers() {
  if (terminal.answers.status) TakeColourReply();
  if (terminal.answers.identity) TakeIdentity();
  if (terminal.answers.keyboard_protocol && !terminal.keyboard_protocol) {
    // Escape then comes as CSI 27 u, with no wait.
    terminal.keyboard_protocol = true;
    Write("\x1b[>1u");
    SetKeyboardProtocolPushed(true);
  }
  if (terminal.palette_answer == PaletteAnswer::kNotYet) {
    terminal.palette_answer = PaletteAnswerSoFar(terminal.answers);
    if (terminal.palette_answer == PaletteAnswer::kAnswered)
      StartPaletteMode(terminal.presenter.renderer);
  }
}

void Decode(const Byte* bytes, std::size_t count, KeyQueue& keys) {
  ReadTerminalBytes(terminal.answers, terminal.decoder, bytes, count, ClockMs(), keys);
  TakeAnswers();
  if (terminal.decoder.suspend) {  // Ctrl-Z
    terminal.decoder.suspend = false;
    Suspend(true);
  }
}

// Takes the keys typed before raw mode was on. They went through the settings found, which
// usually turn Enter into a line feed: it becomes Enter again.
void TakeTypedAhead() {
  std::size_t& size = terminal.typed_ahead_size;
  struct pollfd waiting {
    STDIN_FILENO, POLLIN, 0
  };
  while (size < sizeof terminal.typed_ahead && poll(&waiting, 1, 0) > 0 &&
         (waiting.revents & POLLIN)) {
    const ssize_t n =
        read(STDIN_FILENO, terminal.typed_ahead + size, sizeof terminal.typed_ahead - size);
    if (n <= 0) break;
    size += static_cast<std::size_t>(n);
  }
  if (!FoundModesTurnEnterIntoLineFeed()) return;
  for (std::size_t i = 0; i < size; ++i)
    if (terminal.typed_ahead[i] == '\n') terminal.typed_ahead[i] = '\r';
}

// One round of waiting, in every state: until `deadline_ms`, bytes from the terminal or a
// wake-up. Every byte read goes through the answer reader and the decoder into `keys`; the size
// is read again when it is due; the idle time and the end of the session are checked.
void WaitForInput(KeyQueue& keys, std::int64_t deadline_ms) {
  const std::int64_t idle_deadline = terminal.session.IdleDeadline();
  const std::int64_t wait =
      std::min({deadline_ms, ReadTerminalDeadline(terminal.answers, terminal.decoder),
                terminal.size_recheck_ms, idle_deadline}) -
      ClockMs();
  const int timeout = wait > 60000 ? 60000 : static_cast<int>(wait < 0 ? 0 : wait);
  const TerminalIo::Ready ready = terminal.gone ? TerminalIo::Ready{} : terminal.io->wait(timeout);
  if (ready.failed) TerminalGone();
  if (ready.wake) HandleWake();
  if (ready.input) {
    Byte buffer[4096];
    const long n = terminal.io->read(buffer, sizeof buffer);
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) TerminalGone();
    if (n > 0) {
      terminal.session.last_key_ms = ClockMs();
      Decode(buffer, static_cast<std::size_t>(n), keys);
    }
  } else if (ready.hung_up) {
    TerminalGone();
  }
  const std::int64_t now = ClockMs();
  ReadTerminalTime(terminal.answers, terminal.decoder, now, keys);
  TakeAnswers();
  if (now >= terminal.size_recheck_ms) {
    terminal.size_recheck_ms = ConsoleBackend::kForever;
    ForgetSystemSize();
    CheckSize(terminal.presenter, false);
  }
  terminal.session.Settle(now, keys);
}

class TerminalBackend final : public ConsoleBackend {
 public:
  void Present(const ScreenView& screen, KeyQueue& keys) override {
    PresentScreen(terminal.presenter, screen, keys, WaitForInput);
    terminal.session.PassOn(keys);
  }

  void Input(KeyQueue& keys, std::int64_t deadline_ms) override {
    if (terminal.typed_ahead_size > 0) {
      const int keys_before = keys.size();
      Decode(terminal.typed_ahead, terminal.typed_ahead_size, keys);
      terminal.typed_ahead_size = 0;
      if (keys.size() != keys_before || keys.break_pending || keys.end_status != 0) return;
    }
    WaitForKeys(terminal.presenter.too_small, keys, deadline_ms, WaitForInput, ClockMs);
  }

  std::int64_t Now() override { return ClockMs(); }

 public:
  void Bell() override { Write("\a"); }

  [[noreturn]] void Exit(int code, std::string_view report, std::string_view appendix) override {
    ScreenPresenter& p = terminal.presenter;
    terminal.exit_deadline_ms = ClockMs() + kLastOutputMs;
    // In palette mode the picture that stays is drawn once more in direct colour first, so the
    // palette's reset leaves it as it is.
    if (InForeground() && !p.too_small && EndPaletteMode(p.renderer)) DrawSavedScreen(p);
    if (!InForeground())
      terminal.gone = true;  // the shell's now: left as it is
    else
      EndLastLine(p, !report.empty() || terminal.session.status != 0, code == kBreakStatus);
    RestoreTerminal();
    LeaveRawMode();
    if (!report.empty()) {
      // A file or a pipe takes the report however long it needs; a terminal that takes nothing
      // must not hold the program.
      const std::int64_t deadline = isatty(STDERR_FILENO) ? terminal.exit_deadline_ms : kNoDeadline;
      WriteAll(STDERR_FILENO, report, deadline);
      WriteAll(STDERR_FILENO, "\n", deadline);
      // A CP437 terminal takes the application's text as it is; a file or pipe, and a terminal
      // of UTF-8, as UTF-8 lines.
      if (p.renderer.cp437 && isatty(STDERR_FILENO))
        WriteAll(STDERR_FILENO, appendix, deadline);
      else
        WriteCp437Lines(appendix,
                        [&](std::string_view text) { WriteAll(STDERR_FILENO, text, deadline); });
    }
    _exit(code);
  }
};

TerminalBackend backend;

// Standard input and output, the wake-up pipe and the monotonic clock.
TerminalIo::Ready SystemWait(int timeout_ms) {
  struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
  const int ready = poll(fds, WakeFd() >= 0 ? 2 : 1, timeout_ms);
  TerminalIo::Ready what;
  if (ready < 0) {
    what.failed = errno != EINTR;
    return what;
  }
  what.wake = ready > 0 && (fds[1].revents & POLLIN);
  what.input = ready > 0 && (fds[0].revents & POLLIN);
  what.hung_up = ready > 0 && !what.input && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL));
  return what;
}

long SystemRead(Byte* buffer, std::size_t size) { return read(STDIN_FILENO, buffer, size); }

bool SystemWrite(std::string_view bytes, std::int64_t deadline_ms) {
  return WriteAll(STDOUT_FILENO, bytes,
                  deadline_ms == ConsoleBackend::kForever ? kNoDeadline : deadline_ms);
}

bool SystemSize(int& columns, int& rows) {
  const int resizes = ResizesSoFar();  // before the read: a signal during it reads again
  if (!system_size.known || system_size.resizes != resizes) {
    struct winsize size {};
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return false;
    system_size = {true, resizes, size.ws_col, size.ws_row};
  }
  columns = system_size.columns;
  rows = system_size.rows;
  return true;
}

constexpr TerminalIo kSystemIo = {SystemWait, SystemRead, SystemWrite, SystemSize, MonotonicMs};

// The start on `io`: the user's earlier output scrolled away, the queries, the program's modes,
// and the first look at the size. A CP437 terminal gets none of the queries and modes: it would
// show their text.
void StartOn(const TerminalIo& io, long idle_timeout_seconds,
             const TerminalEnvironment& environment, bool cp437) {
  terminal.io = &io;
  Renderer& renderer = terminal.presenter.renderer;
  UseCp437Terminal(cp437);
  if (cp437) {
    renderer.cp437 = true;
    renderer.depth = ColourDepth::k16;
    terminal.decoder.cp437 = true;
  }
  terminal.presenter.write = Write;
  terminal.presenter.size = TerminalSize;
  terminal.presenter.entries_set = GiveBackOnExit;
  terminal.session.idle_ms = static_cast<std::int64_t>(idle_timeout_seconds) * 1000;
  terminal.session.last_key_ms = ClockMs();
  ScrollAwayEarlierOutput(terminal.presenter);
  if (cp437) return CheckSize(terminal.presenter, true);
  // Ask how a 24-bit colour is kept, for the kitty keyboard protocol's flags, for one palette
  // entry (palette_mode.h; not on the Linux console, whose palette is programmed its own way),
  // for the terminal's name, then for the device attributes, which every terminal answers; the
  // answer reader takes the answers. Nothing waits for them: an answer that changes the colour
  // depth or starts palette mode repaints when it comes.
  const std::string_view colour_query = ColourQuery(environment);
  Write(colour_query);
  Write("\x1b[?u");
  unsigned& awaited = terminal.answers.awaited;
  awaited = AnswerReader::kKeyboardProtocol | AnswerReader::kDeviceAttributes;
  if (!colour_query.empty()) awaited |= AnswerReader::kColourStatus;
  if (renderer.depth != ColourDepth::kLinuxPalette) {
    Write(kPaletteQuery);
    awaited |= AnswerReader::kPaletteEntry;
    // rxvt-unicode's entries can be given back only by setting the colours it tells now.
    if (RightInRxvtUnicode(environment)) {
      terminal.answers.palette_asked = 16;
      Write(kRestOfPaletteQuery);
    }
  }
  const std::string_view identity_queries = IdentityQueries(environment);
  Write(identity_queries);
  if (!identity_queries.empty())
    awaited |= AnswerReader::kTerminalVersion | AnswerReader::kSecondaryAttributes;
  Write("\x1b[c");
  Write(ProgramModes());
  CheckSize(terminal.presenter, true);
}

}  // namespace

ConsoleBackend& StartTerminalBackend(const TerminalIo& io, long idle_timeout_seconds, bool cp437) {
  terminal.~TerminalState();
  new (&terminal) TerminalState();
  const TerminalEnvironment environment = CurrentEnvironment();
  terminal.presenter.renderer.depth = ChooseColourDepth(environment);
  StartOn(io, idle_timeout_seconds, environment, cp437);
  return backend;
}

ConsoleBackend& StartTerminal(long idle_timeout_seconds, bool inbox, bool cp437) {
  terminal.io = &kSystemIo;
  RefuseNoTerminal();
  std::setlocale(LC_CTYPE, "");
  const TerminalEnvironment environment = CurrentEnvironment();
  cp437 = cp437 || NamesCp437Terminal(environment.term);
  terminal.presenter.renderer.depth = ChooseColourDepth(environment);
  if (terminal.presenter.renderer.depth == ColourDepth::kLinuxPalette && !cp437)
    SetPaletteReset(kLinuxPaletteReset);
  InstallSignalHandlers();
  if (!EnterRawMode()) RefuseNoTerminal(true);
  TakeTypedAhead();
  StartOn(kSystemIo, idle_timeout_seconds, environment, cp437);
  // Where a shell can bring the program back, Ctrl-Z stops it as SIGTSTP does; not in inbox mode,
  // whose applicant has no shell to come back to.
  terminal.decoder.ctrl_z_suspends = !inbox && StartedByJobControlShell();
  TakeStopsInMainLoop();
  return backend;
}
