// The field editor under long seeded random key sequences: after every key the frame shown while
// the editor waits must be the picture of the editing state (the text from FirstVisible, fill
// characters after it, the cursor on cell WindowColumn), the state must keep
// 1 <= WindowColumn <= Position <= L + 1 and WindowColumn <= Width + 1, and nothing outside the
// field may change. The state is followed by a small model of the key table that does no drawing.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "display/console.h"
#include "display/screen_image.h"
#include "getinput/getinput.h"
#include "memory_backend.h"
#include "screen_text.h"

namespace {

bool InRange(int c, int first, int last) { return c >= first && c <= last; }

// Class 1 has no upper bound, so 127 and the bytes above it pass there and in no other class.
// Class 4 is printable ASCII less the letters, so digits stay in.
bool InClass(int input_class, int c) {
  const bool small = InRange(c, 'a', 'z'), capital = InRange(c, 'A', 'Z');
  switch (input_class) {
    case 1:
      return c >= 32;
    case 2:
      return InRange(c, 32, 126);
    case 3:
      return InRange(c, '0', '9');
    case 4:
      return InRange(c, 32, 126) && !small && !capital;
    case 5:
      return c == ' ' || small || capital;
    case 6:
      return c == ' ' || capital;
    case 7:
      return c == ' ' || small;
    default:
      return false;
  }
}

bool IsWordChar(int c) {
  return InRange(c, '0', '9') || InRange(c, 'A', 'Z') || InRange(c, 'a', 'z');
}

// What the key table does to the text, Position, WindowColumn and the mode.
struct Model {
  int input_class, max_length, width;
  std::string value;
  // Must stay below value, from which it is initialised. The starting text may be longer than
  // max_length, and CheckFrame then allows this length instead.
  int start_length = static_cast<int>(value.size());
  int position = 1, window_column = 1;
  bool insert = true;

  int L() const { return static_cast<int>(value.size()); }
  int At(int i) const { return static_cast<unsigned char>(value[static_cast<std::size_t>(i - 1)]); }
  // Reads the character before i too, so i must lie in 2..L(); the word loops test for the ends
  // first.
  bool StartsWord(int i) const { return IsWordChar(At(i)) && !IsWordChar(At(i - 1)); }
  int FirstVisible() const { return position - window_column + 1; }
  // The window column stops at width + 1, the cell after the field; from there Position grows
  // alone and the text scrolls left. With width 3, four steps from 1 give column 4 and Position 5,
  // so FirstVisible is 2.
  void Advance() {
    if (window_column <= width) ++window_column;
    ++position;
  }
  void Retreat() {
    if (window_column > 1) --window_column;
    --position;
  }

