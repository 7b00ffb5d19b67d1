// The presenter both backends share, over a recorded write and a size the test sets: each present
// reads the size itself (no resize signal needed), the notice stands until the window is large
// enough, the start scrolls the earlier output away, the way out ends the last line where the
// prompt belongs, and palette entries are told before the frame that sets them goes out.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "model_terminal.h"
#include "platform/screen_presenter.h"

namespace {

struct Window {
  int columns = 80;
  int rows = 25;
  bool says = true;
  std::string output;
  std::vector<std::string> log;  // "write" and "entries N", in order
};
Window window;

void RecordWrite(std::string_view bytes) {
  window.output += bytes;
  window.log.push_back("write");
}
bool ReadSize(int& columns, int& rows) {
  columns = window.columns;
  rows = window.rows;
  return window.says;
}
void RecordEntries(std::uint16_t entries) {
  window.log.push_back("entries " + std::to_string(entries));
}

ScreenView Screen(Byte character = 'q') {
  static TextMemory cells;
  static Palette palette = VgaTextModePalette();
  cells.fill(Cell{character, 0x07});
  return ScreenView{cells, 1, 1, palette};
}

class ScreenPresenterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window = Window{};
    p.write = RecordWrite;
    p.size = ReadSize;
    InvalidateRenderer(p.renderer);
    CheckSize(p, true);
  }
  ScreenPresenter p;
  KeyQueue keys;
};

TEST_F(ScreenPresenterTest, APresentReadsTheSizeAndWaitsBehindTheNoticeUntilItIsLargeEnough) {
  PresentScreen(p, Screen('a'), keys, [](KeyQueue&, std::int64_t) { ADD_FAILURE(); });
  EXPECT_NE(window.output.find('a'), std::string::npos);
  window.columns = 70;
  window.rows = 20;
  window.output.clear();
  int rounds = 0;
  PresentScreen(p, Screen('b'), keys, [&](KeyQueue&, std::int64_t) {
    ++rounds;
    EXPECT_NE(window.output.find("70×20 now; quindle-apply needs at least 80×25"),
              std::string::npos);
    EXPECT_EQ(window.output.find('b'), std::string::npos) << "drawn behind the notice";
    window.columns = 80;
    window.rows = 25;
    CheckSize(p, false);
  });
  EXPECT_EQ(rounds, 1);
  EXPECT_FALSE(p.too_small);
  EXPECT_NE(window.output.rfind('b'), std::string::npos);
  EXPECT_GT(window.output.rfind('b'), window.output.rfind("\x1b[2J"));
}

TEST_F(ScreenPresenterTest, TheNoticesWaitEndsOnABreakOrTheSessionsEnd) {
  window.rows = 24;
  CheckSize(p, false);
  for (const bool with_break : {true, false}) {
    keys = KeyQueue{};
    PresentScreen(p, Screen(), keys, [&](KeyQueue& k, std::int64_t) {
      if (with_break)
        k.RequestBreak();
      else
        k.end_status = 129;
    });
    EXPECT_TRUE(p.too_small);
  }
}

TEST_F(ScreenPresenterTest, TheStartScrollsAsManyLinesAsTheWindowHas) {
  for (const auto& [rows, says, feeds] : {std::tuple{40, true, 40}, std::tuple{300, true, 300},
                                          std::tuple{40, false, 25}, std::tuple{0, true, 25}}) {
    window.output.clear();
    window.rows = rows;
    window.says = says;
    ScrollAwayEarlierOutput(p);
    EXPECT_EQ(window.output, std::string(static_cast<std::size_t>(feeds), '\n') + "\x1b[H\x1b[0m")
        << rows << " rows";
  }
}

TEST_F(ScreenPresenterTest, TheWayOutEndsTheLastLineWhereThePromptBelongs) {
  const struct {
    int rows;
    bool below_picture;
    const char* bytes;
    bool cp437 = false;
  } cases[] = {
      {25, false, "\x1b[0m\r\n\x1b[J"},           // after the cursor's line: the exit picture's
      {25, true, "\x1b[0m\x1b[25;1H\r\n\x1b[J"},  // a report or an end from outside
      {20, true, "\r\n"},                         // under the notice
      {25, true, "\x1b[0m\x1b[25;1H\r\n", true},  // ANSI.SYS: the fresh line is the prompt's
  };
  for (const auto& c : cases) {
    window.rows = c.rows;
    CheckSize(p, false);
    window.output.clear();
    p.renderer.cp437 = c.cp437;
    EndLastLine(p, c.below_picture);
    EXPECT_EQ(window.output, c.bytes) << c.rows << " rows, below: " << c.below_picture;
  }
}

// The way out after a picture whose last rows are black, as the shell then writes its lines: from
// the prompt's row down every cell has the terminal's own colours, each line the shell writes too,
// and the picture above is as it was. On a CP437 terminal too, whose ANSI.SYS erases a line at a
// time: nothing of the picture stays behind the shell's lines.
TEST_F(ScreenPresenterTest, BelowThePromptTheRowsHaveTheTerminalsOwnColours) {
  for (const auto& [line_ended, cp437] : {std::pair{false, false}, std::pair{true, false},
                                          std::pair{false, true}, std::pair{true, true}}) {
    p.renderer.cp437 = cp437;
    window.output.clear();
    CheckSize(p, true);
    TextMemory cells;
    cells.fill(Cell{'.', 0x07});
    for (int column = 1; column <= 80; ++column)
      cells[static_cast<std::size_t>(column - 1)] = Cell{'x', 0x14};
    const Palette palette = VgaTextModePalette();
    PresentScreen(p, ScreenView{cells, 1, 22, palette}, keys, [](KeyQueue&, std::int64_t) {});
    EndLastLine(p, false, line_ended);
    ModelTerminal t(80, false);
    t.Play(window.output);
    t.Play("$ ls\r\nfile\r\n$ ");
    EXPECT_EQ(t.errors, std::vector<std::string>{});
    const int prompt_row = line_ended ? 22 : 23;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        const ModelTerminal::ModelCell& cell = t.At(column, row);
        const std::string where = std::to_string(column) + "," + std::to_string(row);
        const std::string how =
            std::string(line_ended ? " after ^C" : "") + (cp437 ? " cp437" : "");
        if (row >= prompt_row) {
          EXPECT_EQ(cell.background, "default") << where << how;
          if (column > 4) {
            EXPECT_EQ(cell.glyph, U' ') << where << how;  // beside "$ ls"
          }
        } else if (cp437) {
          EXPECT_NE(cell.background, "default") << where << how;  // ANSI.SYS's own 16
        } else {
          EXPECT_EQ(cell.background, row == 1 ? "rgb(0,0,170)" : "rgb(0,0,0)") << where << how;
        }
      }
    }
  }
}

TEST_F(ScreenPresenterTest, PaletteEntriesAreToldBeforeTheFrameThatSetsThem) {
  p.entries_set = RecordEntries;
  p.renderer.palette_mode = true;
  window.log.clear();
  PresentScreen(p, Screen(), keys, [](KeyQueue&, std::int64_t) {});
  PresentScreen(p, Screen(), keys, [](KeyQueue&, std::int64_t) {});
  // Grey on black: entries 0 and 7, told once.
  EXPECT_EQ(window.log, (std::vector<std::string>{"entries 129", "write", "write"}));
}

}  // namespace
