/*
 * Plays a keyboard script against a virtual clock and records what the console is asked to do.
 * Keys and special events share one list sorted by time, and next_ marks the first entry not yet
 * delivered. Input is the only method that moves the clock, and it hands due entries to Deliver.
 * Record and Present work as a pair: a recorded delay becomes the wait of the next frame.
 */
#include "memory_backend.h"

#include <algorithm>

#include "display/cp437.h"

void MemoryBackend::AddKeys(std::initializer_list<int> keys, std::int64_t at_ms) {
  for (int k : keys) script_.push_back({at_ms, k});
  // Sorting starts at next_, so delivered entries stay put. Equal times keep the order they were
  // added, which holds a paste's text between its two marks.
  std::stable_sort(script_.begin() + static_cast<std::ptrdiff_t>(next_), script_.end(),
                   [](const Scripted& x, const Scripted& y) { return x.at < y.at; });
}

void MemoryBackend::AddText(std::string_view text, std::int64_t at_ms) {
  for (char c : text) AddKeys({static_cast<unsigned char>(c)}, at_ms);
}

void MemoryBackend::AddBreak(std::int64_t at_ms) { AddKeys({kBreakKey}, at_ms); }

void MemoryBackend::AddPaste(std::string_view text, std::int64_t at_ms) {
  AddKeys({kPasteStart}, at_ms);
  AddText(text, at_ms);
  AddKeys({kPasteEnd}, at_ms);
}

void MemoryBackend::AddSessionEnd(int status, std::int64_t at_ms) {
  // Status 143 is stored as -1143, and Deliver subtracts it from -1000 to get 143 back.
  AddKeys({kSessionEnd - status}, at_ms);
}

void MemoryBackend::Present(const ScreenView& screen, KeyQueue& /*keys*/) {
  frames.push_back(Frame{now_, pending_wait_, screen.cells, screen.cursor_column, screen.cursor_row,
                         screen.palette});
  pending_wait_ = 0;
}

void MemoryBackend::Deliver(KeyQueue& keys) {
  while (next_ < script_.size() && script_[next_].at <= now_) {
    int k = script_[next_++].key;
    // The negative codes must be tested before the 0x100 bit, because -1 has that bit set too.
    if (k == kBreakKey)
      keys.RequestBreak();
    else if (k == kPasteStart || k == kPasteEnd)
      keys.pasting = k == kPasteStart;
    else if (k <= kSessionEnd)
      keys.end_status = kSessionEnd - k;
    else if (k & 0x100)
      keys.PushExtended(static_cast<Byte>(k & 0xFF));
    else
      keys.Push(static_cast<Byte>(k));
  }
}

void MemoryBackend::Input(KeyQueue& keys, std::int64_t deadline_ms) {
  const std::size_t delivered = next_;
  Deliver(keys);
  // Comparing next_ rather than the queue also counts entries that push no key, such as a paste
  // mark.
  if (next_ != delivered || deadline_ms <= now_) return;
  if (next_ < script_.size() && script_[next_].at <= deadline_ms) {
    now_ = std::max(now_, script_[next_].at);
    Deliver(keys);
    return;
  }
  // With no entry left to wake it, an endless wait throws instead of hanging the test.
  if (deadline_ms == kForever) throw ScriptExhausted{};
  now_ = deadline_ms;
}

void MemoryBackend::Exit(int code, std::string_view report, std::string_view appendix) {
  throw ProgramEnded{code, std::string(report), std::string(appendix)};
}

void MemoryBackend::Record(ConsoleOp op, int a, int b, std::string_view text) {
  ops.push_back(RecordedOp{op, a, b, std::string(text), now_, frames.size()});
  // Any operation other than a delay clears the wait.
  pending_wait_ = op == ConsoleOp::kDelay ? static_cast<unsigned>(a) : 0;
}

std::vector<RecordedOp> MemoryBackend::OpsOf(ConsoleOp op) const {
  std::vector<RecordedOp> out;
  for (const auto& r : ops)
    if (r.op == op) out.push_back(r);
  return out;
}

std::vector<unsigned> MemoryBackend::Waits() const {
  std::vector<unsigned> out;
  for (const auto& r : ops)
    if (r.op == ConsoleOp::kDelay && r.a != 0) out.push_back(static_cast<unsigned>(r.a));
  return out;
}

std::string RowText(const TextMemory& cells, int row, int from_column, int to_column) {
  std::string out;
  for (int c = from_column; c <= to_column; ++c) {
    char buf[4];
    std::size_t n = cp437::ToUtf8(CharacterAt(cells, c, row), buf);
    out.append(buf, n);
  }
  return out;
}

std::string ScreenText(const TextMemory& cells) {
  std::string out;
  for (int r = 1; r <= kScreenRows; ++r) out += RowText(cells, r) + "\n";
  return out;
}

Byte AttributeAt(const TextMemory& cells, int column, int row) {
  // Columns and rows count from 1, so column 1 of row 2 is index kScreenColumns.
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)].attribute;
}

Byte CharacterAt(const TextMemory& cells, int column, int row) {
  return cells[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)].character;
}