  void Key(int key) {
    const auto at = static_cast<std::size_t>(position - 1);
    if (key == 8) {
      if (position == 1) return;
      if (insert)
        value.erase(at - 1, 1);
      else
        value[at - 1] = ' ';
      Retreat();
    } else if (key == 27) {
      value.clear();
      position = window_column = 1;
    } else if (key == Ext(71)) {
      position = window_column = 1;
    } else if (key == Ext(79)) {
      // Uses the old Position, so it must come before the next line. With width 5, L 10 and both
      // counters at 3, min(6, 11) gives column 6, then Position 11, and the cells show characters
      // 6 to 10.
      window_column = std::min(width + 1, window_column + L() + 1 - position);
      position = L() + 1;
    } else if (key == Ext(75)) {
      if (position > 1) Retreat();
    } else if (key == Ext(77)) {
      // The limit is on Position: in a starting text longer than max_length this key stops at
      // max_length + 1, while Ext(79) still reaches L + 1.
      if (position > max_length) return;
      if (position > L()) value += ' ';
      Advance();
    } else if (key == Ext(82)) {
      insert = !insert;
    } else if (key == Ext(83)) {
      if (position <= L()) value.erase(at, 1);
    } else if (key == Ext(115)) {
      if (position == 1) return;
      // Moves before it tests, so a cursor already on a word start goes to the word before. In "ab
      // cd" Position 6 goes to 4, then to 1. Testing for 1 first keeps StartsWord from reading
      // character 0.
      do Retreat();
      while (position != 1 && !StartsWord(position));
    } else if (key == Ext(116)) {
      if (position > L()) return;
      do Advance();
      while (position != L() + 1 && !StartsWord(position));
    } else if (key < 0x100 && InClass(input_class, key) &&
               (L() < max_length || (!insert && position <= max_length))) {
      // An insertion needs L below max_length because it lengthens the text; an overwrite needs
      // only Position within max_length, so a full text can still be changed in place.
      const char ch = static_cast<char>(key);
      if (insert)
        value.insert(at, 1, ch);
      else if (position == L() + 1)
        value += ch;
      else
        value[at] = ch;
      Advance();
    }
  }
};

ScreenImage Background() { return LetterBackground('a'); }

// Random keys, the editing keys and characters of every class much more often than the rest.
int RandomKey(std::mt19937& random) {
  // Repeated entries set the weights. Ext(59), Ext(72), 1, 10 and 31 match no branch of Key and
  // must change nothing; 13 is left out because the test sends it last.
  static const int keys[] = {'a',      'b',      'z',     'A',     'Q',     '0',      '7',
                             ' ',      ' ',      '-',     '\'',    '.',     '@',      '[',
                             '~',      127,      130,     200,     255,     8,        8,
                             8,        Ext(71),  Ext(79), Ext(75), Ext(75), Ext(75),  Ext(77),
                             Ext(77),  Ext(77),  Ext(82), Ext(83), Ext(83), Ext(115), Ext(115),
                             Ext(116), Ext(116), Ext(59), Ext(72), 1,       10,       31};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(keys) - 1);
  int key = keys[pick(random)];
  // Ext(59) is one entry in 42, so 27 comes about once in 168 keys, near twice a run; as it
  // empties the text, more of it would keep long texts rare.
  if (key == Ext(59) && random() % 4 == 0) key = 27;  // Escape now and then, not too often
  return key;
}

std::string Describe(const std::vector<int>& keys) {
  std::ostringstream out;
  for (int k : keys) out << (k & 0x100 ? "0:" : "") << (k & 0xFF) << ' ';
  return out.str();
}

// What is wrong with a frame shown between two keys, given the model's state; empty if nothing.
std::string CheckFrame(const Frame& frame, const Model& model, int column, int row, Byte fill,
                       const TextMemory& background) {
  // Checked before drawing: WindowColumn <= Position makes FirstVisible at least 1, which At below
  // relies on.
  if (!(1 <= model.window_column && model.window_column <= model.position &&
        model.position <= model.L() + 1 && model.window_column <= model.width + 1))
    return "state out of bounds: WindowColumn " + std::to_string(model.window_column) +
           ", Position " + std::to_string(model.position) + ", L " + std::to_string(model.L());
  if (model.L() > std::max(model.max_length, model.start_length))
    return "text longer than allowed: " + std::to_string(model.L());
  // The whole screen as it should be: the background, and the field in attribute 07h.
  TextMemory expected = background;
  for (int cell = 0; cell < model.width; ++cell) {
    const int i = model.FirstVisible() + cell;
    // Cells past the end of the text show fill: "abc" in width 5 with fill '.' is "abc..". Column
    // and row count from 1, the cell array from 0, row by row.
    expected[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1 + cell)] =
        Cell{i <= model.L() ? static_cast<Byte>(model.At(i)) : fill, 0x07};
  }
  if (frame.cells != expected) {
    for (std::size_t i = 0; i < expected.size(); ++i)
      if (frame.cells[i] != expected[i]) {
        const int c = static_cast<int>(i) % kScreenColumns + 1;
        const int r = static_cast<int>(i) / kScreenColumns + 1;
        return "cell at column " + std::to_string(c) + " row " + std::to_string(r) +
               ": field row\n" + RowText(frame.cells, row, column, column + model.width - 1) +
               "\nshould be\n" + RowText(expected, row, column, column + model.width - 1);
      }
  }
  if (frame.cursor_column != column + model.window_column - 1 || frame.cursor_row != row)
    return "cursor at column " + std::to_string(frame.cursor_column) + " row " +
           std::to_string(frame.cursor_row) + ", WindowColumn " +
           std::to_string(model.window_column);
  return "";
}

