// The tests' machine: scripted keys, a virtual clock that jumps on every wait, and a record of
// every console operation and of every present as a frame. Nothing sleeps.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "display/console_backend.h"
#include "display/screen.h"

// An extended key in a script: 0 and then `scan` on the next read.
constexpr int Ext(int scan) { return 0x100 | scan; }

// Thrown by the backend's Exit: the program has ended.
struct ProgramEnded {
  int code;
  std::string report;
  std::string appendix;
};

// Thrown when the program waits for a key and the script has none left.
struct ScriptExhausted {};

struct RecordedOp {
  ConsoleOp op;
  int a;
  int b;
  std::string text;
  std::int64_t time;
  std::size_t frames_before;  // how many frames had been presented when it ran
};

struct Frame {
  std::int64_t time;
  unsigned wait_ms;  // the Delay this frame is shown for; 0 for a key wait or the end
  TextMemory cells;
  int cursor_column;
  int cursor_row;
  Palette palette;
};

class MemoryBackend : public ConsoleBackend, public ConsoleRecorder {
 public:
  // Keys that become available at virtual time `at_ms`: character codes, or Ext(scan).
  void AddKeys(std::initializer_list<int> keys, std::int64_t at_ms = 0);
  // CP437 characters typed at `at_ms`.
  void AddText(std::string_view text, std::int64_t at_ms = 0);
  // Ctrl-Break at `at_ms`.
  void AddBreak(std::int64_t at_ms = 0);
  // CP437 characters (control characters too) that come inside a bracketed paste at `at_ms`.
  void AddPaste(std::string_view text, std::int64_t at_ms = 0);
  // The session ends from outside at `at_ms` with exit status `status` (a hang-up, a signal).
  void AddSessionEnd(int status, std::int64_t at_ms = 0);

  void Present(const ScreenView& screen, KeyQueue& keys) override;
  void Input(KeyQueue& keys, std::int64_t deadline_ms) override;
  std::int64_t Now() override { return now_; }
  void Bell() override { ++bells; }
  [[noreturn]] void Exit(int code, std::string_view report, std::string_view appendix) override;
  ConsoleRecorder* Recorder() override { return this; }
  void Record(ConsoleOp op, int a, int b, std::string_view text) override;

  std::vector<Frame> frames;
  std::vector<RecordedOp> ops;
  int bells = 0;

  // The ops of one kind, in order.
  std::vector<RecordedOp> OpsOf(ConsoleOp op) const;
  // The waits (Delay arguments other than 0), in order.
  std::vector<unsigned> Waits() const;

 private:
  // Script entries beyond keys.
  static constexpr int kBreakKey = -1;
  static constexpr int kPasteStart = -2;
  static constexpr int kPasteEnd = -3;
  static constexpr int kSessionEnd = -1000;  // minus the exit status
  struct Scripted {
    std::int64_t at;
    int key;
  };
  void Deliver(KeyQueue& keys);
  std::vector<Scripted> script_;
  std::size_t next_ = 0;
  std::int64_t now_ = 0;
  unsigned pending_wait_ = 0;
};

// Screen helpers for assertions: text as UTF-8, one line per row.
std::string RowText(const TextMemory& cells, int row, int from_column = 1, int to_column = 80);
std::string ScreenText(const TextMemory& cells);
Byte AttributeAt(const TextMemory& cells, int column, int row);
Byte CharacterAt(const TextMemory& cells, int column, int row);
