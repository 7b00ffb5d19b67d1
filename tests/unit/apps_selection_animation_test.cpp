// The selection animations frame by frame on the in-memory machine: the waits, what rows 17 to
// 23 show during every wait against the tables of leaving texts, every write on row 19 with its
// colours and order, column 80, the red cells, the end state, and keys typed meanwhile.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "apps/animations.h"
#include "apps_animation_screens.h"

namespace {

using namespace animation_test;

// The texts a leaving item writes from column 59 (plain) or 61 (erasing) on, by first column.
const std::map<int, std::string> kPlainCut[3] = {
    {{59, "  apply as an artist "},
     {61, "  apply as an artis"},
     {63, "  apply as an art"},
     {65, "  apply as an a"},
     {67, "  apply as an"},
     {69, "  apply as "},
     {71, "  apply a"},
     {73, "  apply "},
     {75, "  appl"},
     {77, "  ap"},
     {79, "  "}},
    {{59, "   apply as a coder  "},
     {61, "   apply as a coder"},
     {63, "   apply as a cod"},
     {65, "   apply as a c"},
     {67, "   apply as a"},
     {69, "   apply as"},
     {71, "   apply "},
     {73, "   apply"},
     {75, "   app"},
     {77, "   a"},
     {79, "  "}},
    {{59, "  apply for a distro "},
     {61, "  apply for a distr"},
     {63, "  apply for a dis"},
     {65, "  apply for a d"},
     {67, "  apply for a"},
     {69, "  apply for"},
     {71, "  apply f"},
     {73, "  apply"},
     {75, "  app"},
     {77, "  a"},
     {79, " "}},
};
const std::map<int, std::string> kErasingCut[3] = {
    {{61, "  apply as an artist"},
     {63, "  apply as an arti"},
     {65, "  apply as an ar"},
     {67, "  apply as an "},
     {69, "  apply as a"},
     {71, "  apply as"},
     {73, "  apply "},
     {75, "  appl"},
     {77, "  ap"},
     {79, "  "}},
    {{61, "   apply as a coder "},
     {63, "   apply as a code"},
     {65, "   apply as a co"},
     {67, "   apply as a "},
     {69, "   apply as "},
     {71, "   apply a"},
     {73, "   apply"},
     {75, "   app"},
     {77, "   a"},
     {79, " "}},
    {{61, "  apply for a distro"},
     {63, "  apply for a dist"},
     {65, "  apply for a di"},
     {67, "  apply for a "},
     {69, "  apply for "},
     {71, "  apply fo"},
     {73, "  apply "},
     {75, "  appl"},
     {77, "  ap"},
     {79, "  "}},
};
const std::string kItems[3] = {kItem1, kItem2, kItem3};

std::string Plain(int item, int column) {
  return column <= 57 ? kItems[item - 1] : kPlainCut[item - 1].at(column);
}
std::string Erasing(int item, int column) {
  return column <= 59 ? kItems[item - 1] : kErasingCut[item - 1].at(column);
}

struct Variant {
  const char* name;
  ApplicationKind kind;
  void (*animation)();
};
void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }
const Variant kVariants[] = {
    {"artist", kArtist, ArtistSelectionAnimation},
    {"coder", kCoder, CoderSelectionAnimation},
    {"distro", kDistro, DistroSelectionAnimation},
};

// Each test runs once per animation, on a fresh machine with the menu drawn for its item.
class SelectionAnimationTest : public AnimationTest, public ::testing::WithParamInterface<Variant> {
 protected:
  void Run() {
    DrawMenuItems(GetParam().kind);
    StartRecording();
    GetParam().animation();
  }
};

