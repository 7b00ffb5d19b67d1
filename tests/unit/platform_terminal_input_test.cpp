// The terminal backend's input handling on a scripted terminal with a virtual clock: bytes go
// through the decoder whichever state the backend is in; a lone ESC becomes Escape after its
// wait; behind the notice for a small terminal the keys typed are kept and Ctrl-C (as a byte or
// in the kitty protocol's form) ends the wait at once; the idle time, a hang-up and a failed write
// end the session with their statuses; the answer to the palette query starts palette mode; each
// terminal's answers, as the model terminal gives them, choose its colours; a resize to the same
// size draws the whole screen again, palette entries too.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

#include "model_terminal.h"
#include "platform/posix/terminal_io.h"
#include "platform/posix/terminal_modes.h"
#include "platform/terminal_backend.h"
#include "platform_decoder_support.h"

namespace {

using namespace std::string_literals;

// The scripted terminal: what it sends and when, its size, whether it takes writes.
struct Script {
  struct Event {
    std::int64_t at;
    std::string bytes;  // sent at `at`; empty for a hang-up
    int columns = 0;    // the size from `at` on, when not 0
    int rows = 0;
  };
  std::vector<Event> events;
  std::size_t next = 0;
  std::int64_t now = 0;
  int columns = 80;
  int rows = 25;
  bool writable = true;
  bool stalled = false;  // the terminal's reader has stopped: writes wait
  bool hung_up = false;
  bool resized = false;  // the size changed since the last wait: a wake-up, as SIGWINCH brings
  std::string pending;   // sent, not read yet
  std::string output;

  // Takes what is due by now.
  void Deliver() {
    while (next < events.size() && events[next].at <= now) {
      const Event& e = events[next++];
      if (e.columns != 0) {
        columns = e.columns;
        rows = e.rows;
        resized = true;
      } else if (e.bytes.empty()) {
        hung_up = true;
      } else {
        pending += e.bytes;
      }
    }
  }
};

Script script;

TerminalIo::Ready ScriptWait(int timeout_ms) {
  script.Deliver();
  const std::int64_t until = script.now + timeout_ms;
  if (script.pending.empty() && !script.hung_up && !script.resized) {
    // Nothing there: the clock goes on to the next event or the end of the wait.
    if (script.next < script.events.size() && script.events[script.next].at <= until)
      script.now = std::max(script.now, script.events[script.next].at);
    else
      script.now = until;
    script.Deliver();
  }
  TerminalIo::Ready ready;
  ready.input = !script.pending.empty() || script.hung_up;
  ready.wake = script.resized;
  script.resized = false;
  return ready;
}

long ScriptRead(Byte* buffer, std::size_t size) {
  if (script.pending.empty()) return 0;  // hung up
  const std::size_t n = std::min(size, script.pending.size());
  script.pending.copy(reinterpret_cast<char*>(buffer), n);
  script.pending.erase(0, n);
  return static_cast<long>(n);
}

// A terminal that takes no writes any more fails them at once; one whose reader has stopped
// takes nothing until the deadline, when the write gives up.
bool ScriptWrite(std::string_view bytes, std::int64_t deadline_ms) {
  if (!script.writable) return false;
  if (script.stalled) {
    if (deadline_ms == ConsoleBackend::kForever) ADD_FAILURE() << "a write waits for ever";
    script.now = std::max(script.now, deadline_ms);
    return false;
  }
  script.output += bytes;
  return true;
}

bool ScriptSize(int& columns, int& rows) {
  columns = script.columns;
  rows = script.rows;
  return true;
}

std::int64_t ScriptNow() { return script.now; }

constexpr TerminalIo kScriptIo = {ScriptWait, ScriptRead, ScriptWrite, ScriptSize, ScriptNow};

ScreenView Screen() {
  static TextMemory cells{};
  static Palette palette = VgaTextModePalette();
  return ScreenView{cells, 1, 1, palette};
}

class TerminalInputTest : public ::testing::Test {
 protected:
  ConsoleBackend& Start(std::vector<Script::Event> events, int columns = 80, int rows = 25,
                        long idle_seconds = 0, bool cp437 = false) {
    script = Script{};
    script.events = std::move(events);
    script.columns = columns;
    script.rows = rows;
    return StartTerminalBackend(kScriptIo, idle_seconds, cp437);
  }
  KeyQueue keys;
};

TEST_F(TerminalInputTest, BytesBecomeKeysAndALoneEscapeWaitsForMore) {
  ConsoleBackend& backend = Start({{100, "ab\x1b[A"}, {500, "\x1b"}});
  backend.Input(keys, ConsoleBackend::kForever);
  EXPECT_EQ(script.now, 100);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({'a', 'b', Ext(72)}));
  backend.Input(keys, ConsoleBackend::kForever);
  EXPECT_EQ(script.now, 500 + kEscapeWaitMs);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({27}));
  // A deadline with nothing before it: back at the deadline with no keys.
  backend.Input(keys, 800);
  EXPECT_EQ(script.now, 800);
  EXPECT_TRUE(keys.empty());
}

