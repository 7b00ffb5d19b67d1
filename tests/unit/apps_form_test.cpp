// The application forms on the in-memory machine. Each field's keys come a second after the
// previous field's, so the machine shows a frame while every field waits; with the timed frames
// of the closing scroll these are the pictures compared here, as the question window's rows
// (columns 25 to 62, text and a colour map) plus the end screen. Every test runs in a temporary
// directory of its own, since each finished form saves its file.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "apps/answers.h"
#include "apps/form.h"
#include "display/console.h"
#include "display/cp437.h"
#include "memory_backend.h"
#include "screen_text.h"
#include "temporary_directory.h"

namespace {

constexpr int kLeft = 25;
constexpr int kRight = 62;
constexpr int kTop = 17;
constexpr int kBottom = 23;
constexpr std::int64_t kFieldGap = 1000;  // ms between the keys of one field and the next

// A file named in UTF-8, as the program names it on every system.
std::filesystem::path Utf8Path(const std::string& name) {
  return std::filesystem::path(std::u8string(name.begin(), name.end()));
}

std::string Read(const std::string& name) {
  std::ifstream in(Utf8Path(name), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The menu screen around the form: letters in white on blue everywhere, the question window
// blank on black, as the selection animation leaves it.
ScreenImage MenuLikeScreen() {
  ScreenImage image{80, 25, 4000, {}};
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      auto i = static_cast<std::size_t>(2 * ((row - 1) * kScreenColumns + column - 1));
      bool window = row >= kTop && row <= kBottom && column >= kLeft && column <= kRight;
      image.cells[i] = window ? ' ' : static_cast<Byte>('A' + i / 2 % 26);
      image.cells[i + 1] = window ? 0x00 : 0x1F;
    }
  return image;
}

// The window's rows 17 to 23 as text, trailing blanks dropped.
std::vector<std::string> Window(const TextMemory& cells) {
  std::vector<std::string> rows;
  for (int row = kTop; row <= kBottom; ++row) {
    std::string text = RowText(cells, row, kLeft, kRight);
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

// The window's colours, a letter a cell: r red on black (04h), R light red on black (0Ch),
// . black (00h), ? anything else.
std::vector<std::string> Colours(const TextMemory& cells) {
  std::vector<std::string> rows;
  for (int row = kTop; row <= kBottom; ++row) {
    std::string map;
    for (int column = kLeft; column <= kRight; ++column) {
      Byte a = AttributeAt(cells, column, row);
      map += a == 0x04 ? 'r' : a == 0x0C ? 'R' : a == 0x00 ? '.' : '?';
    }
    rows.push_back(map);
  }
  return rows;
}

std::string Repeat(char c, int n) { return std::string(static_cast<std::size_t>(n), c); }

// Starts the console on `machine` as the menu and the selection animation leave it (every answer
// empty, the window blank, light red on black), and scripts every field of the form, each ended
// by Enter a second after the one before, then the final key.
void StartForm(MemoryBackend& machine, const std::vector<std::string>& fields,
               int final_key = 'x') {
  for (ShortString& answer : Answers) answer.Clear();
  StartConsole(machine);
  CopyToScreen(MenuLikeScreen());
  SetForeground(12);
  SetBackground(0);
  SetCursor(1, 25);
  std::int64_t at = 0;
  for (const auto& field : fields) {
    at += kFieldGap;
    machine.AddText(field, at);
    machine.AddKeys({13}, at);
  }
  machine.AddKeys({final_key}, at + kFieldGap);
}

class FormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = MakeTemporaryDirectory("quindle-form");
    old_dir = std::filesystem::current_path();
    std::filesystem::current_path(dir);
  }
  void TearDown() override {
    std::filesystem::current_path(old_dir);
    std::filesystem::remove_all(dir);
  }
  // The form's fields and final key on the fixture's machine (StartForm).
  void Type(const std::vector<std::string>& fields, int final_key = 'x') {
    StartForm(backend, fields, final_key);
  }
  MemoryBackend backend;
  std::filesystem::path dir;
  std::filesystem::path old_dir;
};

const std::vector<std::string> kArtistAnswers = {
    "abcdefghijklmnopqrstuvwxyz012",  // handle, the field's full 29
    "jo",
    "19",
    "01/02/77",
    "ab",
    "555-123-4567",
    "555-765-4321",
    "4",
    "10",
    "ansi and ascii, some vga",
    "r1",
    "r2 longer",
    "",
    "r4",
};

const std::vector<std::string> kArtistLines = {
    "handle - abcdefghijklmnopqrstuvwxyz012",
    "real name - jo",
    "age - 19",
    "birthdate - 01/02/77",
    "two letter abbrev. - ab",
    "home phone number - 555-123-4567",
    "data phone number - 555-765-4321",
    "years bbs'ing - 4",
    "years drawing - 10",
    "type of art - ansi and ascii, some vga",
};

// Frames of a whole artist form: one while each of the ten questions waits (0 to 9), the
// closing scroll (10 to 15), one while each reason line waits (16 to 19), the final key (20).
TEST_F(FormTest, WhileQuestion7IsAskedTheWindowHoldsTheSixAnswersBeforeIt) {
  Type(kArtistAnswers);
  RunForm(kArtist);
  ASSERT_EQ(backend.frames.size(), 21u);
  const Frame& frame = backend.frames[6];
  EXPECT_EQ(Window(frame.cells), (std::vector<std::string>{
                                     "handle - abcdefghijklmnopqrstuvwxyz012",
                                     "real name - jo",
                                     "age - 19",
                                     "birthdate - 01/02/77",
                                     "two letter abbrev. - ab",
                                     "home phone number - 555-123-4567",
                                     "data phone number -",
                                 }));
  const std::string red = Repeat('r', 38);
  EXPECT_EQ(Colours(frame.cells),
            (std::vector<std::string>{red, red, red, red, red, red,
                                      Repeat('r', 20) + Repeat('R', 12) + Repeat('r', 6)}));
  EXPECT_EQ(frame.cursor_column, 45);
  EXPECT_EQ(frame.cursor_row, 23);
  // The closing scroll's six frames are the form's only timed waits.
  EXPECT_EQ(backend.Waits(), std::vector<unsigned>(6, 25));
}

TEST_F(FormTest, AShortAnswerUnderALongerOneLeavesNothingOfIt) {
  Type(kArtistAnswers);
  RunForm(kArtist);
  // While question 3 is asked the real-name line has just replaced the 38-character handle line
  // in row 22.
  EXPECT_EQ(Window(backend.frames[2].cells),
            (std::vector<std::string>{"", "", "", "", "handle - abcdefghijklmnopqrstuvwxyz012",
                                      "real name - jo", "age -"}));
  // Above the window's lines the window is as the form found it.
  EXPECT_EQ(Colours(backend.frames[2].cells)[0], Repeat('.', 38));
}

const std::vector<std::string> kDistroAnswers = {
    "the quindle headquarters bb",
    "sysop number one with long nam",  // the sysop field's full 30
    "bo",
    "33",
    "555-0100",
    "555-0199",
    "",
    "",
    "",
    "",
};

const std::vector<std::string> kDistroLines = {
    "bbs name - the quindle headquarters bb",
    "sysop - sysop number one with long nam",
    "sysop's real name - bo",
    "sysop's age - 33",
    "sysop's phone number - 555-0100",
    "bbs number - 555-0199",
};

// After the last question the window holds the last six answered lines above a blank row; they
// scroll off a row a frame, each frame shown for 25 ms, all in red.
TEST_F(FormTest, TheLastSixLinesScrollOffInFiveFramesOf25Ms) {
  struct Case {
    ApplicationKind kind;
    const std::vector<std::string>* answers;
    std::vector<std::string> last_six;
    std::size_t first_frame;  // the frame after the last question (the distro waits once more)
  };
  const Case cases[] = {
      {kArtist, &kArtistAnswers, {kArtistLines.begin() + 4, kArtistLines.end()}, 10},
      {kDistro, &kDistroAnswers, kDistroLines, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    MemoryBackend run;
    StartForm(run, *c.answers);
    RunForm(c.kind);
    for (std::size_t i = 0; i < c.last_six.size(); ++i) {
      SCOPED_TRACE("frame " + std::to_string(i));
      std::vector<std::string> window(c.last_six.begin() + static_cast<std::ptrdiff_t>(i),
                                      c.last_six.end());
      window.resize(7);
      const Frame& frame = run.frames[c.first_frame + i];
      EXPECT_EQ(Window(frame.cells), window);
      EXPECT_EQ(frame.wait_ms, 25u);
      for (const auto& row : Colours(frame.cells)) EXPECT_EQ(row, Repeat('r', 38));
    }
  }
}

// The distro's form shows its last answer for 25 ms before the closing scroll begins.
TEST_F(FormTest, TheDistroFormWaitsOnceMoreBeforeItsFirstRedraw) {
  Type(kDistroAnswers);
  RunForm(kDistro);
  ASSERT_EQ(backend.frames.size(), 18u);
  const auto& l = kDistroLines;
  // Right after Enter on the last field, before anything moves.
  const Frame& before = backend.frames[6];
  EXPECT_EQ(Window(before.cells),
            (std::vector<std::string>{"", l[0], l[1], l[2], l[3], l[4], "bbs number - 555-0199"}));
  EXPECT_EQ(Colours(before.cells)[6], Repeat('r', 13) + Repeat('R', 12) + Repeat('r', 13));
  EXPECT_EQ(before.wait_ms, 25u);
  EXPECT_EQ(backend.Waits(), std::vector<unsigned>(7, 25));
  EXPECT_NE(Read("distro.app").find(" .......... 555-0199\r\n"), std::string::npos);
}

TEST_F(FormTest, TheEndScreenShowsTheReasonsAndTheSavedName) {
  Type(kArtistAnswers, Ext(72));
  RunForm(kArtist);
  const TextMemory& cells = ScreenCells();
  EXPECT_EQ(Window(cells),
            (std::vector<std::string>{"why do you want to join quindle?", "", "-r1", "-r2 longer",
                                      "-", "-r4", "     app saved as ab-art.app"}));
  const std::string red = Repeat('r', 38);
  EXPECT_EQ(Colours(cells),
            (std::vector<std::string>{
                red, red, Repeat('r', 3) + Repeat('R', 35), Repeat('r', 10) + Repeat('R', 28),
                Repeat('r', 1) + Repeat('R', 37), Repeat('r', 3) + Repeat('R', 35), red}));
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 24);
  EXPECT_EQ(TextAttribute(), 0x04);
  // Outside the window the menu screen is as it was.
  const ScreenImage menu = MenuLikeScreen();
  for (int row = 1; row <= kScreenRows; ++row)
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (row >= kTop && row <= kBottom && column >= kLeft && column <= kRight) continue;
      auto i = static_cast<std::size_t>(2 * ((row - 1) * kScreenColumns + column - 1));
      ASSERT_EQ(CharacterAt(cells, column, row), menu.cells[i]) << column << "," << row;
      ASSERT_EQ(AttributeAt(cells, column, row), menu.cells[i + 1]) << column << "," << row;
    }
  // The heading, written with its six trailing spaces, covers the last question's line.
  EXPECT_EQ(backend.frames[16].cells[(kTop - 1) * 80 + kRight - 1].character, ' ');
  // The final key was read once; an extended one leaves its scan code for the menu.
  std::size_t line_end = 0;
  for (std::size_t i = 0; i < backend.ops.size(); ++i)
    if (backend.ops[i].op == ConsoleOp::kWriteChar && backend.ops[i].a == 10) line_end = i;
  ASSERT_EQ(backend.ops.size(), line_end + 2);
  EXPECT_EQ(backend.ops.back().op, ConsoleOp::kReadKey);
  EXPECT_EQ(backend.ops.back().a, 0);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 72);
}

