// Palette mode on a terminal the test plays itself: the built program runs in a pseudo-terminal
// of 80×25 whose other end answers the start-up queries as xterm does (the palette entry, its
// name and the device attributes) or as tmux 3.3 does (no palette entry), and everything the
// program writes is played into the model terminal. On every way out, every palette entry the
// program set must have been given back, and where the program itself draws the last picture it
// must be in direct colour, so that it keeps its colours.
//
// Between the test and the program stands a small shell: the pseudo-terminal's session leader,
// which puts the program in a process group of its own in the foreground, as a login shell
// does, so that SIGTSTP really stops it, and which reports its stops, continues and end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "model_terminal.h"
#include "temporary_directory.h"

namespace {

// xterm ends its answer as the query ended.
constexpr std::string_view kPaletteQuery = "\x1b]4;0;?\a";
constexpr std::string_view kPaletteReply = "\x1b]4;0;rgb:0000/0000/0000\a";
constexpr std::string_view kVersionQuery = "\x1b[>0q";
constexpr std::string_view kXtermVersion = "\x1bP>|XTerm(379)\x1b\\";
constexpr std::string_view kTmuxVersion = "\x1bP>|tmux 3.3a\x1b\\";
constexpr std::string_view kDeviceAttributesQuery = "\x1b[c";
constexpr std::string_view kXtermDeviceAttributes = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
constexpr std::string_view kTmuxDeviceAttributes = "\x1b[?1;2c";
// rxvt-unicode's answer as it ends it for a query ended by ST: with a lone ESC, right in front of
// its device attributes.
constexpr std::string_view kRxvtUnicodePaletteReply = "\x1b]4;0;rgb:0000/0000/0000\x1b";
constexpr std::string_view kRxvtUnicodeDeviceAttributes = "\x1b[?1;2c";

std::int64_t NowMs() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// What the small shell reports.
struct ShellEvent {
  char kind;  // 'P' the program's pid, 'S' stopped, 'C' continued, 'E' ended (value: status)
  int value;
};

// The small shell, in the child of forkpty: starts the program in the foreground and reports on
// `events` until it has ended; then waits for the test to have read everything (`release`
// closes) before the session ends and the pseudo-terminal hangs up.
[[noreturn]] void RunShell(const std::vector<std::string>& argv, const std::string& directory,
                           int events, int release) {
  const pid_t program = fork();
  if (program == 0) {
    const rlimit no_core{0, 0};  // the crash signals' cases leave no core file
    setrlimit(RLIMIT_CORE, &no_core);
    setpgid(0, 0);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &old);
    tcsetpgrp(STDIN_FILENO, getpid());
    sigprocmask(SIG_SETMASK, &old, nullptr);
    if (chdir(directory.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  setpgid(program, program);
  auto report = [events](char kind, int value) {
    const ShellEvent e{kind, value};
    [[maybe_unused]] ssize_t n = write(events, &e, sizeof e);
  };
  report('P', program);
  for (;;) {
    int status;
    if (waitpid(program, &status, WUNTRACED | WCONTINUED) < 0) {
      if (errno == EINTR) continue;
      _exit(1);
    }
    if (WIFSTOPPED(status)) {
      report('S', WSTOPSIG(status));
    } else if (WIFCONTINUED(status)) {
      report('C', 0);
    } else {
      report('E', WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
      char c;
      while (read(release, &c, 1) < 0 && errno == EINTR) {
      }
      _exit(0);
    }
  }
}

class Session {
 public:
  Session(bool answer_palette, std::vector<std::string> args = {}, bool like_rxvt_unicode = false)
      : answer_palette_(answer_palette), like_rxvt_unicode_(like_rxvt_unicode) {
    directory_ = MakeTemporaryDirectory("quindle-palette").string();
    int events[2], release[2];
    if (pipe(events) != 0 || pipe(release) != 0) return;
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    std::vector<std::string> argv = {QUINDLE_PROGRAM};
    argv.insert(argv.end(), args.begin(), args.end());
    shell_ = forkpty(&master_, nullptr, nullptr, &size);
    if (shell_ == 0) {
      close(events[0]);
      close(release[1]);
      setenv("TERM", "xterm-256color", 1);
      for (const char* name : {"COLORTERM", "TMUX", "STY", "TERM_PROGRAM"}) unsetenv(name);
      RunShell(argv, directory_, events[1], release[0]);
    }
    close(events[1]);
    close(release[0]);
    events_ = events[0];
    release_ = release[1];
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(events_, F_SETFL, fcntl(events_, F_GETFL) | O_NONBLOCK);
    while (program_ <= 0 && !ended() && Pump(20)) {
    }
  }

  ~Session() {
    if (!ended() && program_ > 0) kill(program_, SIGKILL);
    close(release_);
    close(master_);
    close(events_);
    waitpid(shell_, nullptr, 0);
    std::filesystem::remove_all(directory_);
  }

  // Reads what comes for up to `ms`, answering queries; false once the terminal has closed.
  bool Pump(int ms) {
    const std::int64_t until = NowMs() + ms;
    bool open = true;
    do {
      pollfd fds[2] = {{master_, POLLIN, 0}, {events_, POLLIN, 0}};
      const int wait = static_cast<int>(std::max<std::int64_t>(0, until - NowMs()));
      if (poll(fds, 2, wait) <= 0) continue;
      char buffer[65536];
      const ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0) {
        output_.append(buffer, static_cast<std::size_t>(n));
        Answer();
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        open = false;
      }
      ShellEvent e;
      while (read(events_, &e, sizeof e) == static_cast<ssize_t>(sizeof e)) {
        if (e.kind == 'P') program_ = e.value;
        if (e.kind == 'S') stopped_ = true;
        if (e.kind == 'C') stopped_ = false;
        if (e.kind == 'E') status_ = e.value;
      }
    } while (open && NowMs() < until);
    return open;
  }

  // Reads until nothing has come for `quiet_ms`.
  void PumpUntilQuiet(int quiet_ms, int at_most_ms = 10000) {
    const std::int64_t give_up = NowMs() + at_most_ms;
    std::size_t size = output_.size() + 1;
    while (size != output_.size() && NowMs() < give_up) {
      size = output_.size();
      if (!Pump(quiet_ms)) return;
    }
  }

  // Reads until the screen shows `text` somewhere; false when it does not within `at_most_ms`.
  bool WaitForText(const std::string& text, int at_most_ms = 10000) {
    const std::int64_t give_up = NowMs() + at_most_ms;
    for (;;) {
      if (ScreenText().find(text) != std::string::npos) return true;
      if (NowMs() >= give_up || !Pump(30)) return false;
    }
  }

  bool WaitUntil(bool (Session::*condition)() const, int at_most_ms = 10000) {
    const std::int64_t give_up = NowMs() + at_most_ms;
    while (!(this->*condition)() && NowMs() < give_up) Pump(20);
    return (this->*condition)();
  }

  // Waits for the program's end, then reads what is left; its status (or 128 + the signal).
  int WaitForEnd(int at_most_ms = 15000) {
    WaitUntil(&Session::ended, at_most_ms);
    PumpUntilQuiet(100);
    return status_;
  }

  void Type(std::string_view keys) {
    [[maybe_unused]] ssize_t n = write(master_, keys.data(), keys.size());
    Pump(30);
  }
  void Signal(int signal_number) { kill(program_, signal_number); }

  bool ended() const { return status_ >= 0; }
  bool stopped() const { return stopped_; }
  bool continued() const { return !stopped_; }

  // Everything written so far, played into a fresh model (`like_st`: one that obeys only the
  // first entry of an OSC 4 or OSC 104, as st does).
  ModelTerminal Screen(bool like_st = false) const {
    ModelTerminal t(80, false);
    t.first_entry_only = like_st;
    t.Play(output_);
    return t;
  }
  std::string ScreenText() const {
    const ModelTerminal t = Screen();
    std::string text;
    for (const ModelTerminal::ModelCell& cell : t.cells) text += static_cast<char>(cell.glyph);
    return text;
  }
  const std::string& output() const { return output_; }
  const std::string& directory() const { return directory_; }

 private:
  // Answers each query once, in the order they came, as xterm (or tmux 3.3, or rxvt-unicode)
  // would: the palette entry, the version (XTVERSION) and the device attributes.
  void Answer() {
    for (;;) {
      const std::size_t palette = output_.find(kPaletteQuery, scanned_);
      const std::size_t version = output_.find(kVersionQuery, scanned_);
      const std::size_t attributes = output_.find(kDeviceAttributesQuery, scanned_);
      if (palette == std::string::npos && version == std::string::npos &&
          attributes == std::string::npos)
        break;
      std::string_view reply;
      if (palette < attributes && palette < version) {
        scanned_ = palette + kPaletteQuery.size();
        if (answer_palette_) reply = like_rxvt_unicode_ ? kRxvtUnicodePaletteReply : kPaletteReply;
      } else if (version < attributes) {
        scanned_ = version + kVersionQuery.size();
        if (!like_rxvt_unicode_) reply = answer_palette_ ? kXtermVersion : kTmuxVersion;
      } else {
        scanned_ = attributes + kDeviceAttributesQuery.size();
        reply = like_rxvt_unicode_ ? kRxvtUnicodeDeviceAttributes
                : answer_palette_  ? kXtermDeviceAttributes
                                   : kTmuxDeviceAttributes;
      }
      [[maybe_unused]] ssize_t n = write(master_, reply.data(), reply.size());
    }
    if (output_.size() > 16) scanned_ = std::max(scanned_, output_.size() - 16);
  }

  bool answer_palette_;
  bool like_rxvt_unicode_;
  std::string directory_;
  pid_t shell_ = -1;
  pid_t program_ = -1;
  int master_ = -1;
  int events_ = -1;
  int release_ = -1;
  std::string output_;
  std::size_t scanned_ = 0;
  bool stopped_ = false;
  int status_ = -1;
};

// A cell that shows only its background ('?' is one the model has never seen drawn).
bool Blank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0' || glyph == U'?'; }

// The cells whose background, or foreground under a glyph, is one of the 16 indexed colours.
int CellsInIndexedColour(const ModelTerminal& t) {
  int count = 0;
  for (const ModelTerminal::ModelCell& m : t.cells) {
    if (m.background.starts_with("ansi:") || (!Blank(m.glyph) && m.foreground.starts_with("ansi:")))
      ++count;
  }
  return count;
}

int EntriesSet(const ModelTerminal& t) {
  int count = 0;
  for (const std::string& entry : t.palette) count += entry.empty() ? 0 : 1;
  return count;
}

// The colours the screen shows that are not one of the VGA's 16 (direct or through an entry).
std::set<std::string> NonVgaColours(const ModelTerminal& t) {
  const std::set<std::string> vga = {
      "rgb(0,0,0)",     "rgb(0,0,170)",    "rgb(0,170,0)",    "rgb(0,170,170)",
      "rgb(170,0,0)",   "rgb(170,0,170)",  "rgb(170,85,0)",   "rgb(170,170,170)",
      "rgb(85,85,85)",  "rgb(85,85,255)",  "rgb(85,255,85)",  "rgb(85,255,255)",
      "rgb(255,85,85)", "rgb(255,85,255)", "rgb(255,255,85)", "rgb(255,255,255)"};
  std::set<std::string> others;
  for (const ModelTerminal::ModelCell& m : t.cells) {
    if (!vga.contains(t.Shown(m.background))) others.insert(t.Shown(m.background));
    if (!Blank(m.glyph) && !vga.contains(t.Shown(m.foreground)))
      others.insert(t.Shown(m.foreground));
  }
  return others;
}

// Brings the program to its menu and checks the start: palette mode on a terminal that answered
// (every cell indexed, the entries they show set, every colour the VGA's), direct colour
// otherwise.
void ExpectMenu(Session& s, bool palette_mode) {
  ASSERT_TRUE(s.WaitForText("apply as an artist")) << "no menu";
  s.PumpUntilQuiet(100);
  const ModelTerminal menu = s.Screen();
  EXPECT_EQ(menu.errors, std::vector<std::string>{});
  EXPECT_EQ(menu.palette_queries, std::vector<int>{0});
  EXPECT_EQ(EntriesSet(menu) > 0, palette_mode);
  EXPECT_EQ(CellsInIndexedColour(menu), palette_mode ? 80 * 25 : 0);
  EXPECT_EQ(NonVgaColours(menu), std::set<std::string>{});
  EXPECT_EQ(NonVgaColours(s.Screen(true)), std::set<std::string>{}) << "like st";
}

// Checks the terminal after the end: every entry given back, and the picture left in direct
// colour where the program drew it last.
void ExpectGivenBack(const Session& s, bool picture_in_direct_colour, const std::string& what) {
  const ModelTerminal after = s.Screen();
  EXPECT_EQ(EntriesSet(after), 0) << what << ": palette entries left set";
  EXPECT_EQ(EntriesSet(s.Screen(true)), 0) << what << ": palette entries left set, like st";
  if (picture_in_direct_colour) {
    EXPECT_EQ(CellsInIndexedColour(after), 0) << what << ": cells left in indexed colours";
  }
  EXPECT_EQ(after.errors, std::vector<std::string>{}) << what;
}

// The ways out of palette mode from the menu, each with its status.
struct WayOut {
  std::string name;
  std::string keys;   // typed on the menu
  int signal_number;  // or sent to the program there
  std::vector<std::string> args;
  int status;
  bool drawn_in_direct_colour;  // false where only a signal handler runs
};

void PrintTo(const WayOut& w, std::ostream* out) { *out << w.name; }

class PaletteWayOut : public testing::TestWithParam<WayOut> {};

TEST_P(PaletteWayOut, GivesEveryEntryBack) {
  const WayOut& w = GetParam();
  Session s(true, w.args);
  ExpectMenu(s, true);
  if (!w.keys.empty()) s.Type(w.keys);
  if (w.signal_number != 0) s.Signal(w.signal_number);
  EXPECT_EQ(s.WaitForEnd(), w.status);
  ExpectGivenBack(s, w.drawn_in_direct_colour, w.name);
  if (w.status == 0) {
    EXPECT_TRUE(s.WaitForText("upload")) << "the exit picture is not there";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Terminal, PaletteWayOut,
    testing::Values(WayOut{"Escape", "\x1b", 0, {}, 0, true},
                    WayOut{"CtrlBreak", "\x03", 0, {}, 255, true},
                    WayOut{"SIGTERM", "", SIGTERM, {}, 143, true},
                    WayOut{"SIGHUP", "", SIGHUP, {}, 129, true},
                    WayOut{"SIGINT", "", SIGINT, {}, 130, true},
                    WayOut{"IdleTimeout", "", 0, {"--idle-timeout", "1"}, 124, true},
                    WayOut{"SIGSEGV", "", SIGSEGV, {}, 128 + SIGSEGV, false},
                    WayOut{"SIGABRT", "", SIGABRT, {}, 128 + SIGABRT, false}),
    [](const testing::TestParamInfo<WayOut>& way) { return way.param.name; });

// A save that fails ends the program with a runtime error: the artist form answered, its file's
// name taken by a directory.
TEST(PaletteTerminal, ARuntimeErrorGivesEveryEntryBack) {
  Session s(true);
  ExpectMenu(s, true);
  std::filesystem::create_directory(s.directory() + "/pg-art.app");
  s.Type("\r");
  ASSERT_TRUE(s.WaitForText("handle -"));
  for (const char* answer : {"pixel ghost", "ann lee", "17", "01-02-79", "pg", "555-0101",
                             "555-0102", "3", "12", "ansi, ascii, pixels"})
    s.Type(std::string(answer) + "\r");
  ASSERT_TRUE(s.WaitForText("why do you want to join quindle?"));
  for (const char* answer : {"i draw", "every night", "on a 386", "please"})
    s.Type(std::string(answer) + "\r");
  const int status = s.WaitForEnd();
  EXPECT_GT(status, 0);
  EXPECT_LT(status, 124);
  EXPECT_TRUE(s.WaitForText("Runtime error")) << "no report";
  ExpectGivenBack(s, true, "runtime error");
}

// SIGTSTP, or Ctrl-Z typed (the small shell has job control), gives the palette back before the
// program stops, the picture left drawn in direct colour as on every way out; SIGCONT sets the
// palette again.
class PaletteStop : public testing::TestWithParam<bool> {};

TEST_P(PaletteStop, GivesThePaletteBackAndAContinueSetsItAgain) {
  const bool ctrl_z = GetParam();
  Session s(true);
  ExpectMenu(s, true);
  if (ctrl_z)
    s.Type("\x1a");
  else
    s.Signal(SIGTSTP);
  ASSERT_TRUE(s.WaitUntil(&Session::stopped)) << "the program did not stop";
  s.PumpUntilQuiet(100);
  EXPECT_EQ(EntriesSet(s.Screen()), 0) << "palette entries left set while stopped";
  EXPECT_EQ(CellsInIndexedColour(s.Screen()), 0) << "cells left in indexed colours while stopped";
  s.Signal(SIGCONT);
  ASSERT_TRUE(s.WaitUntil(&Session::continued));
  for (int i = 0; i < 200 && EntriesSet(s.Screen()) == 0; ++i) s.Pump(25);
  s.PumpUntilQuiet(100);
  const ModelTerminal again = s.Screen();
  EXPECT_GT(EntriesSet(again), 0);
  EXPECT_EQ(CellsInIndexedColour(again), 80 * 25);
  EXPECT_EQ(NonVgaColours(again), std::set<std::string>{});
  s.Type("\x1b");
  EXPECT_EQ(s.WaitForEnd(), 0);
  ExpectGivenBack(s, true, "after a stop");
}

INSTANTIATE_TEST_SUITE_P(Terminal, PaletteStop, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& ctrl_z) {
                           return ctrl_z.param ? "CtrlZ" : "SIGTSTP";
                         });

// rxvt-unicode's answer ends with a lone ESC, its device attributes right behind: neither is a
// key, so with nothing typed the program is still on its menu, in palette mode, a second later
// (twenty times the wait that makes a lone ESC the Escape key).
TEST(PaletteTerminal, AnAnswerEndedByALoneEscapeIsNoKey) {
  Session s(true, {}, true);
  ExpectMenu(s, true);
  s.Pump(1000);
  EXPECT_FALSE(s.ended()) << "the program ended by itself";
  EXPECT_NE(s.ScreenText().find("apply as an artist"), std::string::npos);
  s.Type("\x1b");
  EXPECT_EQ(s.WaitForEnd(), 0);
  ExpectGivenBack(s, true, "rxvt-unicode");
}

// A terminal that does not tell the palette entry (tmux 3.3) keeps direct colour: no entry is
// ever set, and none is reset.
TEST(PaletteTerminal, WithoutAnAnswerTheColoursStayDirect) {
  Session s(false);
  ExpectMenu(s, false);
  s.Type("\x1b");
  EXPECT_EQ(s.WaitForEnd(), 0);
  EXPECT_EQ(s.output().find("\x1b]4;0;rgb"), std::string::npos);
  EXPECT_EQ(s.output().find("\x1b]104"), std::string::npos);
  EXPECT_EQ(CellsInIndexedColour(s.Screen()), 0);
}

}  // namespace
