// The field editor on the in-memory machine: the keys and edge cases as tables of (class, width,
// max length, starting text, keys) and what the field ends with; the writes each key makes; the
// character classes; arguments outside the limits the forms keep to.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/console.h"
#include "display/cp437.h"
#include "getinput/class_sets.h"
#include "getinput/getinput.h"
#include "memory_backend.h"

namespace {

constexpr int kColumn = 10;  // where the fields of these tests begin
constexpr int kRow = 5;

// Keys written as text: characters stand for themselves, and braces name the others: {Home},
// {End}, {Left}, {Right}, {Ins}, {Del}, {CLeft}, {CRight}, {BS}, {Esc}, {Enter}, {Tab}, {CtrlO},
// {STab}, {F1}, {#n} for code n and {0:n} for the extended key of scan code n.
std::vector<int> Keys(const std::string& script) {
  static const std::map<std::string, int> named = {
      {"Home", Ext(71)}, {"End", Ext(79)},  {"Left", Ext(75)},   {"Right", Ext(77)},
      {"Ins", Ext(82)},  {"Del", Ext(83)},  {"CLeft", Ext(115)}, {"CRight", Ext(116)},
      {"Up", Ext(72)},   {"Down", Ext(80)}, {"F1", Ext(59)},     {"STab", Ext(15)},
      {"BS", 8},         {"Esc", 27},       {"Enter", 13},       {"Tab", 9},
      {"CtrlO", 15}};
  std::vector<int> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    if (script[i] != '{') {
      keys.push_back(static_cast<unsigned char>(script[i]));
      continue;
    }
    std::size_t close = script.find('}', i);
    std::string name = script.substr(i + 1, close - i - 1);
    if (name[0] == '#')
      keys.push_back(std::stoi(name.substr(1)));
    else if (name.rfind("0:", 0) == 0)
      keys.push_back(Ext(std::stoi(name.substr(2))));
    else
      keys.push_back(named.at(name));
    i = close;
  }
  return keys;
}

std::string Utf8(std::string_view cp437_text) {
  std::string out;
  for (char c : cp437_text) {
    char buf[4];
    out.append(buf, cp437::ToUtf8(static_cast<std::uint8_t>(c), buf));
  }
  return out;
}

// One call of GetInput on a fresh machine, the field at kColumn of kRow. The keys but the last
// come at once and the last a moment later, so the last frame shows the field just before the
// final key.
struct FieldRun {
  MemoryBackend backend;
  ShortString value;
  Byte terminator = 0;
  int column = kColumn;

  FieldRun(int input_class, int width, int max_length, std::string_view start,
           const std::string& keys, int fill = '.', int start_column = kColumn) {
    column = start_column;
    StartConsole(backend);
    SetCursor(column, kRow);
    value = ShortString(start);
    std::vector<int> k = Keys(keys);
    for (std::size_t i = 0; i + 1 < k.size(); ++i) backend.AddKeys({k[i]}, 0);
    if (!k.empty()) backend.AddKeys({k.back()}, 1);
    GetInput(static_cast<Byte>(input_class), static_cast<Byte>(fill), static_cast<Byte>(max_length),
             static_cast<Byte>(width), terminator, value);
  }
  std::string Value() const { return Utf8(value.view()); }
  std::string Cells(const TextMemory& cells, int width) const {
    return RowText(cells, kRow, column, column + width - 1);
  }
};

// --- Editing ---------------------------------------------------------------------------------

struct EditCase {
  const char* name;
  int input_class, width, max_length;
  const char* start;
  const char* keys;
  // What comes out:
  const char* value;
  int terminator;
  const char* shown;  // the field just before the final key
  int cursor_cell;    // the cursor's cell in the field then (width + 1: the cell after it)
  const char* final;  // the field on return
};

class Edit : public testing::TestWithParam<EditCase> {};

TEST_P(Edit, EndsWithTheFieldAndTextExpected) {
  const EditCase& c = GetParam();
  FieldRun run(c.input_class, c.width, c.max_length, c.start, c.keys);
  const Frame& before_end = run.backend.frames.back();
  EXPECT_EQ(run.Value(), c.value);
  EXPECT_EQ(run.terminator, c.terminator);
  EXPECT_EQ(run.Cells(before_end.cells, c.width), c.shown);
  EXPECT_EQ(before_end.cursor_column - kColumn + 1, c.cursor_cell);
  EXPECT_EQ(before_end.cursor_row, kRow);
  EXPECT_EQ(run.Cells(ScreenCells(), c.width), c.final);
  EXPECT_EQ(CursorColumn(), kColumn + c.width) << "on return the cursor is after the field";
  EXPECT_EQ(CursorRow(), kRow);
}

