// The field editor on the in-memory machine: the keys and edge cases as tables of (class, width,
// max length, starting text, keys) and what the field ends with; the writes each key makes; the
// character classes; arguments outside the limits the forms keep to.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "display/console.h"
#include "display/cp437.h"
#include "display/screen_image.h"
#include "getinput/class_sets.h"
#include "getinput/getinput.h"
#include "memory_backend.h"
#include "screen_text.h"

namespace {

// The tests turn a column into a cell of the field with column - kColumn + 1, so column 10 is cell
// 1 and column 14 is cell 5.
constexpr int kColumn = 10;  // where the fields of these tests begin
constexpr int kRow = 5;

// Keys written as text: characters stand for themselves, and braces name the others: {Home},
// {End}, {Left}, {Right}, {Ins}, {Del}, {CLeft}, {CRight}, {BS}, {Esc}, {Enter}, {Tab}, {CtrlO},
// {STab}, {F1}, {#n} for code n and {0:n} for the extended key of scan code n.
std::vector<int> Keys(const std::string& script) {
  // The lookup below uses at(), which throws on a name that is not here, so a misspelt key stops
  // the test instead of dropping out of the script. STab is the extended code of scan code 15 and
  // CtrlO the plain code 15; they are different keys that end the field with the same terminator.
  static const std::map<std::string, int> named = {
      {"Home", Ext(71)}, {"End", Ext(79)},  {"Left", Ext(75)},   {"Right", Ext(77)},
      {"Ins", Ext(82)},  {"Del", Ext(83)},  {"CLeft", Ext(115)}, {"CRight", Ext(116)},
      {"Up", Ext(72)},   {"Down", Ext(80)}, {"F1", Ext(59)},     {"STab", Ext(15)},
      {"BS", 8},         {"Esc", 27},       {"Enter", 13},       {"Tab", 9},
      {"CtrlO", 15}};
  std::vector<int> keys;
  for (std::size_t i = 0; i < script.size(); ++i) {
    // Any opening brace starts a name, so the brace character itself has to be written {#123}. A
    // closing brace with no opening one before it stands for itself.
    if (script[i] != '{') {
      // The cast keeps bytes above 127 positive; with a signed char they would become negative key
      // codes.
      keys.push_back(static_cast<unsigned char>(script[i]));
      continue;
    }
    std::size_t close = script.find('}', i);
    std::string name = script.substr(i + 1, close - i - 1);
    // The text after the mark is read as a decimal number: {#130} gives the plain code 130, and
    // {0:13} gives Ext(13), which is a different key from {Enter}, the plain 13.
    if (name[0] == '#')
      keys.push_back(std::stoi(name.substr(1)));
    else if (name.rfind("0:", 0) == 0)
      keys.push_back(Ext(std::stoi(name.substr(2))));
    else
      keys.push_back(named.at(name));
    // This leaves i on the closing brace, and the loop's own increment then steps past it.
    i = close;
  }
  return keys;
}

// A screen full of letters in white on blue, so that any write outside the field shows.
ScreenImage Background() { return LetterBackground('A'); }

// The cells outside a field of `width` cells at `column` of `row` that differ from the
// background.
std::vector<std::string> ChangedOutsideField(int column, int row, int width) {
  // Characters and attributes are both compared, so a write of the right letter in the wrong
  // colour counts as a change too. An empty result means that nothing outside the field was
  // touched.
  const ScreenImage background = Background();
  std::vector<std::string> changed;
  for (int r = 1; r <= kScreenRows; ++r)
    for (int c = 1; c <= kScreenColumns; ++c) {
      // The range is half open: column 10 with width 5 leaves out columns 10 to 14. With width 0
      // no cell is left out and the whole screen is compared.
      if (r == row && c >= column && c < column + width) continue;
      // The background holds two bytes a cell, the character and then its attribute, row by row
      // from the top left. On a screen of 80 columns, column 10 of row 5 is at 2 * (4 * 80 + 9) =
      // 658.
      auto i = static_cast<std::size_t>(2 * ((r - 1) * kScreenColumns + c - 1));
      if (CharacterAt(ScreenCells(), c, r) != background.cells[i] ||
          AttributeAt(ScreenCells(), c, r) != background.cells[i + 1])
        changed.push_back("column " + std::to_string(c) + " row " + std::to_string(r));
    }
  return changed;
}

// One call of GetInput on a fresh machine over the background, the field at `start_column` of
// kRow. With a | anywhere in `keys`, every key comes a moment after the one before (the bars only
// group them for the reader); without one, the last key comes a moment after all the others.
// Either way the last frame shows the field just before the final key.
struct FieldRun {
  MemoryBackend backend;
  ShortString value;
  Byte terminator = 0;
  // Kept so that OpsText and Cells can count from the field's first cell wherever the field
  // starts.
  int column;
  std::vector<RecordedOp> start_ops;  // what was done before the first key

