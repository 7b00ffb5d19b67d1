// The key-code mode on a POSIX terminal: the terminal in raw mode with the keyboard modes the
// program itself turns on (the keypad's application mode, Meta sending ESC, bracketed paste, and
// the kitty keyboard protocol where it answers), so that the bytes shown are the ones the program
// gets; then a line a key (key_codes.h) until Escape twice or Ctrl-C. The terminal is given back
// as on every way out of the program: the signal handlers and the restore sequence are the same.
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "platform/answer_reader.h"
#include "platform/colour_depth.h"
#include "platform/cp437_terminal.h"
#include "platform/key_codes.h"
#include "platform/posix/terminal_modes.h"
#include "platform/terminal_backend.h"

namespace {

constexpr int kHangUpStatus = 128 + SIGHUP;

KeyCodeReader reader;

void Write(std::string_view bytes) {
  if (!WriteAll(STDOUT_FILENO, bytes)) {
    RestoreTerminal();
    _exit(kHangUpStatus);
  }
}

[[noreturn]] void End(int status) {
  RestoreTerminal();
  LeaveRawMode();
  _exit(status);
}

// The keyboard modes on, as the program turns them on: where the kitty protocol answers its
// query (`asked`) before the device attributes (which every terminal answers) come, or a second
// has passed, its flag 1 is pushed too, and again after a stop. Keys typed meanwhile are not
// shown.
void StartKeyboardModes(bool asked) {
  AnswerReader answers;
  if (asked) {
    Write("\x1b[?u\x1b[c");
    answers.awaited = AnswerReader::kKeyboardProtocol | AnswerReader::kDeviceAttributes;
    const std::int64_t deadline = MonotonicMs() + kAnswerWaitMs;
    KeyDecoder decoder;
    KeyQueue ignored;
    for (std::int64_t now = MonotonicMs(); answers.awaited != 0 && now < deadline;
         now = MonotonicMs()) {
      struct pollfd in {
        STDIN_FILENO, POLLIN, 0
      };
      if (poll(&in, 1, static_cast<int>(deadline - now)) <= 0) continue;
      Byte buffer[256];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n <= 0) End(kHangUpStatus);
      ReadTerminalBytes(answers, decoder, buffer, static_cast<std::size_t>(n), MonotonicMs(),
                        ignored);
      if (TerminationSignal() != 0) End(128 + TerminationSignal());
    }
  }
  Write(ProgramModes());
  if (answers.keyboard_protocol || reader.decoder.keyboard_protocol) {
    Write("\x1b[>1u");
    SetKeyboardProtocolPushed(true);
    reader.decoder.keyboard_protocol = true;
  }
}

}  // namespace

void RunKeyCodes(bool cp437) {
  RefuseNoTerminal();
  std::setlocale(LC_CTYPE, "");
  InstallSignalHandlers();
  if (!EnterRawMode()) RefuseNoTerminal(true);
  cp437 = cp437 || NamesCp437Terminal(CurrentEnvironment().term);
  UseCp437Terminal(cp437);
  reader.cp437 = cp437;
  reader.decoder.cp437 = cp437;
  // A CP437 terminal knows none of the queries and modes.
  if (!cp437) StartKeyboardModes(true);
  Write(KeyCodeHeading());
  std::string out;
  while (!reader.done) {
    const std::int64_t deadline = KeyCodeDeadline(reader);
    const std::int64_t now = MonotonicMs();
    const int timeout = deadline == ConsoleBackend::kForever ? -1
                        : deadline <= now                    ? 0
                                                             : static_cast<int>(deadline - now);
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {WakeFd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    out.clear();
    if (ready > 0 && (fds[1].revents & POLLIN)) {
      const WakeReasons reasons = TakeWakeReasons();
      if (TerminationSignal() != 0) End(128 + TerminationSignal());
      if (reasons.continued) {  // after a stop from outside: the modes again
        EnterRawMode();
        if (!cp437) StartKeyboardModes(false);
      }
    }
    if (ready > 0 && (fds[0].revents & POLLIN)) {
      Byte buffer[4096];
      const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
      if (n == 0) End(kHangUpStatus);
      if (n > 0) ReadKeyCodeBytes(reader, buffer, static_cast<std::size_t>(n), MonotonicMs(), out);
    } else if (ready > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      End(kHangUpStatus);
    }
    ReadKeyCodeTime(reader, MonotonicMs(), out);
    Write(out);
  }
  End(0);
}