// clang-format off
const EditCase kEditCases[] = {
  // name                      class w  max start           keys                              value        term shown         cur final
  {"EmptyEnter",                 1,  5,  5, "",             "{Enter}",                        "",           13, ".....",        1, "....."},
  {"StartShownTypingInFront",    1, 10, 10, "abc",          "x{Enter}",                       "xabc",       13, "xabc......",   2, "xabc......"},
  {"LongStartNoMarkWhileEditing",1,  4, 10, "abcdefg",      "{Enter}",                        "abcdefg",    13, "abcd",         1, "abc»"},
  {"FullFieldInsert",            3,  2,  2, "",             "123{Enter}",                     "12",         13, "12",           3, "12"},
  {"FullFieldOverwrite",         3,  2,  2, "",             "{Ins}123{Enter}",                "12",         13, "12",           3, "12"},
  {"OverwriteStillReplaces",     3,  2,  2, "12",           "{Ins}34{Enter}",                 "34",         13, "34",           3, "34"},
  {"TypingScrolls",              1,  4, 10, "",             "abcdef{Enter}",                  "abcdef",     13, "cdef",         5, "abc»"},
  {"WidthOneShowsMarkAlone",     1,  1,  5, "",             "ab{Enter}",                      "ab",         13, "b",            2, "»"},
  {"RightAppendsSpaces",         1,  6,  4, "ab",           "{End}{Right}{Right}{Right}{Enter}", "ab  ",    13, "ab  ..",       5, "ab  .."},
  {"RightStopsAtMaxLength",      1,  6,  2, "",             "{Right}{Right}{Right}x{Enter}",  "  ",         13, "  ....",       3, "  ...."},
  {"OverwriteBackspaceAtEnd",    1,  5,  5, "abc",          "{End}{Ins}{BS}{Enter}",          "ab ",        13, "ab ..",        3, "ab .."},
  {"OverwriteBackspaceScrolled", 1,  3, 10, "abcdef",       "{End}{Ins}{Left}{Left}{Left}{BS}{Enter}", "ab def", 13, " de",   1, "ab»"},
  {"InsertBackspace",            1,  5,  5, "abc",          "{End}{BS}{Enter}",               "ab",         13, "ab...",        3, "ab..."},
  {"InsertBackspaceScrolled",    1,  3, 10, "abcdef",       "{End}{BS}{Enter}",               "abcde",      13, "de.",          3, "ab»"},
  {"BackspaceAtFirstLeaves",     1,  3, 10, "abcdef",       "{End}{Left}{Left}{Left}{Left}{BS}{Enter}", "acdef", 13, "cde",   1, "ac»"},
  {"EdgesAtStartDoNothing",      1,  5,  5, "abc",          "{BS}{Left}{CLeft}{Enter}",       "abc",        13, "abc..",        1, "abc.."},
  {"EdgesAtEndDoNothing",        1,  5,  5, "abc",          "{End}{Del}{CRight}{Enter}",      "abc",        13, "abc..",        4, "abc.."},
  {"EscapeEmpties",              1,  5,  5, "abc",          "{End}{Esc}{Enter}",              "",           13, ".....",        1, "....."},
  {"EscapeThenTyping",           1,  3,  9, "abcdef",       "{End}{Esc}xy{Enter}",            "xy",         13, "xy.",          3, "xy."},
  {"HomeAfterScrolling",         1,  3, 10, "abcdef",       "{End}{Home}{Enter}",             "abcdef",     13, "abc",          1, "ab»"},
  {"EndScrolls",                 1,  3, 10, "abcdef",       "{End}{Enter}",                   "abcdef",     13, "def",          4, "ab»"},
  {"LeftScrollsBack",            1,  3, 10, "abcdef",       "{End}{Left}{Left}{Left}{Left}{Enter}", "abcdef", 13, "cde",        1, "ab»"},
  {"RightScrolls",               1,  3, 10, "abcdef",       "{Right}{Right}{Right}{Right}{Enter}", "abcdef", 13, "bcd",         4, "ab»"},
  {"DeleteInside",               1,  5,  5, "abcd",         "{Right}{Del}{Enter}",            "acd",        13, "acd..",        2, "acd.."},
  {"InsertInsideScrolls",        1,  3, 10, "abcdef",       "{Right}{Right}{Right}Z{Enter}",  "abcZdef",    13, "bcZ",          4, "ab»"},
  {"OverwritePastField",         1,  3, 10, "abcdef",       "{Ins}wxyz{Enter}",               "wxyzef",     13, "xyz",          4, "wx»"},
  {"InsertToggles",              1,  5,  5, "abc",          "{Ins}{Ins}x{Enter}",             "xabc",       13, "xabc.",        2, "xabc."},
  {"WordRightStopsOnWord",       1, 10, 10, "ab  xy",       "{CRight}*{Enter}",               "ab  *xy",    13, "ab  *xy...",   6, "ab  *xy..."},
  {"WordLeftReturns",            1, 10, 10, "ab  xy",       "{CRight}{CLeft}*{Enter}",        "*ab  xy",    13, "*ab  xy...",   2, "*ab  xy..."},
  {"WordRightToEnd",             1, 10, 10, "ab  xy",       "{CRight}{CRight}*{Enter}",       "ab  xy*",    13, "ab  xy*...",   8, "ab  xy*..."},
  {"PunctuationSeparates",       1, 10, 10, "it's a-b",     "{CRight}{CRight}{CRight}*{Enter}", "it's a-*b", 13, "it's a-*b.", 9, "it's a-*b."},
  {"ApostropheSeparates",        1, 10, 10, "it's a-b",     "{CRight}*{Enter}",               "it'*s a-b",  13, "it'*s a-b.",   5, "it'*s a-b."},
  {"WordLeftScrolls",            1,  3, 20, "one two three","{End}{CLeft}{Enter}",            "one two three", 13, "thr",       1, "on»"},
  {"WordRightScrolls",           1,  3, 20, "one two three","{CRight}{CRight}{Enter}",        "one two three", 13, "wo ",       4, "on»"},
  {"LongerThanMaxIgnoresTyping", 1, 10,  3, "abcdef",       "x{Enter}",                       "abcdef",     13, "abcdef....",   1, "abcdef...."},
  {"LongerThanMaxRightStops",    1, 10,  3, "abcdef",       "{Right}{Right}{Right}{Right}{Right}{Enter}", "abcdef", 13, "abcdef....", 4, "abcdef...."},
  {"LongerThanMaxEndReaches",    1, 10,  3, "abcdef",       "{End}{Enter}",                   "abcdef",     13, "abcdef....",   7, "abcdef...."},
  {"LongerThanMaxWordRight",     1, 10,  3, "abc def",      "{CRight}{CRight}{Enter}",        "abc def",    13, "abc def...",   8, "abc def..."},
  {"LongerThanMaxOverwrites",    1, 10,  3, "abcdef",       "{Ins}wxyz{Enter}",               "wxydef",     13, "wxydef....",   4, "wxydef...."},
  {"DigitsOnlyInClass3",         3,  5,  5, "",             "a1b2{Enter}",                    "12",         13, "12...",        3, "12..."},
  {"HighCodesInClass1",          1,  5,  5, "",             "{#127}{#130}{#200}{#255}{Enter}", "⌂é╚\u00a0", 13, "⌂é╚\u00a0.", 5, "⌂é╚\u00a0."},
  {"HighCodesNotInClass2",       2,  5,  5, "",             "{#127}{#130}~{Enter}",           "~",          13, "~....",        2, "~...."},
  {"Class4NoLetters",            4,  9,  9, "",             "1a-Z[z@`{#123}~{Enter}",             "1-[@`{~",    13, "1-[@`{~..",    8, "1-[@`{~.."},
  {"Class5Letters",              5,  9,  9, "",             "aZ 1-{Enter}",                   "aZ ",        13, "aZ ......",    4, "aZ ......"},
  {"Class6Capitals",             6,  9,  9, "",             "aZ b1Y{Enter}",                  "Z Y",        13, "Z Y......",    4, "Z Y......"},
  {"Class7SmallLetters",         7,  9,  9, "",             "aZ b1Y{Enter}",                  "a b",        13, "a b......",    4, "a b......"},
  {"TabEnds",                    1,  5,  5, "ab",           "x{Tab}",                         "xab",        9,  "xab..",        2, "xab.."},
  {"CtrlOEnds",                  1,  5,  5, "ab",           "x{CtrlO}",                       "xab",        15, "xab..",        2, "xab.."},
  {"ShiftTabEnds",               1,  5,  5, "ab",           "x{STab}",                        "xab",        15, "xab..",        2, "xab.."},
  {"ExtendedScan13Ends",         1,  5,  5, "ab",           "x{0:13}",                        "xab",        13, "xab..",        2, "xab.."},
  {"ExtendedScan9Ends",          1,  5,  5, "ab",           "x{0:9}",                         "xab",        9,  "xab..",        2, "xab.."},
  {"OtherExtendedIgnored",       1,  5,  5, "ab",           "{F1}{Up}{Down}{0:8}{0:27}{0:0}{Enter}", "ab",  13, "ab...",        1, "ab..."},
  {"ControlCodesIgnored",        1,  5,  5, "ab",           "{#1}{#7}{#10}{#31}{Enter}",      "ab",         13, "ab...",        1, "ab..."},
};
// clang-format on

