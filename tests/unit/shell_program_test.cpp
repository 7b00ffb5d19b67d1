// The program from start-up to exit on the in-memory machine: the order of the start-up steps,
// the menu's key table (extended keys in two passes), a key typed during the title's fade-in, an
// application run from the menu and back, and the exit sequence that leaves the exit picture on
// the screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "apps/answers.h"
#include "display/console.h"
#include "display/palette_fade.h"
#include "memory_backend.h"
#include "screen_text.h"
#include "shell/main_menu.h"
#include "shell/pictures.h"
#include "shell/program.h"
#include "temporary_directory.h"

namespace {

// What a screen shows: a blank's foreground colour cannot be seen, so it is left out.
TextMemory Visible(TextMemory cells) {
  for (Cell& c : cells)
    if (c.character == ' ') c.attribute &= 0xF0;
  return cells;
}

// The highlighted item on a screen: the item row whose first cell has a red background.
int Highlighted(const TextMemory& cells) {
  int found = 0;
  for (int row = 17; row <= 19; ++row)
    if (AttributeAt(cells, 31, row) == 0x4C) found = found ? -1 : row - 16;
  return found;
}

class ProgramTest : public ::testing::Test {
 protected:
  // Runs the program to its end; returns the exit code.
  int Run() {
    try {
      RunProgram(backend);
    } catch (const ProgramEnded& end) {
      return end.code;
    }
    return -1;
  }
  // The time at which the menu first waits for a key with no key typed ahead.
  static constexpr std::int64_t kMenuUp = 63 * 2 + 63 * 2 + 300;
  MemoryBackend backend;
};

TEST_F(ProgramTest, StartsWithFadesAroundTheTitleAndEndsOnTheExitPicture) {
  backend.AddKeys({27}, kMenuUp + 1000);
  EXPECT_EQ(Run(), 0);

  std::vector<unsigned> expected(63 + 63, 2);
  expected.push_back(300);
  expected.insert(expected.end(), 63 + 63, 2);
  EXPECT_EQ(backend.Waits(), expected);

  // The palette is read before anything else; the pictures come in the order title, menu, exit.
  ASSERT_FALSE(backend.ops.empty());
  EXPECT_EQ(backend.ops.front().op, ConsoleOp::kReadPalette);
  auto copies = backend.OpsOf(ConsoleOp::kCopyToScreen);
  ASSERT_EQ(copies.size(), 3u);
  EXPECT_EQ(copies[0].frames_before, 63u);       // the title goes up while the screen is black
  EXPECT_EQ(copies[1].frames_before, 63u + 64);  // the menu after the 300 ms pause
  EXPECT_EQ(copies[2].frames_before, 63u + 64 + 1 + 63);

  const auto& frames = backend.frames;
  EXPECT_EQ(frames[63].palette[3 * 63], 1);                  // the fade-in's first step
  EXPECT_EQ(frames[63 + 62].palette, VgaTextModePalette());  // the pause, at full colour
  EXPECT_EQ(frames[63 + 63].cells, Cells(TitleScreen));
  EXPECT_EQ(frames[63 + 64].cells, Cells(MenuScreen));  // DrawMenu(1) changes nothing
  EXPECT_EQ(frames[63 + 64].wait_ms, 0u);

  const Frame& last = frames.back();
  EXPECT_EQ(last.cells, Cells(ExitScreen));
  EXPECT_EQ(last.cursor_column, 1);
  EXPECT_EQ(last.cursor_row, 22);
  EXPECT_EQ(last.palette, VgaTextModePalette());
}

struct MenuCase {
  const char* name;
  std::vector<int> keys;
  int highlighted;
};

TEST_F(ProgramTest, MenuKeys) {
  const MenuCase cases[] = {
      {"Down", {Ext(80)}, 2},
      {"Up from item 1 wraps", {Ext(72)}, 3},
      {"Down from item 3 wraps", {Ext(80), Ext(80), Ext(80)}, 1},
      {"Up twice", {Ext(72), Ext(72)}, 2},
      {"the character 2", {'2'}, 2},
      {"the character 8", {'8'}, 3},
      {"capital P", {'P'}, 2},
      {"capital H", {'H'}, 3},
      {"small p and h do nothing", {'p', 'h'}, 1},
      {"other digits do nothing", {'1', '3', '4', '5', '6', '7', '9', '0'}, 1},
      {"Alt-M is scan code 50, like the character 2", {Ext(50)}, 2},
      {"Left and Right do nothing", {Ext(75), Ext(77)}, 1},
      {"a zero byte does nothing", {0}, 1},
  };
  for (const auto& c : cases) {
    MemoryBackend run;
    std::int64_t t = kMenuUp + 100;
    for (int key : c.keys) run.AddKeys({key}, t += 100);
    run.AddKeys({27}, t + 100);
    int code = -1;
    try {
      RunProgram(run);
    } catch (const ProgramEnded& end) {
      code = end.code;
    }
    EXPECT_EQ(code, 0) << c.name;
    // The last key wait before Escape shows the menu state that the keys led to.
    const Frame* menu = nullptr;
    for (const Frame& f : run.frames)
      if (f.wait_ms == 0 && f.time < t + 100) menu = &f;
    ASSERT_NE(menu, nullptr) << c.name;
    EXPECT_EQ(Highlighted(menu->cells), c.highlighted) << c.name;
  }
}

TEST_F(ProgramTest, EveryByteReadRedrawsTheMenu) {
  backend.AddKeys({Ext(80)}, kMenuUp + 100);
  backend.AddKeys({27}, kMenuUp + 200);
  EXPECT_EQ(Run(), 0);
  // Reads: 0, 80, 27; each one follows a drawing of the menu.
  auto reads = backend.OpsOf(ConsoleOp::kReadKey);
  ASSERT_EQ(reads.size(), 3u);
  int drawings = 0;
  for (const auto& op : backend.ops)
    if (op.op == ConsoleOp::kSetCursor && op.a == 31 && op.b == 17) ++drawings;
  EXPECT_EQ(drawings, 3);
  EXPECT_EQ(reads[0].a, 0);
  EXPECT_EQ(reads[1].a, 80);
}

TEST_F(ProgramTest, AKeyDuringTheTitleFadeEndsItAndIsTheMenusFirstKey) {
  backend.AddKeys({27}, 63 * 2 + 21);  // during the fade-in's 11th step
  EXPECT_EQ(Run(), 0);
  std::vector<unsigned> expected(63 + 11, 2);
  expected.push_back(300);
  // The exit's fade-out starts from the partly raised palette: 11 steps; then the full fade-in.
  expected.insert(expected.end(), 11 + 63, 2);
  EXPECT_EQ(backend.Waits(), expected);
  EXPECT_EQ(backend.frames.back().cells, Cells(ExitScreen));
}

TEST_F(ProgramTest, TheMenuEmptiesTheAnswers) {
  for (auto& answer : Answers) answer = ShortString("left over");
  backend.AddKeys({27}, kMenuUp + 100);
  EXPECT_EQ(Run(), 0);
  for (const auto& answer : Answers) EXPECT_TRUE(answer.empty());
}

// Enter on the coder item runs its animations and form and comes back to the menu with the
// answers emptied. The key that dismisses the form is read there; if it is an extended one, its
// scan code is the menu's first key: the Down arrow highlights item 3 at once, the Up arrow item 1,
// while a space leaves item 2.
TEST(ProgramRoad, TheFormsFinalKeyLeavesItsScanCodeForTheMenu) {
  struct Case {
    int final_key;
    int highlighted;
  };
  // The form saves its file in the current directory.
  const auto dir = MakeTemporaryDirectory("quindle-shell");
  const auto old_dir = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  for (const Case& c : {Case{Ext(80), 3}, Case{Ext(72), 1}, Case{' ', 2}}) {
    SCOPED_TRACE("final key " + std::to_string(c.final_key));
    constexpr std::int64_t kMenuUp = 63 * 2 + 63 * 2 + 300;
    constexpr std::int64_t kFinalKeyAt = 500000, kEscapeAt = 1000000;
    MemoryBackend run;
    run.AddKeys({Ext(80)}, kMenuUp + 100);  // to the coder item
    run.AddKeys({13}, kMenuUp + 200);
    for (int field = 0; field < 10 + 4; ++field) run.AddKeys({'1', 13}, kMenuUp + 300);
    run.AddKeys({c.final_key}, kFinalKeyAt);
    run.AddKeys({27}, kEscapeAt);
    int code = -1;
    try {
      RunProgram(run);
    } catch (const ProgramEnded& end) {
      code = end.code;
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(std::filesystem::exists("1-coder.app"));
    for (const auto& answer : Answers) EXPECT_TRUE(answer.empty());

    // The key waits after the form's own: only the menu's wait for Escape.
    std::vector<const Frame*> waits;
    bool form_done = false;
    for (const Frame& f : run.frames) {
      if (f.wait_ms != 0 || f.time >= kEscapeAt) continue;
      if (RowText(f.cells, 23).find("app saved as 1-coder.app") != std::string::npos) {
        form_done = true;
        waits.clear();
      } else if (form_done) {
        waits.push_back(&f);
      }
    }
    ASSERT_TRUE(form_done);
    ASSERT_EQ(waits.size(), 1u);

    // The menu as it shows after the return: the menu picture with that item highlighted.
    MemoryBackend drawn;
    StartConsole(drawn);
    CopyToScreen(MenuScreen);
    DrawMenu(static_cast<ApplicationKind>(c.highlighted));
    EXPECT_EQ(ScreenText(waits[0]->cells), ScreenText(ScreenCells()));
    EXPECT_TRUE(Visible(waits[0]->cells) == Visible(ScreenCells()));
    EXPECT_EQ(Highlighted(waits[0]->cells), c.highlighted);
  }
  std::filesystem::current_path(old_dir);
  std::filesystem::remove_all(dir);
}

TEST_F(ProgramTest, DrawMenuLeavesTheCursorAfterItem3InItsBackground) {
  StartConsole(backend);
  for (int item = 1; item <= 3; ++item) {
    DrawMenu(static_cast<ApplicationKind>(item));
    EXPECT_EQ(CursorColumn(), 53);
    EXPECT_EQ(CursorRow(), 19);
    EXPECT_EQ(TextAttribute(), item == 3 ? 0x4C : 0x0C);
    EXPECT_EQ(Highlighted(ScreenCells()), item);
    EXPECT_EQ(RowText(ScreenCells(), 18, 31, 52), "   apply as a coder   ");
  }
}

}  // namespace