  // The whole call happens in the constructor, so once a FieldRun exists its value, terminator,
  // frames and operations are ready to check. The width comes before the maximum length here, as
  // in the tables.
  FieldRun(int input_class, int width, int max_length, std::string_view start, std::string keys,
           int fill = '.', int start_column = kColumn)
      : value(start), column(start_column) {
    StartConsole(backend);
    CopyToScreen(Background());
    SetCursor(column, kRow);
    // Cleared once the screen and cursor are set up, so that the recorded operations begin with
    // the editor's own.
    backend.ops.clear();
    if (keys.find('|') == std::string::npos) {
      std::vector<int> k = Keys(keys);
      // Written as i + 1 < size because size() - 1 would wrap round to a huge number for an empty
      // script.
      for (std::size_t i = 0; i + 1 < k.size(); ++i) backend.AddKeys({k[i]}, 0);
      if (!k.empty()) backend.AddKeys({k.back()}, 1);
    } else {
      // The text before each bar is read and then erased together with its bar, and what is left
      // after the last bar goes through the line below the loop. For "{End}|x|{Enter}" the keys
      // get the times 0, 1 and 2. The counter runs on within a group too, so a single bar is
      // enough to separate all the keys of a script.
      std::int64_t at = 0;
      for (std::size_t bar; (bar = keys.find('|')) != std::string::npos; keys.erase(0, bar + 1))
        for (int k : Keys(keys.substr(0, bar))) backend.AddKeys({k}, at++);
      for (int k : Keys(keys)) backend.AddKeys({k}, at++);
    }
    // GetInput takes the fill character and the maximum length before the width, which is not the
    // order of this constructor. Swapped arguments would still compile, as they are all cast to
    // Byte.
    GetInput(static_cast<Byte>(input_class), static_cast<Byte>(fill), static_cast<Byte>(max_length),
             static_cast<Byte>(width), terminator, value);
  }
  // Text comes back as UTF-8, so the tables can show character 130 as é and the mark for hidden
  // text as ».
  std::string Value() const { return Utf8(value.view()); }
  std::string Cells(const TextMemory& cells, int width) const {
    return RowText(cells, kRow, column, column + width - 1);
  }
  std::vector<std::string> ChangedOutside(int width) const {
    return ChangedOutsideField(column, kRow, width);
  }
  // The writes and cursor moves of the key read last but one (the last is the final key), as
  // text: @n is SetCursor to cell n of the field, "..." a WriteText, 'c' a WriteChar, BS
  // character 8.
  std::string OpsOfKeyBeforeLast() const { return OpsText(backend.frames.size() - 1, false); }
  // Everything done after the final key was read.
  std::string OpsAfterLastKey() const { return OpsText(backend.frames.size(), true); }

