// What the animation tests share: a menu picture to start from, the menu drawn on it as the
// shell draws it, scenes painted on that picture, screens shown as text rows plus colour rows,
// and the list of every cell write replayed from the console record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "apps/answers.h"
#include "apps/menu_items.h"
#include "apps/menu_screen.h"
#include "display/console.h"
#include "memory_backend.h"

namespace animation_test {

inline const std::string kItem1 = "  apply as an artist  ";
inline const std::string kItem2 = "   apply as a coder   ";
inline const std::string kItem3 = "  apply for a distro  ";
inline constexpr Byte kNormal = 0x0C;
inline constexpr Byte kHighlight = 0x4C;

// The menu picture without its items: decorations around the question window (rows 1 to 16,
// 24 and 25, and rows 17 to 23 left and right of columns 25 to 62), and blanks elsewhere; row 19
// holds nothing from column 25 on.
inline ScreenImage BareMenuPicture() {
  ScreenImage image{80, 25, 4000, {}};
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool window = row >= 17 && row <= 23 && column >= 25 && column <= 62;
      const bool decorated = !window && !(row == 19 && column >= 25);
      const auto i = static_cast<std::size_t>(2 * ((row - 1) * 80 + column - 1));
      image.cells[i] = decorated ? static_cast<Byte>(0xB0 + (row + column) % 3) : ' ';
      image.cells[i + 1] = decorated ? static_cast<Byte>(0x01 + row % 6) : 0x07;
    }
  }
  return image;
}

// The three items with `item` highlighted, drawn as the menu draws them (the menu is the
// shell's, which these tests do not link).
inline void DrawMenuItems(ApplicationKind item) {
  for (int i = 0; i < 3; ++i) {
    SetCursor(kMenuItemColumn, kMenuItemFirstRow + i);
    if (i == 0) SetForeground(kItemForeground);
    SetBackground(item == i + 1 ? kHighlightBackground : kNormalBackground);
    WriteText(MenuItems[static_cast<std::size_t>(i)]);
  }
}

// A text placed on the screen in one attribute; a scene is what the item rows show during one
// wait, painted on the bare picture in order.
struct Shown {
  int row;
  int column;
  std::string text;
  Byte attribute;
};
using Scene = std::vector<Shown>;

inline TextMemory Paint(const Scene& scene, const TextMemory& base) {
  TextMemory cells = base;
  for (const Shown& s : scene) {
    for (std::size_t i = 0; i < s.text.size() && s.column + static_cast<int>(i) <= 80; ++i) {
      auto index = static_cast<std::size_t>((s.row - 1) * 80 + s.column - 1) + i;
      cells[index] = Cell{static_cast<Byte>(s.text[i]), s.attribute};
    }
  }
  return cells;
}

// How many columns of row 19 lie between its first and last cell on a red background,
// both included; 0 when none is red.
inline int RedSpanOnRow19(const TextMemory& cells) {
  int first = 0, last = 0;
  for (int c = 1; c <= 80; ++c) {
    if ((AttributeAt(cells, c, 19) & 0x70) != 0x40) continue;
    if (first == 0) first = c;
    last = c;
  }
  return first == 0 ? 0 : last - first + 1;
}

// Rows as they are seen: for each row its text, then the background of every cell, then the
// foreground of every cell that is not blank ('.' for black, a blank where nothing shows).
inline std::string Seen(const TextMemory& cells, int from_row, int to_row) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (int row = from_row; row <= to_row; ++row) {
    std::string background, foreground;
    for (int column = 1; column <= 80; ++column) {
      Byte a = AttributeAt(cells, column, row);
      Byte b = static_cast<Byte>((a >> 4) & 0x0F);  // blink shows as 8 and up
      background += b == 0 ? '.' : kDigits[b];
      foreground += IsBlank(CharacterAt(cells, column, row)) ? ' ' : kDigits[a & 0x0F];
    }
    out += std::to_string(row) + " |" + RowText(cells, row) + "|\n";
    out += "bg |" + background + "|\nfg |" + foreground + "|\n";
  }
  return out;
}

// One WriteText or WriteChar: where it started, what it wrote, in what attribute, how many
// frames had been shown before it, and whether it was a WriteChar.
struct Write {
  int row;
  int column;
  int last_column;  // where its last character went; past column 80 it wraps onto the next row
  int last_row;
  std::string text;
  Byte attribute;
  std::size_t frame;
  bool by_char;
};

// Replays the record of console operations from the cursor and attribute current before it.
inline std::vector<Write> Writes(const std::vector<RecordedOp>& ops, int column, int row,
                                 Byte attribute) {
  std::vector<Write> out;
  for (const RecordedOp& op : ops) {
    switch (op.op) {
      case ConsoleOp::kSetCursor:
        if (op.a >= 1 && op.a <= 80 && op.b >= 1 && op.b <= 25) column = op.a, row = op.b;
        break;
      case ConsoleOp::kSetForeground:
        attribute = static_cast<Byte>((attribute & 0x70) | (op.a & 0x0F) | (op.a > 15 ? 0x80 : 0));
        break;
      case ConsoleOp::kSetBackground:
        attribute = static_cast<Byte>((attribute & 0x8F) | ((op.a & 7) << 4));
        break;
      case ConsoleOp::kWriteText:
      case ConsoleOp::kWriteChar: {
        const bool by_char = op.op == ConsoleOp::kWriteChar;
        std::string text = by_char ? std::string(1, static_cast<char>(op.a)) : op.text;
        Write w{row, column, column, row, text, attribute, op.frames_before, by_char};
        for (char c : text) {
          EXPECT_GE(static_cast<Byte>(c), 32) << "a control character in " << text;
          w.last_column = column, w.last_row = row;
          if (++column > 80) column = 1, ++row;
        }
        out.push_back(w);
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// The animation under test, run on a fresh machine from a prepared screen.
class AnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    StartConsole(backend);
    for (ShortString& answer : Answers) answer.Clear();
    bare_picture = BareMenuPicture();
    CopyToScreen(bare_picture);
    bare = ScreenCells();
  }
  // Forgets what was recorded so far, remembering where the cursor and attribute stand.
  void StartRecording() {
    backend.ops.clear();
    backend.frames.clear();
    start_column = CursorColumn();
    start_row = CursorRow();
    start_attribute = TextAttribute();
  }
  std::vector<Write> RecordedWrites() const {
    return Writes(backend.ops, start_column, start_row, start_attribute);
  }
  // Every frame shown against the expected scenes, and the rest of the screen unchanged.
  void ExpectFrames(const std::vector<Scene>& scenes, std::size_t first_frame = 0) {
    ASSERT_GE(backend.frames.size(), first_frame + scenes.size());
    for (std::size_t i = 0; i < scenes.size(); ++i) {
      const TextMemory& shown = backend.frames[first_frame + i].cells;
      const TextMemory expected = Paint(scenes[i], bare);
      ASSERT_EQ(Seen(shown, 17, 23), Seen(expected, 17, 23)) << "frame " << first_frame + i + 1;
      ASSERT_EQ(Seen(shown, 1, 16) + Seen(shown, 24, 25), Seen(bare, 1, 16) + Seen(bare, 24, 25))
          << "frame " << first_frame + i + 1;
    }
  }

  MemoryBackend backend;
  ScreenImage bare_picture{};
  TextMemory bare{};
  int start_column = 1;
  int start_row = 1;
  Byte start_attribute = 0;
};

}  // namespace animation_test