// What the item rows show during each of the 75 waits: the frames of a slide show the text
// written two columns back, an erasing slide with its two leftmost cells already black.
std::vector<Scene> ExpectedScenes(ApplicationKind kind) {
  const Shown item1_top{17, 31, kItem1, kind == kArtist ? kHighlight : kNormal};
  const Shown item1_middle{18, 31, kItem1, item1_top.attribute};
  const Shown item2_middle{18, 31, kItem2, kind == kCoder ? kHighlight : kNormal};
  std::vector<Scene> s;
  auto plain = [&](Scene rows, int item, int from) {
    for (int c = from; c <= 77; c += 2) {
      Scene scene = rows;
      scene.push_back({19, c, Plain(item, c), kNormal});
      s.push_back(scene);
    }
  };
  auto erasing = [&](Scene rows, int item, int from, Byte attribute) {
    for (int c = from; c <= 77; c += 2) {
      Scene scene = rows;
      scene.push_back({19, c, Erasing(item, c), attribute});
      scene.push_back({19, c, "  ", kNormal});
      s.push_back(scene);
    }
  };
  switch (kind) {
    case kArtist:
      plain({item1_top, item2_middle}, 3, 31);
      s.push_back({item2_middle});  // row 17 cleared, item 1 about to step down
      s.push_back({item1_middle});  // item 1 over item 2, item 2 about to step down
      plain({item1_middle}, 2, 31);
      s.push_back({});  // row 18 cleared, item 1 about to step down
      erasing({}, 1, 31, kHighlight);
      break;
    case kCoder:
      plain({item1_top, item2_middle}, 3, 31);
      s.push_back({item2_middle});
      s.push_back({item1_middle});  // item 2 is never drawn at column 31 of row 19
      erasing({item1_middle}, 2, 33, kHighlight);
      s.push_back({item1_middle});  // the wait before row 18 is cleared
      s.push_back({});
      plain({}, 1, 31);
      break;
    case kDistro:
      erasing({item1_top, item2_middle}, 3, 31, kHighlight);
      s.push_back({item2_middle});
      s.push_back({item1_middle});
      // Item 2 at column 31 with columns 33 and 34 blanked: its "a" is missing.
      s.push_back({item1_middle, {19, 31, kItem2, kNormal}, {19, 33, "  ", kNormal}});
      erasing({item1_middle}, 2, 35, kNormal);
      s.push_back({item1_middle});
      s.push_back({});
      plain({}, 1, 31);
      break;
  }
  return s;
}

TEST_P(SelectionAnimationTest, WaitsSeventyFiveTimesTenMilliseconds) {
  Run();
  EXPECT_EQ(backend.Waits(), std::vector<unsigned>(75, 10));
  EXPECT_EQ(backend.frames.size(), 75u);
  EXPECT_EQ(backend.Now(), 750);
}

TEST_P(SelectionAnimationTest, EveryFrameShowsTheItemsWhereTheTablesPutThem) {
  const Variant& v = GetParam();
  Run();
  const std::vector<Scene> scenes = ExpectedScenes(v.kind);
  ASSERT_EQ(scenes.size(), 75u);
  ExpectFrames(scenes);
}

// Every write of row 19 in order, with its colours: the slides, the step-downs, the closing
// erases; a single blank goes out with WriteChar (shown in <>), every other text with WriteText.
// Rows 17 and 18 get only the item texts and the clearing blanks at column 31.
TEST_P(SelectionAnimationTest, WritesFollowTheTablesInOrderAndColour) {
  const Variant& v = GetParam();
  Run();
  auto entry = [](int column, const std::string& text, Byte attribute, bool by_char) {
    return std::to_string(column) + " " + std::to_string(attribute) +
           (by_char ? " <" + text + ">" : " [" + text + "]");
  };
  std::vector<std::string> expected;
  auto add = [&](int column, const std::string& text, Byte attribute) {
    expected.push_back(entry(column, text, attribute, text.size() == 1));
  };
  auto plain = [&](int item, int from) {
    for (int c = from + 2; c <= 79; c += 2) add(c, Plain(item, c), kNormal);
  };
  auto erasing = [&](int item, int from, Byte attribute) {
    for (int p = from; p <= 77; p += 2) {
      add(p, "  ", kNormal);
      add(p + 2, Erasing(item, p + 2), attribute);
    }
    add(79, "  ", kNormal);  // the closing erase
  };
  switch (v.kind) {
    case kArtist:
      plain(3, 31);
      add(31, kItem2, kNormal);
      plain(2, 31);
      add(31, kItem1, kHighlight);
      erasing(1, 31, kHighlight);
      break;
    case kCoder:
      plain(3, 31);
      erasing(2, 31, kHighlight);
      add(31, kItem1, kNormal);
      plain(1, 31);
      break;
    case kDistro:
      erasing(3, 31, kHighlight);
      add(31, kItem2, kNormal);
      erasing(2, 33, kNormal);
      add(31, kItem1, kNormal);
      plain(1, 31);
      break;
  }
  std::vector<std::string> lane, upper;
  for (const Write& w : RecordedWrites()) {
    EXPECT_EQ(w.last_row, w.row) << "a write ran past column 80: " << w.text;
    EXPECT_TRUE(w.row >= 17 && w.row <= 19) << "row " << w.row;
    const std::string e = entry(w.column, w.text, w.attribute, w.by_char);
    if (w.row == 19)
      lane.push_back(e);
    else
      upper.push_back(std::to_string(w.row) + ": " + e);
  }
  EXPECT_EQ(lane, expected);
  const std::string blanks(22, ' ');
  const std::string item1_attr = std::to_string(v.kind == kArtist ? kHighlight : kNormal);
  const std::vector<std::string> rows_17_18 = {
      "17: 31 12 [" + blanks + "]",
      "18: 31 " + item1_attr + " [" + kItem1 + "]",
      "18: 31 12 [" + blanks + "]",
  };
  EXPECT_EQ(upper, rows_17_18);
}