  // Picks operations in one of two ways. Normally it takes those recorded when frames_before
  // frames had been taken: the last frame comes just before the final key, so the work of the key
  // before it carries frames.size() - 1, and the work before the first frame carries 0. With
  // after_last_read it takes what follows the last key read and ignores the frame number.
  std::string OpsText(std::size_t frames_before, bool after_last_read) const {
    std::string out;
    std::size_t first = 0;
    // The loop runs to the end without stopping, so that the last read wins. Should no key have
    // been read, first stays 0 and all the operations are listed.
    if (after_last_read)
      for (std::size_t i = 0; i < backend.ops.size(); ++i)
        if (backend.ops[i].op == ConsoleOp::kReadKey) first = i + 1;
    for (std::size_t i = first; i < backend.ops.size(); ++i) {
      const RecordedOp& op = backend.ops[i];
      if (!after_last_read && op.frames_before != frames_before) continue;
      std::string item;
      // For a field starting in column 10, SetCursor to column 13 reads @4. A move to another row
      // gets "?row" added, so that it cannot match an expected text.
      if (op.op == ConsoleOp::kSetCursor)
        item = "@" + std::to_string(op.a - column + 1) + (op.b == kRow ? "" : "?row");
      else if (op.op == ConsoleOp::kWriteText)
        item = "\"" + Utf8(op.text) + "\"";
      else if (op.op == ConsoleOp::kWriteChar)
        item = op.a == 8 ? "BS" : "'" + Utf8(std::string(1, static_cast<char>(op.a))) + "'";
      else if (op.op == ConsoleOp::kReadKey)
        continue;
      else
        item = "op" + std::to_string(static_cast<int>(op.op));
      out += (out.empty() ? "" : " ") + item;
    }
    return out;
  }
};

// --- Editing ---------------------------------------------------------------------------------

struct EditCase {
  // Becomes the last part of the test's name, so it must be unique in the table and made of
  // letters and digits, as GoogleTest requires.
  const char* name;
  int input_class, width, max_length;
  // A plain C string, so a starting text with a zero byte in it cannot be given here; the test of
  // control codes passes a std::string with its length instead.
  const char* start;
  const char* keys;
  // What comes out:
  const char* value;
  int terminator;
  const char* shown;  // the field just before the final key
  int cursor_cell;    // the cursor's cell in the field then (width + 1: the cell after it)
  const char* final;  // the field on return
};

// Printed by its name, so test listings do not show the case's raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

// The fixture holds nothing, since each test builds its own FieldRun from the case it is given.
class Edit : public testing::TestWithParam<EditCase> {};

// Looks at the field twice, as the view while editing differs from the one on return. In
// TypingScrolls six letters go into four cells: before Enter the view has scrolled to "cdef" with
// the cursor in cell 5, just after the field. On return the view is back at the start of the text
// and reads "abc»", the last cell marking that more text follows.
TEST_P(Edit, EndsWithTheFieldAndTextExpected) {
  const EditCase& c = GetParam();
  FieldRun run(c.input_class, c.width, c.max_length, c.start, c.keys);
  // The last frame is a copy of the screen taken before the final key, while ScreenCells() further
  // down is the screen after GetInput has returned.
  const Frame& before_end = run.backend.frames.back();
  EXPECT_EQ(run.Value(), c.value);
  EXPECT_EQ(run.terminator, c.terminator);
  EXPECT_EQ(run.Cells(before_end.cells, c.width), c.shown);
  EXPECT_EQ(before_end.cursor_column - kColumn + 1, c.cursor_cell);
  EXPECT_EQ(before_end.cursor_row, kRow);
  EXPECT_EQ(run.Cells(ScreenCells(), c.width), c.final);
  // This holds however short the text is: an empty field of width 5 still leaves the cursor in
  // column 15.
  EXPECT_EQ(CursorColumn(), kColumn + c.width) << "on return the cursor is after the field";
  EXPECT_EQ(CursorRow(), kRow);
  EXPECT_EQ(run.ChangedOutside(c.width), std::vector<std::string>{});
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
// The prefix Keys is used for the Writes tests as well; the names do not clash because the suite's
// name is part of them.
INSTANTIATE_TEST_SUITE_P(Keys, Edit, testing::ValuesIn(kEditCases), CaseName);

TEST(GetInputCall, StartsInInsertModeEveryTime) {
  MemoryBackend backend;
  StartConsole(backend);
  // Insert switches to overwriting, so x replaces the a instead of pushing it along, and "abc"
  // becomes "xbc".
  backend.AddKeys({Ext(82), 'x', 13});
  ShortString value("abc");
  Byte key = 0;
  SetCursor(kColumn, kRow);
  GetInput(1, ' ', 5, 5, key, value);
  EXPECT_EQ(value.view(), "xbc") << "overwrite in the first call";
  backend.AddText("y\r", 0);
  // The first call left the cursor after its field, in column 15, and GetInput draws from where
  // the cursor stands. Without this move the second field would begin there.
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
  // This has to come after the colours are set, or those two calls would be found by the loop
  // below and fail the test.
  backend.ops.clear();  // only the editor's own operations
  GetInput(1, ' ', 4, 4, key, value);
  // 0x1E is background 1 in the high four bits and foreground 14 in the low four. The same value
  // must be current after the call and stored in all four cells of the field.
  EXPECT_EQ(TextAttribute(), 0x1E);
  for (int cell = 0; cell < 4; ++cell)
    EXPECT_EQ(AttributeAt(ScreenCells(), kColumn + cell, kRow), 0x1E) << "cell " << cell + 1;
  // The cell just after the field keeps the attribute 0x07 of the fresh screen, although the
  // cursor ends there.
  EXPECT_EQ(AttributeAt(ScreenCells(), kColumn + 4, kRow), 0x07);
  // The editor must wait by reading a key: asking whether one is waiting, or pausing between such
  // questions, fails here as surely as setting a colour.
  for (const auto& op : backend.ops) {
    EXPECT_NE(op.op, ConsoleOp::kSetForeground);
    EXPECT_NE(op.op, ConsoleOp::kSetBackground);
    EXPECT_NE(op.op, ConsoleOp::kKeyWaiting);
    EXPECT_NE(op.op, ConsoleOp::kDelay);
  }
}

// --- Writes ----------------------------------------------------------------------------------

struct WritesCase {
  const char* name;
  int input_class, width, max_length;
  const char* start;
  const char* keys;    // the key of interest is the one before the final Enter
  // An empty text means that the key must neither write nor move the cursor.
  const char* writes;  // what that key did
};

void PrintTo(const WritesCase& c, std::ostream* os) { *os << c.name; }

// An empty fixture like Edit, kept as a suite of its own because its cases have another type.
class Writes : public testing::TestWithParam<WritesCase> {};

// Compares the exact operations, so a change that leaves the same picture by other writes fails
// here while the Edit tests still pass. In TypeInFront the x redraws from cell 1: "xabc" is
// written, one fill follows it, BS steps back over the fill, and @2 puts the cursor after the x.
// In Delete that one fill is what wipes the old c, as "bc" ends one cell earlier than "abc" did.
TEST_P(Writes, OnlyWhatChanges) {
  const WritesCase& c = GetParam();
  FieldRun run(c.input_class, c.width, c.max_length, c.start, c.keys);
  EXPECT_EQ(run.OpsOfKeyBeforeLast(), c.writes) << c.keys;
}

// clang-format off
const WritesCase kWritesCases[] = {
  // Moving inside the field writes one character a step.
  {"RightInside",           1,  5,  5, "abc",    "{Right}|{Enter}",                   "'a'"},
  {"LeftInside",            1,  5,  5, "abc",    "{End}|{Left}|{Enter}",              "BS"},
  {"EndInside",             1,  5,  5, "abc",    "{End}|{Enter}",                     "'a' 'b' 'c'"},
  {"RightAppendsSpace",     1,  5,  5, "ab",     "{End}|{Right}|{Enter}",             "' '"},
  // A character at the end of an unscrolled text, or over another, is written alone.
  {"TypeIntoEmpty",         1,  5,  5, "",       "x|{Enter}",                         "'x'"},
  {"TypeAtEnd",             1,  5,  5, "ab",     "{End}|x|{Enter}",                   "'x'"},
  {"OverwriteInside",       1,  5,  5, "abc",    "{Ins}|x|{Enter}",                   "'x'"},
  {"OverwriteAtEnd",        1,  5,  5, "abc",    "{Ins}|{End}|x|{Enter}",             "'x'"},
  {"TypeIntoLastCell",      1,  3,  9, "ab",     "{End}|x|{Enter}",                   "'x'"},
  {"OverwriteBackspace",    1,  5,  5, "abc",    "{Ins}|{End}|{BS}|{Enter}",          "BS ' ' BS"},
  {"OverwriteBackspaceOut", 1,  3,  9, "abc",    "{Ins}|{End}|{BS}|{Enter}",          "BS ' ' BS"},
  // Keys that do nothing write nothing.
  {"Insert",                1,  5,  5, "abc",    "{Ins}|{Enter}",                     ""},
  {"OtherExtended",         1,  5,  5, "abc",    "{F1}|{Enter}",                      ""},
  {"NotInClass",            3,  5,  5, "12",     "x|{Enter}",                         ""},
  {"TypingIntoFull",        1,  5,  2, "ab",     "x|{Enter}",                         ""},
  {"BackspaceAtFirst",      1,  5,  5, "abc",    "{BS}|{Enter}",                      ""},
  {"LeftAtFirst",           1,  5,  5, "abc",    "{Left}|{Enter}",                    ""},
  {"WordLeftAtFirst",       1,  5,  5, "abc",    "{CLeft}|{Enter}",                   ""},
  {"DeleteAtEnd",           1,  5,  5, "abc",    "{End}|{Del}|{Enter}",               ""},
  {"WordRightAtEnd",        1,  5,  5, "abc",    "{End}|{CRight}|{Enter}",            ""},
  {"RightAtMaxLength",      1,  5,  3, "abc",    "{End}|{Right}|{Enter}",             ""},
  {"EndAtEnd",              1,  5,  5, "abc",    "{End}|{End}|{Enter}",               ""},
  // The keys that change the view from the first cell on redraw it, with at most Width + 1
  // characters.
  {"TypeInFront",           1,  5,  5, "abc",    "x|{Enter}",                         "@1 \"xabc\" '.' BS @2"},
  {"Delete",                1,  5,  5, "abc",    "{Del}|{Enter}",                     "@1 \"bc\" '.' BS @1"},
  {"DeleteLast",            1,  3,  3, "abc",    "{Right}|{Right}|{Del}|{Enter}",     "@1 \"ab\" '.' BS @3"},
  {"DeleteInFullField",     1,  3,  9, "abcd",   "{Del}|{Enter}",                     "@1 \"bcd\" @1"},
  {"BackspaceInsert",       1,  5,  5, "abc",    "{End}|{BS}|{Enter}",                "@1 \"ab\" '.' BS @3"},
  {"Home",                  1,  5,  5, "abc",    "{End}|{Home}|{Enter}",              "@1 @1 \"abc\" '.' BS @1"},
  {"EndScrolled",           1,  3, 10, "abcdef", "{End}|{Enter}",                     "'a' 'b' 'c' @1 \"def\" @4"},
  {"EndFromScrolled",       1,  3, 10, "abcdef", "{Right}|{Right}|{Right}|{Right}|{End}|{Enter}", "@1 \"def\" @4"},
  {"TypeScrolled",          1,  3, 10, "abc",    "{End}|x|{Enter}",                   "@1 \"bcx\" @4"},
  {"OverwriteScrolled",     1,  3, 10, "abcdef", "{Ins}|{Right}|{Right}|{Right}|x|{Enter}", "@1 \"bcx\" @4"},
  {"RightScrolled",         1,  3, 10, "abcdef", "{Right}|{Right}|{Right}|{Right}|{Enter}", "@1 \"bcd\" @4"},
  {"LeftScrolled",          1,  3, 10, "abcdef", "{End}|{Left}|{Left}|{Left}|{Left}|{Enter}", "@1 \"cde\" @1"},
  {"OverwriteBackspaceAtFirstCell", 1, 3, 10, "abcdef", "{End}|{Ins}|{Left}|{Left}|{Left}|{BS}|{Enter}", "@1 \" de\" @1"},
  {"WordRight",             1, 10, 10, "ab  xy", "{CRight}|{Enter}",                  "'a' 'b' ' ' ' ' @1 \"ab  xy\" '.' BS @5"},
  {"WordLeft",              1, 10, 10, "ab  xy", "{End}|{CLeft}|{Enter}",             "BS BS @1 \"ab  xy\" '.' BS @5"},
  {"WordRightScrolled",     1,  3, 10, "ab cd",  "{CRight}|{CRight}|{Enter}",         "@1 \" cd\" @4"},
  // Escape fills the field from its last cell back to its first.
  {"Escape",                1,  3,  3, "abc",    "{End}|{Esc}|{Enter}",               "@4 BS '.' BS BS '.' BS BS '.' BS"},
};
// clang-format on

std::string WritesName(const testing::TestParamInfo<WritesCase>& c) { return c.param.name; }
INSTANTIATE_TEST_SUITE_P(Keys, Writes, testing::ValuesIn(kWritesCases), WritesName);

TEST(WritesOfACall, StartFillsTheFieldThenShowsTheText) {
  FieldRun run(1, 5, 9, "abc", "{Enter}");
  std::string start;
  for (const auto& op : run.backend.ops) {
    // Stops at the first key read, since drawing the field on return writes fill characters as
    // well and would add to the count.
    if (op.op == ConsoleOp::kReadKey) break;
    // Only single characters are collected, so the "abc" written as a text is not in the result.
    // That leaves five dots for the empty field, one dot after the text in cell 4, and the
    // backspace over it.
    if (op.op == ConsoleOp::kWriteChar) start += static_cast<char>(op.a);
  }
  EXPECT_EQ(start, "......\b") << "five fills one at a time, then the redraw's fill and BS";
  EXPECT_EQ(run.OpsText(0, false), "'.' '.' '.' '.' '.' @1 \"abc\" '.' BS @1");
}

// What is drawn depends on the text's length against the width. Three characters in five cells get
// two fills and in three cells none; four in three cells show two and the mark. A width of 1
// leaves room for the mark alone, and an empty text is not written at all, so the fills follow the
// cursor move directly.
TEST(WritesOfACall, EndDrawsTheWholeFieldOnce) {
  EXPECT_EQ(FieldRun(1, 5, 9, "abc", "{Enter}").OpsAfterLastKey(), "@1 \"abc\" '.' '.'");
  EXPECT_EQ(FieldRun(1, 3, 9, "abc", "{Enter}").OpsAfterLastKey(), "@1 \"abc\"");
  EXPECT_EQ(FieldRun(1, 3, 9, "abcd", "{Enter}").OpsAfterLastKey(), "@1 \"ab\" '»'");
  EXPECT_EQ(FieldRun(1, 1, 9, "ab", "{Enter}").OpsAfterLastKey(), "@1 '»'");
  EXPECT_EQ(FieldRun(1, 2, 9, "", "{Enter}").OpsAfterLastKey(), "@1 '.' '.'");
}

// --- Arguments outside the limits ------------------------------------------------------------

TEST(OutsideTheLimits, ClassOutside1To7AcceptsNothingButEditsStill) {
  for (int input_class : {0, 8, 255}) {
    // The x and the typed space are both refused, as these classes hold no characters. End and BS
    // then remove the b, and Right at the end of the text adds a space without asking the class,
    // which gives "a ".
    FieldRun run(input_class, 5, 5, "ab", "x {End}{BS}{Right}{Enter}");
    EXPECT_EQ(run.Value(), "a ") << "class " << input_class;
    EXPECT_EQ(run.Cells(ScreenCells(), 5), "a ...");
  }
}

TEST(OutsideTheLimits, WidthZeroEditsUnseen) {
  // The text goes from "ab" to "xab" and "xaby"; Left and BS take out the b, leaving "xay". CLeft
  // goes to the start, Del leaves "ay", z makes "zay", and Esc empties it. Then c and d are typed,
  // and e, though in overwrite mode, is added at the end for "cde".
  FieldRun run(1, 0, 5, "ab", "x{End}y{Left}{BS}{CLeft}{Del}z{Esc}{Home}cd{Ins}e{Enter}");
  EXPECT_EQ(run.Value(), "cde");
  EXPECT_EQ(run.terminator, 13);
  // Width 0 leaves out no cell, so this checks that the whole screen is as it was.
  EXPECT_EQ(run.ChangedOutside(0), std::vector<std::string>{});
  for (const auto& op : run.backend.ops) {
    EXPECT_NE(op.op, ConsoleOp::kWriteChar) << "character " << op.a;
    EXPECT_NE(op.op, ConsoleOp::kWriteText) << op.text;
    // Moving the cursor is allowed, but only to the column where the field starts.
    if (op.op == ConsoleOp::kSetCursor) {
      EXPECT_EQ(op.a, kColumn);
    }
  }
  EXPECT_EQ(CursorColumn(), kColumn);
}

TEST(OutsideTheLimits, FieldIsCutAtColumn79) {
  // Of the ten cells asked for from column 75, only columns 75 to 79 are used. The maximum length
  // of 20 is not cut with them, so all eight letters are kept; as they do not fit in five cells,
  // the field ends as four letters and the mark.
  FieldRun run(1, 10, 20, "", "abcdefgh{Enter}", '.', 75);
  EXPECT_EQ(run.Value(), "abcdefgh");
  EXPECT_EQ(run.Cells(ScreenCells(), 5), "abcd»");
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), kRow);
  EXPECT_EQ(run.ChangedOutside(5), std::vector<std::string>{});
  EXPECT_EQ(run.backend.frames.back().cursor_column, 80) << "typing stopped on column 80";
}