// While each field waits, its prompt (or the "-" before a reason field) is red and the field light
// red, from the first question on: the form starts from the light red that the selection leaves.
// The rest of row 23 is as the form found it for the first question, cleared in red after.
TEST_F(FormTest, EveryFieldWaitsLightRedBehindItsRedPromptOrMarker) {
  struct Prompt {
    std::string text;
    int width;
  };
  const std::vector<Prompt> artist = {
      {"handle - ", 29},
      {"real name - ", 26},
      {"age - ", 2},
      {"birthdate - ", 8},
      {"two letter abbrev. - ", 2},
      {"home phone number - ", 12},
      {"data phone number - ", 12},
      {"years bbs'ing - ", 3},
      {"years drawing - ", 3},
      {"type of art - ", 24},
  };
  std::vector<Prompt> coder = artist;
  coder[8] = {"years coding - ", 3};
  coder[9] = {"languages - ", 26};
  const std::vector<Prompt> distro = {
      {"bbs name - ", 27},
      {"sysop - ", 30},
      {"sysop's real name - ", 18},
      {"sysop's age - ", 2},
      {"sysop's phone number - ", 12},
      {"bbs number - ", 12},
  };
  struct Case {
    ApplicationKind kind;
    const std::vector<Prompt>* prompts;
    std::size_t first_reason_frame;  // after the questions, the distro's extra wait and the scroll
  };
  const Case cases[] = {{kArtist, &artist, 16}, {kCoder, &coder, 16}, {kDistro, &distro, 13}};
  const std::string reasons[4] = {"one", "", "three", "4"};
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    std::vector<std::string> fields(c.prompts->size());
    fields.insert(fields.end(), std::begin(reasons), std::end(reasons));
    MemoryBackend run;
    StartForm(run, fields);
    RunForm(c.kind);
    for (std::size_t q = 0; q < c.prompts->size(); ++q) {
      SCOPED_TRACE("question " + std::to_string(q + 1));
      const Prompt& p = (*c.prompts)[q];
      const int prompt = static_cast<int>(p.text.size());
      const Frame& frame = run.frames[q];
      EXPECT_EQ(Window(frame.cells)[6], p.text.substr(0, p.text.size() - 1));
      EXPECT_EQ(Colours(frame.cells)[6], Repeat('r', prompt) + Repeat('R', p.width) +
                                             Repeat(q == 0 ? '.' : 'r', 38 - prompt - p.width));
      EXPECT_EQ(frame.cursor_column, 25 + prompt);
    }
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE("reason line " + std::to_string(i + 1));
      const Frame& frame = run.frames[c.first_reason_frame + static_cast<std::size_t>(i)];
      std::vector<std::string> window = {"why do you want to join quindle?", ""};
      std::vector<std::string> colours = {Repeat('r', 38), Repeat('r', 38)};
      for (int done = 0; done < i; ++done) {
        const int shown = 1 + static_cast<int>(reasons[done].size());
        window.push_back("-" + reasons[done]);
        colours.push_back(Repeat('r', shown) + Repeat('R', 38 - shown));
      }
      window.push_back("-");
      colours.push_back(Repeat('R', 38));
      window.resize(7);
      colours.resize(7, Repeat('r', 38));
      EXPECT_EQ(Window(frame.cells), window);
      EXPECT_EQ(Colours(frame.cells), colours);
      EXPECT_EQ(frame.cursor_column, 26);
      EXPECT_EQ(frame.cursor_row, 19 + i);
    }
  }
}

