// The console's state and rules. Nothing below this file knows about DOS: the backend shows the
// text memory, brings keys and keeps time.
#include "display/console.h"

#include <cassert>
#include <cstdio>
#include <cstdlib>

namespace {

struct ConsoleState {
  ConsoleBackend* backend = nullptr;
  ConsoleRecorder* recorder = nullptr;  // the tests' record of every operation; none in the program
  TextMemory cells{};
  int column = 1;
  int row = 1;
  Byte attribute = 0x07;
  Palette colour_block{};
  KeyQueue keys;
  bool paste_accepted = false;  // a field is reading: pasted characters are typed into it
  // Run once each, the last added first, on every way out of the program.
  static constexpr int kMostExitProcedures = 4;
  void (*exit_procedures[kMostExitProcedures])() = {};
  int exit_procedure_count = 0;
  bool ending = false;  // on the way out: the exit procedures run
};

ConsoleState console;

ConsoleBackend& Backend() { return *console.backend; }

void Record(ConsoleOp op, int a, int b, std::string_view text) {
  if (console.recorder != nullptr) console.recorder->Record(op, a, b, text);
}

void RunExitProcedures() {
  while (console.exit_procedure_count > 0)
    console.exit_procedures[--console.exit_procedure_count]();
}

// The exit procedures, then the backend's Exit, which does not return; the abort only tells the
// compiler so.
[[noreturn]] void EndProgram(int code, std::string_view report, std::string_view appendix) {
  console.ending = true;
  RunExitProcedures();
  Backend().Exit(code, report, appendix);
  std::abort();
}

void Present() {
  Backend().Present(ScreenView{console.cells, console.column, console.row, console.colour_block},
                    console.keys);
}

void ScrollUp() {
  for (int i = 0; i < kScreenCells - kScreenColumns; ++i)
    console.cells[static_cast<std::size_t>(i)] =
        console.cells[static_cast<std::size_t>(i + kScreenColumns)];
  for (int i = kScreenCells - kScreenColumns; i < kScreenCells; ++i)
    console.cells[static_cast<std::size_t>(i)] = Cell{' ', console.attribute};
}

void NextRow() {
  if (++console.row > kScreenRows) {
    ScrollUp();
    console.row = kScreenRows;
  }
}

// One character through the console's rules, with no break check.
void PutByte(Byte c) {
  switch (c) {
    case 7:
      Backend().Bell();
      break;
    case 8:
      if (console.column > 1) --console.column;
      break;
    case 10:
      NextRow();
      break;
    case 13:
      console.column = 1;
      break;
    default: {
      auto index =
          static_cast<std::size_t>((console.row - 1) * kScreenColumns + console.column - 1);
      console.cells[index] = Cell{c, console.attribute};
      if (++console.column > kScreenColumns) {
        console.column = 1;
        NextRow();
      }
    }
  }
}

// Ctrl-Break: "^C" and a line end, then the end of the program with exit code 255.
void CheckBreak() {
  if (!console.keys.break_pending) return;
  for (Byte c : {Byte{'^'}, Byte{'C'}, Byte{13}, Byte{10}}) PutByte(c);
  Present();  // with the break still asked for, a backend does not wait to show it
  console.keys.break_pending = false;
  EndProgram(255, {}, {});
}

// The session ended from outside: the program ends with the status the backend gave, without
// showing anything more.
void CheckSessionEnd() {
  if (console.keys.end_status != 0) EndProgram(console.keys.end_status, {}, {});
}

// Pasted keys that nobody is to take: everything pasted while no field is reading.
void DropIgnoredPaste() {
  if (console.paste_accepted) return;
  while (!console.keys.empty() && console.keys.FrontPasted()) console.keys.Pop();
}

bool NothingToRead() {
  DropIgnoredPaste();
  return console.keys.empty() && !console.keys.break_pending && console.keys.end_status == 0;
}

}  // namespace

void StartConsole(ConsoleBackend& backend) {
  console.backend = &backend;
  console.recorder = backend.Recorder();
  console.cells.fill(Cell{' ', 0x07});
  console.column = 1;
  console.row = 1;
  console.attribute = console.cells[0].attribute & 0x7F;
  console.colour_block = VgaTextModePalette();
  console.keys.Clear();
  console.keys.break_pending = false;
  console.keys.pasting = false;
  console.keys.end_status = 0;
  console.paste_accepted = false;
  console.exit_procedure_count = 0;
  console.ending = false;
}