TEST(OutsideTheLimits, FieldStartingInColumn80HasNoCells) {
  // The letters go in front of the starting q, giving "abcq", and End with BS removes the q. The
  // value is edited as usual while the screen, column 80 included, stays untouched.
  FieldRun run(1, 3, 20, "q", "abc{End}{BS}{Enter}", '.', 80);
  EXPECT_EQ(run.Value(), "abc");
  EXPECT_EQ(run.ChangedOutside(0), std::vector<std::string>{});
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), kRow);
}

TEST(OutsideTheLimits, FieldOnTheLastRowNeverScrolls) {
  MemoryBackend backend;
  StartConsole(backend);
  CopyToScreen(Background());
  // Twenty cells from column 70 would run past the edge; the field keeps columns 70 to 79. A
  // character written in column 80 of row 25 would scroll a text screen, which the comparison with
  // the background at the end would show.
  SetCursor(70, 25);
  // The keys reach the end of the text, empty it with Escape (27) and type again, so drawing,
  // wiping and redrawing all happen on the last row. "xyz" becomes "abxyz", then "abxyzc", then
  // nothing, then "d".
  backend.AddKeys({'a', 'b', Ext(79), 'c', 27, 'd', 13});
  ShortString value("xyz");
  Byte key = 0;
  GetInput(1, '.', 20, 255, key, value);
  EXPECT_EQ(value.view(), "d");
  EXPECT_EQ(RowText(ScreenCells(), 25, 70, 79), "d.........");
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(ChangedOutsideField(70, 25, 10), std::vector<std::string>{});
}