// A probe typed into every field: what each keeps shows the field's class and width. Fields are
// ended by every key that ends a field, in turn; each moves on to the next field.
TEST_F(FormTest, EachFieldKeepsWhatItsClassAndWidthLetThrough) {
  const std::string probe = [] {
    std::string p;
    for (int i = 0; i < 10; ++i) p += "a1-\x82";  // a letter, a digit, punctuation, é
    return p;
  }();
  auto first = [&](std::size_t n) { return Utf8(probe.substr(0, n)); };
  struct Case {
    ApplicationKind kind;
    std::vector<std::string> answers;     // slots 0 to 13, as typed into the fields
    std::vector<std::string> last_lines;  // the window right after the last question
  };
  const Case cases[] = {
      {kArtist,
       {first(29), first(26), "11", "1-1-1-1-", "a1", "1-1-1-1-1-1-", "1-1-1-1-1-1-", "111", "111",
        first(24), first(37), first(37), first(37), first(37)},
       {"two letter abbrev. - a1", "home phone number - 1-1-1-1-1-1-",
        "data phone number - 1-1-1-1-1-1-", "years bbs'ing - 111", "years drawing - 111",
        "type of art - " + first(24), ""}},
      {kCoder,
       {first(29), first(26), "11", "1-1-1-1-", "a1", "1-1-1-1-1-1-", "1-1-1-1-1-1-", "111", "111",
        first(26), first(37), first(37), first(37), first(37)},
       {"two letter abbrev. - a1", "home phone number - 1-1-1-1-1-1-",
        "data phone number - 1-1-1-1-1-1-", "years bbs'ing - 111", "years coding - 111",
        "languages - " + first(26), ""}},
      {kDistro,
       {first(27), first(30), first(18), "11", "1-1-1-1-1-1-", "1-1-1-1-1-1-", "", "", "", "",
        first(37), first(37), first(37), first(37)},
       {"bbs name - " + first(27), "sysop - " + first(30), "sysop's real name - " + first(18),
        "sysop's age - 11", "sysop's phone number - 1-1-1-1-1-1-", "bbs number - 1-1-1-1-1-1-",
        ""}},
  };
  const int ends[] = {13, 9, 15, Ext(15)};
  for (const auto& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(c.kind));
    for (ShortString& answer : Answers) answer.Clear();
    MemoryBackend run;
    StartConsole(run);
    CopyToScreen(MenuLikeScreen());
    const std::size_t fields = c.kind == kDistro ? 10 : 14;
    std::int64_t at = 0;
    for (std::size_t f = 0; f < fields; ++f) {
      at += kFieldGap;
      run.AddText(probe, at);
      run.AddKeys({ends[f % 4]}, at);
    }
    run.AddKeys({'x'}, at + kFieldGap);
    RunForm(c.kind);
    for (std::size_t slot = 0; slot < 14; ++slot)
      EXPECT_EQ(Utf8(Answers[slot].view()), c.answers[slot]) << "slot " << slot;
    for (std::size_t slot = 14; slot < Answers.size(); ++slot) EXPECT_TRUE(Answers[slot].empty());
    const std::size_t questions = fields - 4;
    EXPECT_EQ(Window(run.frames[questions + (c.kind == kDistro ? 1 : 0)].cells), c.last_lines);
  }
}