TEST(RandomKeys, ScreenAndStateStayInStepAfterEveryKey) {
  for (unsigned seed = 1; seed <= 200; ++seed) {
    // All choices come from this generator, so the seed in a failure message repeats the run,
    // given the same standard library's uniform_int_distribution.
    std::mt19937 random(seed);
    auto below = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int width = 1 + below(seed % 5 == 0 ? 30 : 8);
    // From 0 to 39, below or above the width; every third seed makes the longest text fill the
    // field exactly.
    const int max_length = seed % 3 == 0 ? width : below(40);
    const int input_class = 1 + below(7);
    // At most 80 - width, so the cell after the field, where the cursor may stand, is still on the
    // screen.
    const int column = 1 + below(80 - width);
    const int row = 1 + below(25);
    const Byte fill = seed % 2 ? '.' : ' ';
    std::string start;
    // Up to 49 characters, chosen without regard to the class or max_length.
    for (int i = below(seed % 4 == 0 ? 50 : 12); i > 0; --i) start += "aZ9 -'."[below(7)];

    MemoryBackend backend;
    StartConsole(backend);
    const ScreenImage background = Background();
    CopyToScreen(background);
    const TextMemory cells = ScreenCells();
    SetCursor(column, row);
    std::vector<int> keys;
    for (int i = 0; i < 300; ++i) keys.push_back(RandomKey(random));
    for (std::size_t i = 0; i < keys.size(); ++i)
      backend.AddKeys({keys[i]}, static_cast<std::int64_t>(i + 1));
    backend.AddKeys({13}, static_cast<std::int64_t>(keys.size() + 1));

    ShortString value(start);
    Byte terminator = 0;
    GetInput(static_cast<Byte>(input_class), fill, static_cast<Byte>(max_length),
             static_cast<Byte>(width), terminator, value);
    // Frame j is matched with the first j keys below, so a missing or extra frame would shift the
    // comparisons: 300 keys and the final 13 make 301.
    ASSERT_EQ(backend.frames.size(), keys.size() + 1) << "one frame before every key";

    Model model{input_class, max_length, width, start};
    for (std::size_t j = 0; j < backend.frames.size(); ++j) {
      if (j > 0) model.Key(keys[j - 1]);
      const std::string fault = CheckFrame(backend.frames[j], model, column, row, fill, cells);
      ASSERT_EQ(fault, "") << "seed " << seed << ", class " << input_class << ", width " << width
                           << ", max " << max_length << ", start \"" << start << "\", after " << j
                           << " keys: "
                           << Describe(
                                  {keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(j)});
    }
    // Frames show the cursor only while the editor waits; this also bounds the moves between them,
    // the cell after the field included.
    for (const RecordedOp& op : backend.ops)
      if (op.op == ConsoleOp::kSetCursor) {
        ASSERT_TRUE(op.a >= column && op.a <= column + width && op.b == row)
            << "seed " << seed << ": SetCursor(" << op.a << ", " << op.b << ")";
      }
    ASSERT_EQ(std::string(value.view()), model.value) << "seed " << seed;
    ASSERT_EQ(terminator, 13);
    // Whatever WindowColumn was at the end, 13 leaves the cursor on the cell after the field.
    ASSERT_EQ(CursorColumn(), column + width);
  }
}

}  // namespace