TEST_P(SelectionAnimationTest, ColumnEightyIsWrittenByTheFormsEndingThereAndBlankAtTheEnd) {
  // Writes reaching column 80: item 2's plain forms from 73, the erasing forms from 59 but
  // item 2's last, the closing erases, item 1's plain forms from 73; never item 3's plain ones.
  const std::map<ApplicationKind, std::vector<int>> kFirstColumns = {
      {kArtist, {73, 75, 77, 79, 59, 61, 63, 65, 67, 69, 71, 73, 75, 77, 79, 79}},
      {kCoder, {59, 61, 63, 65, 67, 69, 71, 73, 75, 77, 79, 73, 75, 77, 79}},
      {kDistro, {59, 61, 63, 65, 67, 69, 71, 73, 75, 77, 79, 79, 59, 61,
                 63, 65, 67, 69, 71, 73, 75, 77, 79, 73, 75, 77, 79}},
  };
  const Variant& v = GetParam();
  Run();
  std::vector<int> first_columns;
  for (const Write& w : RecordedWrites())
    if (w.row == 19 && w.last_column == 80) first_columns.push_back(w.column);
  EXPECT_EQ(first_columns, kFirstColumns.at(v.kind));
  EXPECT_EQ(CharacterAt(ScreenCells(), 80, 19), ' ');
  EXPECT_EQ(AttributeAt(ScreenCells(), 80, 19) & 0x70, 0);
  // The cursor passes to row 20, but nothing there ever changes.
  for (const Frame& f : backend.frames) EXPECT_EQ(Seen(f.cells, 20, 20), Seen(bare, 20, 20));
}

TEST_P(SelectionAnimationTest, NoRedCellIsLeftOutsideTheHighlightedItem) {
  Run();
  for (std::size_t i = 0; i < backend.frames.size(); ++i)
    EXPECT_LE(RedSpanOnRow19(backend.frames[i].cells), 22) << "frame " << i + 1;
}

TEST_P(SelectionAnimationTest, EndsOnTheBarePictureWithTheCursorAtColumn12OfRow13) {
  Run();
  EXPECT_EQ(Seen(ScreenCells(), 1, 25), Seen(bare, 1, 25));
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 13);
  EXPECT_EQ(TextAttribute(), kNormal);
}

TEST_P(SelectionAnimationTest, ReadsNoKeysSoKeysTypedMeanwhileStayQueued) {
  backend.AddText("ha", 5);
  backend.AddKeys({Ext(75)}, 400);
  backend.AddText("x", 749);
  Run();
  for (const RecordedOp& op : backend.ops) {
    EXPECT_NE(op.op, ConsoleOp::kReadKey);
    EXPECT_NE(op.op, ConsoleOp::kKeyWaiting);
  }
  EXPECT_EQ(ReadKey(), 'h');
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_EQ(ReadKey(), 75);
  EXPECT_EQ(ReadKey(), 'x');
  EXPECT_FALSE(KeyWaiting());
}

std::string VariantName(const ::testing::TestParamInfo<Variant>& variant) {
  return variant.param.name;
}

INSTANTIATE_TEST_SUITE_P(AllItems, SelectionAnimationTest, ::testing::ValuesIn(kVariants),
                         VariantName);

}  // namespace