void AddExitProcedure(void (*procedure)()) {
  assert(console.exit_procedure_count < ConsoleState::kMostExitProcedures &&
         "more exit procedures than the console keeps");
  if (console.exit_procedure_count < ConsoleState::kMostExitProcedures)
    console.exit_procedures[console.exit_procedure_count++] = procedure;
}

void AcceptPastedText(bool accept) { console.paste_accepted = accept; }

void SetCursor(int column, int row) {
  Record(ConsoleOp::kSetCursor, column, row, {});
  if (column < 1 || column > kScreenColumns || row < 1 || row > kScreenRows) return;
  console.column = column;
  console.row = row;
}

int CursorColumn() { return console.column; }
int CursorRow() { return console.row; }

void SetForeground(int c) {
  Record(ConsoleOp::kSetForeground, c, 0, {});
  auto colour = static_cast<Byte>(c);
  console.attribute = static_cast<Byte>((console.attribute & 0x70) | (colour & 0x0F));
  if (colour > 15) console.attribute |= 0x80;
}

void SetBackground(int c) {
  Record(ConsoleOp::kSetBackground, c, 0, {});
  auto colour = static_cast<Byte>(c);
  console.attribute = static_cast<Byte>((console.attribute & 0x8F) | ((colour & 7) << 4));
}

void WriteText(std::string_view s) {
  Record(ConsoleOp::kWriteText, 0, 0, s);
  CheckBreak();
  for (char c : s) PutByte(static_cast<Byte>(c));
}

void WriteChar(Byte c) {
  Record(ConsoleOp::kWriteChar, c, 0, {});
  CheckBreak();
  PutByte(c);
}

Byte ReadKey() {
  CheckBreak();
  CheckSessionEnd();
  if (NothingToRead()) {
    Present();
    while (NothingToRead()) Backend().Input(console.keys, ConsoleBackend::kForever);
    CheckBreak();
    CheckSessionEnd();
  }
  Byte key = console.keys.Pop();
  Record(ConsoleOp::kReadKey, key, 0, {});
  return key;
}

bool KeyWaiting() {
  if (NothingToRead()) Backend().Input(console.keys, Backend().Now());
  CheckSessionEnd();
  DropIgnoredPaste();
  bool waiting = !console.keys.empty();
  Record(ConsoleOp::kKeyWaiting, waiting ? 1 : 0, 0, {});
  return waiting;
}

void Delay(unsigned ms) {
  Record(ConsoleOp::kDelay, static_cast<int>(ms), 0, {});
  CheckSessionEnd();
  if (ms == 0) return;
  Present();
  const std::int64_t deadline = Backend().Now() + ms;
  while (Backend().Now() < deadline && console.keys.end_status == 0)
    Backend().Input(console.keys, deadline);
  CheckSessionEnd();
}

void CopyToScreen(const ScreenImage& image) {
  Record(ConsoleOp::kCopyToScreen, 0, 0, {});
  for (std::size_t i = 0; i < console.cells.size(); ++i)
    console.cells[i] = Cell{image.cells[2 * i], image.cells[2 * i + 1]};
}

void ExitProgram(int code) {
  Present();
  EndProgram(code, {}, {});
}

void ReadPalette(Palette& p) {
  Record(ConsoleOp::kReadPalette, 0, 0, {});
  p = console.colour_block;
}

void WritePalette(const Palette& p) {
  Record(ConsoleOp::kWritePalette, 0, 0, {});
  console.colour_block = p;
}

void RunTimeError(int number, std::string_view place, std::string_view appendix) {
  char report[128];
  std::snprintf(report, sizeof report, "Runtime error %d at %.*s.", number,
                static_cast<int>(place.size()), place.data());
  // From an exit procedure the screen has been presented already, if it could be: the terminal
  // may be gone, or too small to show it without waiting for a resize.
  if (!console.ending) Present();
  EndProgram(number, report, appendix);
}

Byte TextAttribute() { return console.attribute; }
const TextMemory& ScreenCells() { return console.cells; }
const Palette& ColourBlock() { return console.colour_block; }