TEST(OutsideTheLimits, MaxLength255FillsTheWholeString) {
  const std::string start(254, 'a');
  // The x takes the last free place, number 255. After that y is refused, Right cannot append a
  // space, and z has no character to overwrite at the end. Back at the start in insert mode, q is
  // refused because the string is full, so nothing is pushed off its end.
  FieldRun run(1, 10, 255, start, "{End}xy{Right}{Ins}z{Home}{Ins}q{Enter}");
  EXPECT_EQ(run.value.size(), 255u);
  EXPECT_EQ(run.Value(), start + "x") << "y, Right and z found no room";
  EXPECT_EQ(run.Cells(ScreenCells(), 10), "aaaaaaaaa»");
}

TEST(OutsideTheLimits, StartingTextOf255Characters) {
  std::string start;
  // Running through the alphabet makes neighbouring characters differ, so a view that is off by
  // one cell does not match, as it would with 254 equal letters.
  for (int i = 0; i < 255; ++i) start += static_cast<char>('a' + i % 26);
  // All 255 characters are letters and so form one word: CLeft goes from the end straight to the
  // start, and CRight straight back to the end, where Del finds nothing.
  FieldRun run(1, 10, 255, start, "{End}{Right}x{CLeft}{CRight}{Del}{Enter}");
  EXPECT_EQ(run.Value(), start) << "no room for x and nothing to delete at the end";
  // At the end the view holds the last ten characters, those from index 245 on, with the cursor in
  // the cell after the field.
  EXPECT_EQ(run.Cells(run.backend.frames.back().cells, 10), start.substr(245));
  EXPECT_EQ(run.backend.frames.back().cursor_column, kColumn + 10);

  // Two backspaces leave 253 characters, and Left puts the cursor on the last of them, at index
  // 252, which Q then overwrites.
  FieldRun edited(1, 10, 255, start, "{End}{BS}{BS}{Ins}{Left}Q{Enter}");
  EXPECT_EQ(edited.Value(), start.substr(0, 252) + "Q");
  // The view still starts at index 245, although the text is now shorter: seven old characters,
  // the Q and two fills make up the ten cells.
  EXPECT_EQ(edited.Cells(edited.backend.frames.back().cells, 10), start.substr(245, 7) + "Q..");
}

