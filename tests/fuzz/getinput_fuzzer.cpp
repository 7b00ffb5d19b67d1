// libFuzzer target: GetInput on the in-memory machine with arbitrary arguments (any class, fill
// character, lengths and widths, any starting text, the field anywhere on the screen) and an
// arbitrary stream of key bytes, ended by an Enter. Every call must end with a terminator, keep
// its text within its limits and write nothing outside the field's cells; anything else stops
// the run.
//
// Input: class, fill character, max length, width, column, row, length of the starting text,
// then that text, then the key bytes in DOS form (0 and a scan code for an extended key).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "display/console.h"
#include "display/screen_image.h"
#include "getinput/getinput.h"
#include "memory_backend.h"
#include "screen_text.h"

namespace {

// The in-memory machine, with the keys handed over as fast as the editor reads them.
class KeyStreamMachine : public MemoryBackend {
 public:
  explicit KeyStreamMachine(std::string_view keys) : keys_(keys) {}
  void Input(KeyQueue& queue, std::int64_t /*deadline_ms*/) override {
    if (next_ == keys_.size()) throw ScriptExhausted{};
    while (next_ < keys_.size() && queue.size() < KeyQueue::kCapacity)
      queue.Push(static_cast<Byte>(keys_[next_++]));
  }

 private:
  std::string_view keys_;
  std::size_t next_ = 0;
};

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const ScreenImage background = LetterBackground('a');
  if (size < 7) return 0;
  const Byte input_class = data[0];
  const Byte fill = data[1];
  const Byte max_length = data[2];
  const Byte width = data[3];
  const int column = 1 + data[4] % kScreenColumns;
  const int row = 1 + data[5] % kScreenRows;
  const std::size_t start_length = std::min<std::size_t>(data[6], size - 7);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 7, size - 7);
  const std::string_view start = rest.substr(0, start_length);
  std::string keys(rest.substr(start_length));
  keys += '\r';  // the input always ends: as Enter, or as the scan code 13 after a 0

  KeyStreamMachine machine(keys);
  StartConsole(machine);
  CopyToScreen(background);
  SetCursor(column, row);
  machine.ops.clear();
  ShortString value(start);
  Byte terminator = 0;
  try {
    GetInput(input_class, fill, max_length, width, terminator, value);
  } catch (const ScriptExhausted&) {
    Check(false);  // read on past the Enter
  }

  Check(terminator == 9 || terminator == 13 || terminator == 15);
  Check(value.size() <= std::max<std::size_t>(max_length, start.size()));
  for (std::size_t i = 0; i < value.size(); ++i) Check(value[i] >= 32);

  // The field as it is left: its cells, and the cursor on the cell after it.
  const int cells = std::min(static_cast<int>(width), kScreenColumns - column);
  Check(CursorColumn() == column + cells && CursorRow() == row);
  const Byte shown_fill = fill == 7 || fill == 8 || fill == 10 || fill == 13 ? Byte{' '} : fill;
  for (int cell = 0; cell < cells; ++cell) {
    const auto i = static_cast<std::size_t>(cell);
    Byte expected = i < value.size() ? value[i] : shown_fill;
    if (value.size() > static_cast<std::size_t>(cells) && cell == cells - 1) expected = 175;
    Check(CharacterAt(ScreenCells(), column + cell, row) == expected);
  }
  const TextMemory& screen = ScreenCells();
  for (int i = 0; i < kScreenCells; ++i) {
    const int c = i % kScreenColumns + 1, r = i / kScreenColumns + 1;
    if (r == row && c >= column && c < column + cells) continue;
    const Cell& cell = screen[static_cast<std::size_t>(i)];
    Check(cell.character == background.cells[static_cast<std::size_t>(2 * i)] &&
          cell.attribute == background.cells[static_cast<std::size_t>(2 * i + 1)]);
  }
  for (const RecordedOp& op : machine.ops)
    Check(op.op == ConsoleOp::kSetCursor || op.op == ConsoleOp::kWriteText ||
          op.op == ConsoleOp::kWriteChar || op.op == ConsoleOp::kReadKey);
  return 0;
}