std::string CaseName(const testing::TestParamInfo<EditCase>& c) { return c.param.name; }
INSTANTIATE_TEST_SUITE_P(Keys, Edit, testing::ValuesIn(kEditCases), CaseName);

TEST(GetInputCall, StartsInInsertModeEveryTime) {
  MemoryBackend backend;
  StartConsole(backend);
  backend.AddKeys({Ext(82), 'x', 13});
  ShortString value("abc");
  Byte key = 0;
  SetCursor(kColumn, kRow);
  GetInput(1, ' ', 5, 5, key, value);
  EXPECT_EQ(value.view(), "xbc") << "overwrite in the first call";
  backend.AddText("y\r", 0);
  SetCursor(kColumn, kRow);
  GetInput(1, ' ', 5, 5, key, value);
  EXPECT_EQ(value.view(), "yxbc") << "insert again in the second";
}

TEST(GetInputCall, DrawsInTheCurrentColoursAndLeavesThem) {
  MemoryBackend backend;
  StartConsole(backend);
  SetForeground(14);
  SetBackground(1);
  backend.AddText("ab\r", 0);
  ShortString value;
  Byte key = 0;
  SetCursor(kColumn, kRow);
  backend.ops.clear();  // only the editor's own operations
  GetInput(1, ' ', 4, 4, key, value);
  EXPECT_EQ(TextAttribute(), 0x1E);
  for (int cell = 0; cell < 4; ++cell)
    EXPECT_EQ(AttributeAt(ScreenCells(), kColumn + cell, kRow), 0x1E) << "cell " << cell + 1;
  EXPECT_EQ(AttributeAt(ScreenCells(), kColumn + 4, kRow), 0x07);
  for (const auto& op : backend.ops) {
    EXPECT_NE(op.op, ConsoleOp::kSetForeground);
    EXPECT_NE(op.op, ConsoleOp::kSetBackground);
    EXPECT_NE(op.op, ConsoleOp::kKeyWaiting);
    EXPECT_NE(op.op, ConsoleOp::kDelay);
  }
}