TEST(OutsideTheLimits, ControlCodesInTheStartingTextBecomeSpaces) {
  // The literal is split because a hex escape takes in all the hex digits that follow it: "\x08b"
  // in one piece would be read as a single number. The length 8 is given so that the final zero
  // byte counts as part of the text.
  FieldRun run(1, 8, 8,
               std::string("a\x08"
                           "b\x0A"
                           "c\x07\x0D\x00",
                           8),
               "{End}{Enter}");
  // Each of the five control codes becomes one space, so the length stays 8 and the letters keep
  // their places.
  EXPECT_EQ(run.Value(), "a b c   ");
  EXPECT_EQ(run.Cells(ScreenCells(), 8), "a b c   ");
  EXPECT_EQ(run.backend.bells, 0);
  EXPECT_EQ(run.ChangedOutside(8), std::vector<std::string>{});
}

TEST(OutsideTheLimits, FillCharacterTheConsoleActsOnIsASpace) {
  for (int fill : {7, 8, 10, 13}) {
    // The keys pass through the different places where fills are written: the empty field at the
    // start, the redraw after BS, the wiping by Escape and the drawing on return. Written as they
    // are, these codes would ring the bell or move the cursor instead of filling a cell.
    FieldRun run(1, 5, 9, "ab", "{End}{BS}{Esc}x{Enter}", fill);
    EXPECT_EQ(run.Cells(ScreenCells(), 5), "x    ") << "fill " << fill;
    EXPECT_EQ(run.backend.bells, 0);
    EXPECT_EQ(run.ChangedOutside(5), std::vector<std::string>{});
  }
}