TEST_F(TerminalInputTest, BehindTheNoticeKeysAreKeptAndCtrlCEndsTheWaitInEitherForm) {
  for (const std::string ctrl_c : {"\x03", "\x1b[99;5u"}) {
    ConsoleBackend& backend = Start({{100, "\x1b[B"}, {200, ctrl_c}}, 60, 20);
    EXPECT_NE(script.output.find("60×20 now; quindle-apply needs at least 80×25"),
              std::string::npos);
    keys = KeyQueue{};
    backend.Present(Screen(), keys);  // waits behind the notice
    EXPECT_EQ(script.now, 200) << ShowBytes(ctrl_c);
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({Ext(80), kBreak})) << ShowBytes(ctrl_c);
  }
}

TEST_F(TerminalInputTest, TheNoticesWaitEndsOnceTheTerminalIsLargeEnough) {
  // The size is read again a little after a resize's wake-up, as resizes come in bursts.
  ConsoleBackend& backend = Start({{100, "x"}, {300, "", 80, 25}, {301, "y"}}, 80, 24);
  backend.Present(Screen(), keys);
  EXPECT_EQ(script.now, 450);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({'x', 'y'}));
  EXPECT_EQ(script.output.find("now; quindle-apply needs", script.output.rfind("\x1b[2J")),
            std::string::npos)
      << "the notice is still shown";
}

TEST_F(TerminalInputTest, TheSessionEndsWithItsStatus) {
  struct Case {
    const char* what;
    std::vector<Script::Event> events;
    long idle_seconds;
    int status;
    std::int64_t at;
  } cases[] = {
      {"no key for the idle time", {{1000, "k"}}, 2, kIdleTimeoutStatus, 3000},
      {"a hang-up", {{400, ""}}, 0, 129, 400},
      {"keys, then a hang-up", {{400, "z"}, {400, ""}}, 0, 129, 400},
  };
  for (const auto& c : cases) {
    ConsoleBackend& backend = Start(c.events, 80, 25, c.idle_seconds);
    keys = KeyQueue{};
    for (int i = 0; i < 5 && keys.end_status == 0; ++i)
      backend.Input(keys, ConsoleBackend::kForever);
    EXPECT_EQ(keys.end_status, c.status) << c.what;
    EXPECT_EQ(script.now, c.at) << c.what;
  }
  // A terminal that takes no more writes: the present ends the session as a hang-up.
  ConsoleBackend& backend = Start({});
  script.writable = false;
  keys = KeyQueue{};
  backend.Present(Screen(), keys);
  EXPECT_EQ(keys.end_status, 129);
}

// The answers of real terminals to the start-up queries, as they come (rxvt-unicode's lone ESC
// among them, and split across reads): none is a key, so with nothing typed the program waits on
// its menu; and the answers do what they say.
TEST_F(TerminalInputTest, NoAnswerBecomesAKey) {
  setenv("TERM", "xterm-256color", 1);
  for (const char* name : {"COLORTERM", "TMUX", "STY", "TERM_PROGRAM"}) unsetenv(name);
  struct Case {
    const char* terminal;
    std::vector<Script::Event> answers;
    bool palette_mode;
    bool keyboard_protocol;
  } cases[] = {
      {"xterm",
       {{5, "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b]4;0;rgb:0000/0000/0000\a"},
        {6, "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"}},
       true,
       false},
      {"rxvt-unicode, asked with BEL",
       {{5, "\x1b]4;0;rgb:0000/0000/0000\a\x1b[?1;2c"}},
       true,
       false},
      {"rxvt-unicode, asked with ST",
       {{5, "\x1b]4;0;rgb:0000/0000/0000\x1b"}, {9, "\x1b[?1;2c"}},
       true,
       false},
      {"st", {{5, "\x1b]4;0;rgb:0000/0000/0000\a\x1b[?6c"}}, true, false},
      {"kitty",
       {{5, "\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?0u\x1b]4;0;rgb:0000/0000/0000\x1b"},
        {7, "\\\x1b[?62;c"}},
       true,
       true},
      {"VTE", {{5, "\x1bP0$r\x1b\\\x1b]4;0;rgb:0000/0000/0000\a\x1b[?65;1;9c"}}, true, false},
      {"tmux 3.3a", {{5, "\x1b[?1;2c"}}, false, false},
  };
  for (const auto& c : cases) {
    ConsoleBackend& backend = Start(c.answers);
    keys = KeyQueue{};
    backend.Input(keys, 3000);
    EXPECT_EQ(script.now, 3000) << c.terminal;
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), "{}") << c.terminal;
    EXPECT_EQ(keys.end_status, 0) << c.terminal;
    EXPECT_EQ(script.output.find("\x1b[>1u") != std::string::npos, c.keyboard_protocol)
        << c.terminal;
    TextMemory cells;
    cells.fill(Cell{'x', 0x1E});
    const Palette palette = VgaTextModePalette();
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    EXPECT_EQ(script.output.find(";rgb:") != std::string::npos, c.palette_mode) << c.terminal;
  }
}