// --- Character classes -------------------------------------------------------------------------

TEST(ClassSets, HoldTheirCounts) {
  const int counts[8] = {0, 224, 95, 10, 43, 53, 27, 27};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ClassSets[static_cast<std::size_t>(k)].Count(), counts[k]);
  EXPECT_EQ(WordChars.Count(), 62);
  for (int k = 1; k <= 7; ++k)
    for (int c = 0; c < 32; ++c) EXPECT_FALSE(ClassSet(k).Has(static_cast<Byte>(c)));
}

TEST(ClassSets, HoldTheirEdges) {
  EXPECT_TRUE(ClassSet(1).Has(32) && ClassSet(1).Has(255));
  EXPECT_TRUE(ClassSet(2).Has(126) && !ClassSet(2).Has(127));
  EXPECT_TRUE(ClassSet(3).Has('0') && ClassSet(3).Has('9') && !ClassSet(3).Has(' '));
  EXPECT_TRUE(ClassSet(4).Has('@') && ClassSet(4).Has('[') && ClassSet(4).Has('`'));
  EXPECT_TRUE(ClassSet(4).Has('{') && !ClassSet(4).Has('A') && !ClassSet(4).Has('z'));
  EXPECT_TRUE(ClassSet(5).Has(' ') && ClassSet(5).Has('A') && ClassSet(5).Has('z'));
  EXPECT_TRUE(!ClassSet(5).Has('@') && !ClassSet(5).Has('['));
  EXPECT_TRUE(ClassSet(6).Has('Z') && !ClassSet(6).Has('a'));
  EXPECT_TRUE(ClassSet(7).Has('a') && !ClassSet(7).Has('Z'));
  EXPECT_TRUE(WordChars.Has('0') && WordChars.Has('Z') && WordChars.Has('a'));
  EXPECT_TRUE(!WordChars.Has('-') && !WordChars.Has('\'') && !WordChars.Has('_'));
  EXPECT_EQ(&ClassSet(0), &ClassSets[0]);
  EXPECT_EQ(&ClassSet(8), &ClassSets[0]);
  EXPECT_EQ(&ClassSet(255), &ClassSets[0]);
}

}  // namespace