TEST(OutsideTheLimits, OtherControlCodesFillAsTheirGlyphs) {
  // Code 1 has a glyph in code page 437, the smiling face, and the console does not act on it, so
  // it fills the two cells after "ab" as it is.
  FieldRun run(1, 4, 9, "ab", "{Enter}", 1);
  EXPECT_EQ(run.Cells(ScreenCells(), 4), "ab☺☺");
}

// --- Character classes -------------------------------------------------------------------------

TEST(ClassSets, HoldTheirCounts) {
  // Class 1 holds codes 32 to 255 (224) and class 2 codes 32 to 126 (95). Class 4 is class 2
  // without the 52 letters (43), class 5 the letters and the space (53), and classes 6 and 7 have
  // 26 letters and the space each (27). Entry 0 is empty.
  const int counts[8] = {0, 224, 95, 10, 43, 53, 27, 27};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(ClassSets[static_cast<std::size_t>(k)].Count(), counts[k]);
  // The 52 letters and the 10 digits.
  EXPECT_EQ(WordChars.Count(), 62);
  // No class may let in a code below 32, so typing can never put a control code into the text.
  for (int k = 1; k <= 7; ++k)
    for (int c = 0; c < 32; ++c) EXPECT_FALSE(ClassSet(k).Has(static_cast<Byte>(c)));
}

// Tests the characters on either side of each boundary, where a range is most easily off by one: @
// and [ stand just before A and just after Z, and ` and { just before a and just after z.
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
  // Addresses are compared, not contents: a class outside 1 to 7 must give the empty entry 0
  // itself, so that its number is never used as an index.
  EXPECT_EQ(&ClassSet(0), &ClassSets[0]);
  EXPECT_EQ(&ClassSet(8), &ClassSets[0]);
  EXPECT_EQ(&ClassSet(255), &ClassSets[0]);
}

}  // namespace