// A terminal whose reader stops taking output holds a write only until the idle time is over,
// counted from the last key: then the session ends as a hang-up.
TEST_F(TerminalInputTest, ATerminalThatTakesNoOutputEndsTheSessionByTheIdleTime) {
  ConsoleBackend& backend = Start({{1000, "k"}}, 80, 25, 2);
  backend.Input(keys, ConsoleBackend::kForever);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({'k'}));
  script.stalled = true;
  TextMemory cells;
  cells.fill(Cell{'x', 0x1E});
  backend.Present(ScreenView{cells, 1, 1, VgaTextModePalette()}, keys);
  EXPECT_EQ(keys.end_status, 129);
  EXPECT_EQ(script.now, 3000);
  // Nothing more is written, and no wait follows.
  keys = KeyQueue{};
  backend.Present(Screen(), keys);
  backend.Input(keys, ConsoleBackend::kForever);
  EXPECT_EQ(keys.end_status, 129);
  EXPECT_EQ(script.now, 3000);
}

// Palette mode starts with the terminal's answer to the palette query, asked for before the
// device attributes, and not without one. Nothing waits for it: the frame before the answer is
// in direct colour (256 colours: nothing has shown 24-bit colour yet); the one after sets the
// entries its screen shows and draws every cell again in indexed colours.
TEST_F(TerminalInputTest, PaletteModeStartsWithTheTerminalsAnswer) {
  setenv("TERM", "xterm-256color", 1);
  for (const char* name : {"COLORTERM", "TMUX", "STY", "TERM_PROGRAM"}) unsetenv(name);
  struct Case {
    const char* what;
    std::string replies;
    std::string after_them;
  } cases[] = {
      {"xterm", "\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       "\x1b]4;4;rgb:00/00/aa\x1b\\\x1b]4;11;rgb:ff/ff/55\x1b\\"s + '\0' + "\x1b[H\x1b[93;44mxxx"},
      {"tmux 3.3", "\x1b[?1;2c", ""},
  };
  for (const auto& c : cases) {
    ConsoleBackend& backend = Start({{5, c.replies}});
    const std::size_t query = script.output.find("\x1b]4;0;?\a");
    EXPECT_NE(query, std::string::npos) << c.what;
    EXPECT_LT(query, script.output.find("\x1b[c")) << c.what;
    TextMemory cells;
    cells.fill(Cell{'x', 0x1E});  // yellow on blue
    const Palette palette = VgaTextModePalette();
    keys = KeyQueue{};
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    EXPECT_NE(script.output.find("\x1b[38;5;227;48;5;19mxxx"), std::string::npos) << c.what;
    backend.Input(keys, 10);
    const std::size_t before = script.output.size();
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    EXPECT_EQ(ShowBytes(script.output.substr(before, c.after_them.size() + 8)),
              ShowBytes(c.after_them.empty() ? "" : "\x1b[?2026h" + c.after_them))
        << c.what;
  }
}

// A terminal of code page 437 is sent none of the queries and modes, only the line feeds that
// scroll the earlier output away and the picture in CP437 bytes; its keys are CP437 bytes, and
// Enter in telnet's forms is one Enter.
TEST_F(TerminalInputTest, ACp437TerminalGetsNoQueriesAndSendsCp437) {
  ConsoleBackend& backend = Start({{100, "\x82\r\0a\r\n\x1b[A"s}}, 80, 25, 0, true);
  TextMemory cells{};
  cells[0] = Cell{0xB0, 0x07};
  backend.Present(ScreenView{cells, 2, 1, VgaTextModePalette()}, keys);
  EXPECT_EQ(script.output.find('\x1b' + "]"s), std::string::npos);
  EXPECT_EQ(script.output.find("\x1b[?"), std::string::npos);
  EXPECT_EQ(script.output.find("\x1b[c"), std::string::npos);
  EXPECT_EQ(script.output.find("\x1bP"), std::string::npos);
  EXPECT_NE(script.output.find("\xb0"), std::string::npos);
  EXPECT_EQ(script.output.find("\xe2\x96\x91"), std::string::npos);  // ░ in UTF-8
  backend.Input(keys, ConsoleBackend::kForever);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({0x82, '\r', 'a', '\r', Ext(72)}));
}

