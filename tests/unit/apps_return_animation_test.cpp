// The return animations frame by frame on the in-memory machine: the waits, the scroll of the
// reason lines, what rows 17 to 23 show during every wait against the table of entering texts,
// every write on row 19 with its colours and order, the cells never written, the red cells, the
// end state against the menu as drawn for the chosen item, and keys typed meanwhile.
#include <gtest/gtest.h>

#include <map>
#include <ostream>

#include "apps/animations.h"
#include "apps_animation_screens.h"

namespace {

using namespace animation_test;

// The texts an item writes while it comes in, by first column, from 75 down to 59.
const std::map<int, std::string> kEntering[3] = {
    {{75, "  ap"},
     {73, "  appl"},
     {71, "  apply "},
     {69, "  apply as"},
     {67, "  apply as a"},
     {65, "  apply as an "},
     {63, "  apply as an ar"},
     {61, "  apply as an arti"},
     {59, "  apply as an artist"}},
    {{75, "   a"},
     {73, "   app"},
     {71, "   apply"},
     {69, "   apply a"},
     {67, "   apply as "},
     {65, "   apply as a"},
     {63, "   apply as a c"},
     {61, "   apply as a code"},
     {59, "   apply as a coder "}},
    {{75, "  ap"},
     {73, "  appl"},
     {71, "  apply "},
     {69, "  apply fo"},
     {67, "  apply for "},
     {65, "  apply for a"},
     {63, "  apply for a d"},
     {61, "  apply for a dist"},
     {59, "  apply for a distro"}},
};
const std::string kItems[3] = {kItem1, kItem2, kItem3};
const std::string kCoderAt37 = "  apply as a coder    ";

std::string Entering(int item, int column) {
  if (column >= 59) return kEntering[item - 1].at(column);
  if (item == 2 && column == 37) return kCoderAt37;
  return kItems[item - 1];
}

// What the lane shows of an item that came in at `column`: the forms that end in column 77
// still have the blank the frame at 67 put in column 78, in the item's colours.
std::string EnteringSeen(int item, int column) {
  std::string text = Entering(item, column);
  if (column >= 59) text.resize(static_cast<std::size_t>(78 - column + 1), ' ');
  return text;
}

struct Variant {
  const char* name;
  ApplicationKind kind;
  void (*selection)();
  void (*animation)();
  int end_column;
  Byte end_attribute;
  std::size_t item_waits;
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
const Variant kVariants[] = {
    {"artist", kArtist, ArtistSelectionAnimation, ArtistReturnAnimation, 53, kNormal, 76},
    {"coder", kCoder, CoderSelectionAnimation, CoderReturnAnimation, 53, kNormal, 75},
    {"distro", kDistro, DistroSelectionAnimation, DistroReturnAnimation, 55, kHighlight, 74},
};

const char* const kSavedMessage[3] = {"app saved as ab-art.app", "app saved as ab-coder.app",
                                      "app saved as distro.app"};

class ReturnAnimationTest : public AnimationTest, public ::testing::WithParamInterface<Variant> {
 protected:
  // The screen as the form leaves it: the heading on row 17, row 18 blank, the four reason lines
  // in red on rows 19 to 22, the saved-file message on row 23, the cursor at column 1 of row 24.
  void ShowFormEnd(const std::string (&reasons)[4], int foreground = 4) {
    SetBackground(0);
    SetForeground(foreground);
    SetCursor(25, 17);
    WriteText("why do you want to join quindle?      ");
    for (int i = 0; i < 4; ++i) {
      Answers[static_cast<std::size_t>(10 + i)].Assign(reasons[i]);
      SetCursor(25, 19 + i);
      WriteChar('-');
      WriteText(reasons[i]);
    }
    SetCursor(30, 23);
    WriteText(kSavedMessage[GetParam().kind - 1]);
    WriteChar(13);
    WriteChar(10);
  }
  void Run(const std::string (&reasons)[4], int foreground = 4) {
    CopyToScreen(bare_picture);
    ShowFormEnd(reasons, foreground);
    StartRecording();
    GetParam().animation();
  }
};

const std::string kReasons[4] = {"because your art scene is the best", "i draw ansi", "",
                                 "and i have a modem"};

// What the item rows show during each wait after the scroll: a slide-in's wait shows the frame
// written two columns further right, nothing in its first wait.
std::vector<Scene> ExpectedItemScenes(ApplicationKind kind) {
  auto colours = [&](ApplicationKind item) { return item == kind ? kHighlight : kNormal; };
  const Shown item1_top{17, 31, kItem1, colours(kArtist)};
  const Shown item1_middle{18, 31, kItem1, colours(kArtist)};
  const Shown item1_lane{19, 31, kItem1, colours(kArtist)};
  const Shown item2_middle{18, 31, kItem2, colours(kCoder)};
  const Shown item2_lane{19, 31, kItem2, colours(kCoder)};
  const Shown item3_lane{19, 31, kItem3, colours(kDistro)};
  std::vector<Scene> s;
  auto slide_in = [&](const Scene& rows, ApplicationKind item) {
    s.push_back(rows);
    for (int c = 75; c >= 33; c -= 2) {
      Scene scene = rows;
      scene.push_back({19, c, EnteringSeen(item, c), colours(item)});
      s.push_back(scene);
    }
  };
  slide_in({}, kArtist);
  s.push_back({item1_lane});                // item 1 in place, about to step up
  s.push_back({item1_middle, item1_lane});  // for one wait on rows 18 and 19
  slide_in({item1_middle}, kCoder);
  if (kind == kArtist) s.push_back({item1_middle, item2_lane});  // item 2 held
  s.push_back({item1_middle, item2_lane});
  s.push_back({item1_top, item1_middle, item2_lane});
  s.push_back({item1_top, item2_middle, item2_lane});
  slide_in({item1_top, item2_middle}, kDistro);
  if (kind != kDistro) s.push_back({item1_top, item2_middle, item3_lane});  // item 3 held
  return s;
}

TEST_P(ReturnAnimationTest, WaitsFiveTimes40ThenTenMillisecondsPerItemFrame) {
  Run(kReasons);
  std::vector<unsigned> expected(5, 40);
  expected.resize(5 + GetParam().item_waits, 10);
  EXPECT_EQ(backend.Waits(), expected);
  EXPECT_EQ(backend.frames.size(), expected.size());
}

// The reason lines move up one row per wait, each on a freshly blanked row, in the foreground
// current at entry; after the fifth wait the window is blank.
TEST_P(ReturnAnimationTest, ReasonLinesScrollOutOfTheWindow) {
  struct ScrollCase {
    const char* name;
    std::string lines[4];
    int foreground;
  };
  const ScrollCase cases[] = {
      {"a long line above shorter ones",
       {"my ansi art has been on many boards!!", "hi", "", "a line of twenty-one."},
       4},
      {"empty lines scroll as the marker alone", {"", "", "", ""}, 4},
      {"the foreground of entry colours them", {"one", "two", "three", "four"}, 2},
  };
  ASSERT_EQ(cases[0].lines[0].size(), 37u);
  for (const ScrollCase& c : cases) {
    SCOPED_TRACE(c.name);
    StartConsole(backend);
    Run(c.lines, c.foreground);
    const auto colour = static_cast<Byte>(c.foreground);
    auto line = [&](int k, int row) { return Shown{row, 25, "-" + c.lines[k - 1], colour}; };
    const std::vector<Scene> scroll = {
        {line(1, 18), line(2, 19), line(3, 20), line(4, 21)},
        {line(1, 17), line(2, 18), line(3, 19), line(4, 20)},
        {line(2, 17), line(3, 18), line(4, 19)},
        {line(3, 17), line(4, 18)},
        {line(4, 17)},
        {},
    };
    ExpectFrames(scroll);
  }
}

TEST_P(ReturnAnimationTest, EveryFrameShowsTheItemsWhereTheTableOfEnteringTextsPutsThem) {
  Run(kReasons);
  const std::vector<Scene> scenes = ExpectedItemScenes(GetParam().kind);
  ASSERT_EQ(scenes.size(), GetParam().item_waits);
  ExpectFrames(scenes, 5);
}

// Every write of row 19 after the scroll, in order and colour: the slide-ins (the highlighted
// item's frames from column 55 on followed by two blanks on black), the step-ups, the holds.
TEST_P(ReturnAnimationTest, WritesFollowTheTableInOrderAndColour) {
  Run(kReasons);
  const ApplicationKind kind = GetParam().kind;
  auto colours = [&](int item) { return item == kind ? kHighlight : kNormal; };
  std::vector<std::string> expected, expected_upper;
  auto add = [](std::vector<std::string>& to, int row, int column, const std::string& text,
                Byte attribute) {
    to.push_back(std::to_string(row) + ": " + std::to_string(column) + " " +
                 std::to_string(attribute) + " [" + text + "]");
  };
  auto slide_in = [&](int item) {
    for (int x = 75; x >= 31; x -= 2) {
      add(expected, 19, x, Entering(item, x), colours(item));
      if (item == kind && x <= 55) add(expected, 19, x + 22, "  ", kNormal);
    }
  };
  const std::string blanks(22, ' ');
  add(expected_upper, 17, 25, std::string(38, ' '), 0x04);  // the scroll's last blank row
  slide_in(1);
  add(expected_upper, 18, 31, kItem1, colours(1));
  add(expected, 19, 31, blanks, kNormal);
  slide_in(2);
  if (kind == kArtist) add(expected, 19, 31, kItem2, kNormal);
  add(expected_upper, 17, 31, kItem1, colours(1));
  add(expected_upper, 18, 31, kItem2, colours(2));
  add(expected, 19, 31, kind == kArtist ? blanks : blanks + "    ", kNormal);
  slide_in(3);
  if (kind != kDistro) add(expected, 19, 31, kItem3, kNormal);

  std::vector<std::string> lane, upper;
  for (const Write& w : RecordedWrites()) {
    if (w.frame < 5) continue;
    add(w.row == 19 ? lane : upper, w.row, w.column, w.text, w.attribute);
  }
  EXPECT_EQ(lane, expected);
  EXPECT_EQ(upper, expected_upper);
}

// Only the window and row 19 up to column 78 are written: nothing on rows 20 to 23 outside the
// window, nothing in columns 79 and 80, no write that wraps.
TEST_P(ReturnAnimationTest, WritesStayInTheWindowAndLeftOfColumn79) {
  Run({std::string(37, 'x'), std::string(37, 'y'), std::string(37, 'z'), std::string(37, 'w')});
  for (const Write& w : RecordedWrites()) {
    SCOPED_TRACE(std::to_string(w.row) + ": " + std::to_string(w.column) + " [" + w.text + "]");
    EXPECT_EQ(w.last_row, w.row);
    EXPECT_GE(w.row, 17);
    EXPECT_LE(w.row, 23);
    EXPECT_GE(w.column, 25);
    EXPECT_LE(w.last_column, w.row == 19 ? 78 : 62);
  }
}

TEST_P(ReturnAnimationTest, NoRedCellIsLeftOnRow19OutsideTheHighlightedItem) {
  Run(kReasons);
  for (std::size_t i = 0; i < backend.frames.size(); ++i)
    EXPECT_LE(RedSpanOnRow19(backend.frames[i].cells), 22) << "frame " << i + 1;
}

// The whole road from the menu and back: the screen at the end is the menu as drawn for the
// chosen item, and drawing the menu again changes no cell.
TEST_P(ReturnAnimationTest, EndsOnTheMenuAsDrawnForTheChosenItem) {
  DrawMenuItems(GetParam().kind);
  const TextMemory menu = ScreenCells();
  GetParam().selection();
  ShowFormEnd(kReasons);
  GetParam().animation();
  EXPECT_EQ(Seen(ScreenCells(), 1, 25), Seen(menu, 1, 25));
  EXPECT_EQ(CursorColumn(), GetParam().end_column);
  EXPECT_EQ(CursorRow(), 19);
  EXPECT_EQ(TextAttribute(), GetParam().end_attribute);
  const TextMemory before_redraw = ScreenCells();
  DrawMenuItems(GetParam().kind);
  EXPECT_EQ(Seen(ScreenCells(), 1, 25), Seen(before_redraw, 1, 25));
}

TEST_P(ReturnAnimationTest, ReadsNoKeysSoKeysTypedMeanwhileStayQueued) {
  backend.AddKeys({13}, 100);
  backend.AddKeys({Ext(80)}, 600);
  Run(kReasons);
  for (const RecordedOp& op : backend.ops) {
    EXPECT_NE(op.op, ConsoleOp::kReadKey);
    EXPECT_NE(op.op, ConsoleOp::kKeyWaiting);
  }
  EXPECT_EQ(ReadKey(), 13);
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 80);
  EXPECT_FALSE(KeyWaiting());
}

std::string VariantName(const ::testing::TestParamInfo<Variant>& variant) {
  return variant.param.name;
}

INSTANTIATE_TEST_SUITE_P(AllItems, ReturnAnimationTest, ::testing::ValuesIn(kVariants),
                         VariantName);

}  // namespace