TEST_F(FormTest, TheMessageShowsTheNameTheFileReallyHas) {
  struct Case {
    ApplicationKind kind;
    std::string abbreviation;  // as typed, CP437
    std::string message;       // row 23 of the window
    std::string file;          // UTF-8, in the current directory
    std::size_t bytes;
    std::string last_line;  // the last question's line, when every answer is empty
  };
  const Case cases[] = {
      {kArtist, "", "     app saved as -art.app", "-art.app", 351, "type of art -"},
      {kCoder, "", "     app saved as -coder.app", "-coder.app", 349, "languages -"},
      {kDistro, "", "     app saved as distro.app", "distro.app", 283, "bbs number -"},
      {kArtist, "a/", "     app saved as a_-art.app", "a_-art.app", 353, ""},
      {kCoder, "/\x82", "     app saved as _é-coder.app", "_é-coder.app", 351, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> fields(c.kind == kDistro ? 10 : 14);
    if (c.kind != kDistro) fields[4] = c.abbreviation;
    MemoryBackend run;
    StartForm(run, fields);
    RunForm(c.kind);
    const auto window = Window(ScreenCells());
    EXPECT_EQ(window[6], c.message);
    if (c.abbreviation.empty()) {
      // Every answered line was its prompt alone, every reason line "-" alone.
      EXPECT_EQ(window[2], "-");
      const std::size_t after_last = fields.size() - 4 + (c.kind == kDistro ? 1 : 0);
      EXPECT_EQ(Window(run.frames[after_last].cells)[5], c.last_line);
    }
    EXPECT_EQ(Read(c.file).size(), c.bytes);
    std::filesystem::remove(Utf8Path(c.file));
    EXPECT_TRUE(std::filesystem::is_empty("."));
  }
}

TEST_F(FormTest, AFailedSaveEndsBeforeTheMessageWithTheApplicationsText) {
  std::filesystem::create_directory("fd-art.app");
  std::vector<std::string> fields(14);
  fields[4] = "fd";
  fields[10] = "let me in";
  Type(fields);
  try {
    RunForm(kArtist);
    FAIL() << "the form returned";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, EISDIR);
    EXPECT_EQ(end.report, "Runtime error " + std::to_string(EISDIR) + " at WriteApplicationFile.");
    EXPECT_NE(end.appendix.find("\xB3 2-letter abbr .... fd\r\n"), std::string::npos);
    EXPECT_NE(end.appendix.find("\xB3 -let me in\r\n"), std::string::npos);
    EXPECT_EQ(end.appendix.size(), 351u + 2 + 9);
  }
  EXPECT_EQ(Window(ScreenCells())[6], "");
}

}  // namespace