// What each terminal gets, its environment and its answers those the model terminal gives:
// 24-bit colour only on evidence (COLORTERM, tmux, the colour query's answer, a name known to
// draw it), 256 colours without, from the first frame on; palette mode, where the palette query
// is answered, in the VGA's exact colours.
TEST_F(TerminalInputTest, EachTerminalGetsTheColoursItsAnswersShow) {
  struct Case {
    const char* terminal;
    const char* term;
    const char* colorterm;
    bool in_tmux;
    ModelTerminal::Answers answers;
    const char* first;  // the first frame's colours: "rgb", "256"
    // What the cells show after the answers: "rgb", "256", or "palette" and the depth that the
    // picture left on the way out is drawn at ("palette rgb", "palette 256").
    const char* shown;
  } cases[] = {
      {"xterm 379",
       "xterm",
       "",
       false,
       {"\x1bP1$r0;38:2::1:2:3m\x1b\\", "", true, "\x1bP>|XTerm(379)\x1b\\", "\x1b[>41;379;0c",
        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
       "256",
       "palette rgb"},
      {"xterm 379 without direct colour",
       "xterm",
       "",
       false,
       {"\x1bP1$r0;38:5:16m\x1b\\", "", false, "\x1bP>|XTerm(379)\x1b\\", "\x1b[>41;379;0c",
        "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c"},
       "256",
       "256"},
      {"Debian's shellinabox, which answers nothing", "xterm", "", false, {}, "256", "256"},
      {"st 0.9",
       "st-256color",
       "",
       false,
       {"", "", true, "", "", "\x1b[?6c"},
       "256",
       "palette 256"},
      {"a terminal like st without the palette",
       "st-256color",
       "",
       false,
       {"", "", false, "", "", "\x1b[?6c"},
       "256",
       "256"},
      {"tmux 3.3a over SSH",
       "tmux-256color",
       "",
       false,
       {"", "", false, "\x1bP>|tmux 3.3a\x1b\\", "\x1b[>84;0;0c", "\x1b[?1;2c"},
       "rgb",
       "rgb"},
      {"a terminal that says it is tmux",
       "xterm-256color",
       "",
       false,
       {"", "", false, "\x1bP>|tmux 3.3a\x1b\\", "\x1b[>84;0;0c", "\x1b[?1;2c"},
       "256",
       "rgb"},
      {"inside tmux",
       "tmux-256color",
       "",
       true,
       {"", "", false, "", "", "\x1b[?1;2c"},
       "rgb",
       "rgb"},
      {"VTE over SSH",
       "xterm-256color",
       "",
       false,
       {"\x1bP0$r\x1b\\", "", false, "", "\x1b[>65;6003;1c", "\x1b[?65;1;9c"},
       "256",
       "rgb"},
      {"kitty over SSH",
       "xterm-kitty",
       "",
       false,
       {"", "\x1b[?0u", false, "\x1bP>|kitty(0.26.5)\x1b\\", "", "\x1b[?62;c"},
       "256",
       "rgb"},
      {"a terminal that sets COLORTERM", "xterm-256color", "truecolor", false, {}, "rgb", "rgb"},
      {"Terminal.app",
       "xterm-256color",
       "",
       false,
       {"", "", false, "", "\x1b[>1;95;0c", "\x1b[?1;2c"},
       "256",
       "256"},
  };
  for (const Case& c : cases) {
    setenv("TERM", c.term, 1);
    for (const char* name : {"COLORTERM", "TMUX", "STY", "TERM_PROGRAM"}) unsetenv(name);
    if (*c.colorterm) setenv("COLORTERM", c.colorterm, 1);
    if (c.in_tmux) setenv("TMUX", "/tmp/tmux-0/default,1,0", 1);
    ConsoleBackend& backend = Start({});
    ModelTerminal model(80, false);
    model.answers = c.answers;
    model.Play(script.output);
    if (!model.replies.empty()) script.events.push_back({5, model.replies});
    // The menu's colours: light red on red, grey on black.
    TextMemory cells;
    cells.fill(Cell{'x', 0x07});
    for (int column = 1; column <= 40; ++column)
      cells[static_cast<std::size_t>(column - 1)] = Cell{'y', 0x4C};
    const Palette palette = VgaTextModePalette();
    keys = KeyQueue{};
    const std::size_t before = script.output.size();
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    const std::string first = script.output.substr(before);
    EXPECT_NE(
        first.find(std::string("\x1b[") + (c.first == std::string("rgb") ? "38;2;" : "38;5;")),
        std::string::npos)
        << c.terminal << ": " << ShowBytes(first.substr(0, 40));
    backend.Input(keys, 100);
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    ModelTerminal shown(80, false);
    shown.Play(script.output);
    EXPECT_EQ(shown.errors, std::vector<std::string>{}) << c.terminal;
    const ModelTerminal::ModelCell& item = shown.At(1, 1);
    const ModelTerminal::ModelCell& grey = shown.At(41, 1);
    const std::string colours = item.foreground + " " + item.background + " " + grey.foreground;
    const std::string_view mode = c.shown;
    const std::string expected = mode == "rgb"   ? "rgb(255,85,85) rgb(170,0,0) rgb(170,170,170)"
                                 : mode == "256" ? "256:203 256:124 256:248"
                                                 : "ansi:9 ansi:1 ansi:7";
    EXPECT_EQ(colours, expected) << c.terminal;
    if (mode.starts_with("palette")) {
      EXPECT_EQ(shown.Shown(item.foreground) + " " + shown.Shown(item.background),
                "rgb(255,85,85) rgb(170,0,0)")
          << c.terminal;
    }
    // Where nothing showed 24-bit colour, none was ever drawn: only the colour query's own.
    if (mode.ends_with("256")) {
      std::string output = script.output;
      const std::size_t query = output.find("\x1b[38;2;1;2;3m");
      if (query != std::string::npos) output.erase(query, 15);
      EXPECT_EQ(output.find("8;2;"), std::string::npos) << c.terminal;
    }
  }
}

// A terminal that has lost what it showed (a browser come back to its session) is sent a resize
// to the size it had: the window is cleared and every cell drawn again, the palette entries it
// shows set again first. A resize to another size draws everything too, as before.
TEST_F(TerminalInputTest, AResizeToTheSameSizeDrawsEverythingAgainPaletteEntriesToo) {
  setenv("TERM", "xterm-256color", 1);
  for (const char* name : {"COLORTERM", "TMUX", "STY", "TERM_PROGRAM"}) unsetenv(name);
  const std::string replies =
      "\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
  for (const int columns : {80, 100}) {
    ConsoleBackend& backend = Start({{5, replies}, {50, "", columns, 25}});
    TextMemory cells;
    cells.fill(Cell{'x', 0x1E});  // yellow on blue
    const Palette palette = VgaTextModePalette();
    keys = KeyQueue{};
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    backend.Input(keys, 10);
    backend.Present(ScreenView{cells, 1, 1, palette}, keys);
    const std::size_t before = script.output.size();
    InstallSignalHandlers();  // the program's own, so that SIGWINCH is noted for the wait
    raise(SIGWINCH);
    backend.Input(keys, 100);
    const std::string after = script.output.substr(before);
    const std::size_t clear = after.find("\x1b[H\x1b[2J");
    EXPECT_NE(clear, std::string::npos) << columns << ": " << ShowBytes(after);
    const std::size_t entries =
        after.find("\x1b]4;4;rgb:00/00/aa\x1b\\\x1b]4;11;rgb:ff/ff/55\x1b\\");
    EXPECT_NE(entries, std::string::npos) << columns << ": " << ShowBytes(after);
    EXPECT_LT(clear, entries) << columns;
    EXPECT_EQ(std::count(after.begin(), after.end(), 'x'), kScreenCells) << columns;
  }
}

}  // namespace
