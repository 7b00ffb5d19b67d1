// The console's rules on the in-memory machine: attributes, the control characters, wrapping and
// scrolling, cursor moves, keys, waits, pictures, the end of the program and Ctrl-Break.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "display/console.h"
#include "display/cp437.h"
#include "memory_backend.h"

namespace {

// Drives the console through free functions such as SetCursor, WriteText and ReadKey, which work
// on whichever backend StartConsole was last given. The fixture hands over a MemoryBackend, so a
// test scripts keys, breaks, pastes and session ends with times on the backend's own clock and
// then checks the cells, cursor, recorded frames and clock. Script times are absolute
// milliseconds, and the clock moves only as ReadKey or Delay waits, so entries must be timed
// against the calls before them. Where the program would end, the backend throws ProgramEnded,
// which carries the exit code and report that the test catches.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { StartConsole(backend); }
  MemoryBackend backend;
};

TEST_F(ConsoleTest, StartsBlankWithTheAttributeUnderTheCursor) {
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 1);
  EXPECT_EQ(TextAttribute(), 0x07);
  // Covers the whole screen: a space in attribute 0x07, which is foreground 7 on background 0.
  for (const Cell& c : ScreenCells()) EXPECT_EQ(c, (Cell{' ', 0x07}));
}

struct AttributeCase {
  Byte start;
  bool foreground;  // SetForeground, else SetBackground
  int colour;
  Byte expected;
};

// The attribute byte holds the foreground in bits 0 to 3, the background in bits 4 to 6 and blink
// in bit 7. SetForeground keeps the background and sets blink for colours above 15, else clears
// it: 16 on 0x47 gives 0x40 + 0 + 0x80 = 0xC0. SetBackground keeps blink and foreground and takes
// the colour's low three bits: 9 on 0x8C gives 0x80 + 0x10 + 0x0C = 0x9C.
TEST_F(ConsoleTest, ColourFormulas) {
  const AttributeCase cases[] = {
      {0x07, true, 12, 0x0C},   {0x4C, true, 4, 0x44},  {0x8F, true, 1, 0x01},
      {0x47, true, 16, 0xC0},   {0x07, true, 31, 0x8F}, {0x30, true, 255, 0xBF},
      {0x0C, false, 4, 0x4C},   {0x8C, false, 9, 0x9C}, {0x4C, false, 0, 0x0C},
      {0xFF, false, 255, 0xFF}, {0x7F, false, 8, 0x0F},
  };
  for (const auto& c : cases) {
    SetForeground(c.start & 0x0F);
    SetBackground((c.start >> 4) & 7);
    // Blink can only be reached through a foreground of 16 or more, so this comes last: 0x8C is
    // built as foreground 12, background 0, then foreground 28.
    if (c.start & 0x80) SetForeground(16 + (c.start & 0x0F));
    // Stops here if the start was not reached, since the expected value means nothing from another
    // start.
    ASSERT_EQ(TextAttribute(), c.start);
    if (c.foreground)
      SetForeground(c.colour);
    else
      SetBackground(c.colour);
    EXPECT_EQ(TextAttribute(), c.expected) << (c.foreground ? "SetForeground(" : "SetBackground(")
                                           << c.colour << ") on " << int{c.start};
  }
}

struct WriteCase {
  const char* name;
  int column, row;
  std::string text;
  int end_column, end_row;
};

TEST_F(ConsoleTest, CharactersMoveTheCursor) {
  const WriteCase cases[] = {
      {"bell", 5, 5, "\a", 5, 5},
      {"backspace", 5, 5, "\b", 4, 5},
      {"backspace in column 1", 1, 5, "\b", 1, 5},
      {"line feed keeps the column", 7, 5, "\n", 7, 6},
      {"carriage return", 7, 5, "\r", 1, 5},
      {"a character advances", 7, 5, "x", 8, 5},
      {"past column 80 to the next row", 80, 5, "x", 1, 6},
      {"two past column 80", 79, 5, "xyz", 2, 6},
  };
  // The cases share one screen and one backend, so each places the cursor itself and the bell
  // count runs over them all.
  for (const auto& c : cases) {
    SetCursor(c.column, c.row);
    WriteText(c.text);
    // In the last case x and y fill columns 79 and 80 of row 5, the cursor wraps to column 1 of
    // row 6, and z leaves it in column 2.
    EXPECT_EQ(CursorColumn(), c.end_column) << c.name;
    EXPECT_EQ(CursorRow(), c.end_row) << c.name;
  }
  EXPECT_EQ(backend.bells, 1);
}

TEST_F(ConsoleTest, ControlCharactersStoreNothingAndBackspaceErasesNothing) {
  SetCursor(10, 3);
  WriteText("ab");
  WriteChar(8);
  WriteChar(7);
  // The cursor is back on column 11, yet the b is still there; only the next character written
  // replaces it.
  EXPECT_EQ(RowText(ScreenCells(), 3, 10, 12), "ab ");
  WriteChar('c');
  EXPECT_EQ(RowText(ScreenCells(), 3, 10, 12), "ac ");
}

TEST_F(ConsoleTest, WritesStoreTheCurrentAttribute) {
  SetForeground(12);
  SetBackground(4);
  SetCursor(31, 17);
  // Cp437 turns the UTF-8 text into code page bytes, so » takes one cell, as code 175, and x lands
  // in column 32.
  WriteText(Cp437("»x"));
  EXPECT_EQ(CharacterAt(ScreenCells(), 31, 17), 175);
  EXPECT_EQ(AttributeAt(ScreenCells(), 31, 17), 0x4C);
  EXPECT_EQ(AttributeAt(ScreenCells(), 32, 17), 0x4C);
  EXPECT_EQ(AttributeAt(ScreenCells(), 33, 17), 0x07);
}

TEST_F(ConsoleTest, ScrollsBelowRow25WithTheNewRowInTheCurrentAttribute) {
  SetCursor(1, 1);
  WriteText("top");
  SetCursor(1, 2);
  WriteText("second");
  SetBackground(1);
  SetCursor(80, 25);
  // Writing column 80 of row 25 scrolls at once, without waiting for another character, so z is
  // found in row 24 and "second" in row 1.
  WriteChar('z');  // the last cell: the cursor passes below row 25
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(RowText(ScreenCells(), 1, 1, 6), "second");
  EXPECT_EQ(CharacterAt(ScreenCells(), 80, 24), 'z');
  // Background 1 over the starting 0x07 gives 0x17, and the new row must have it in all 80
  // columns, not the 0x07 of a fresh screen.
  for (int c = 1; c <= 80; ++c) EXPECT_EQ(AttributeAt(ScreenCells(), c, 25), 0x17);

  SetCursor(5, 25);
  // A line feed on row 25 scrolls too but keeps column 5, and z moves up once more to row 23.
  WriteChar(10);
  EXPECT_EQ(CursorRow(), 25);
  EXPECT_EQ(CursorColumn(), 5);
  EXPECT_EQ(CharacterAt(ScreenCells(), 80, 23), 'z');
}

TEST_F(ConsoleTest, OffScreenCursorMovesAreIgnored) {
  SetCursor(12, 13);
  // A move with either coordinate out of range is dropped whole: {81, 5} must not change the row
  // to 5, nor is 81 clamped to 80.
  for (auto [column, row] : {std::pair{0, 5}, {81, 5}, {5, 0}, {5, 26}, {-1, -1}, {300, 300}}) {
    SetCursor(column, row);
    EXPECT_EQ(CursorColumn(), 12);
    EXPECT_EQ(CursorRow(), 13);
  }
  SetCursor(80, 25);
  EXPECT_EQ(CursorColumn(), 80);
  EXPECT_EQ(CursorRow(), 25);
}

TEST_F(ConsoleTest, ExtendedKeysComeInTwoReadsAndWaitingSeesTheScanCode) {
  backend.AddKeys({Ext(72), 'a'});
  EXPECT_TRUE(KeyWaiting());
  // An extended key reads as 0 first and its scan code next, so a caller that gets 0 must read
  // again before treating the value as a key.
  EXPECT_EQ(ReadKey(), 0);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 72);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_FALSE(KeyWaiting());
  // With nothing queued and nothing left in the script, a real read would wait for ever; the
  // backend throws instead.
  EXPECT_THROW(ReadKey(), ScriptExhausted);
}

TEST_F(ConsoleTest, KeyWaitingConsumesNothingAndReadKeyWaitsForTheNextKey) {
  backend.AddKeys({'k'}, 100);
  EXPECT_FALSE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'k');
  // ReadKey moved the clock from 0 to the moment the key was due.
  EXPECT_EQ(backend.Now(), 100);
  ASSERT_EQ(backend.frames.size(), 1u);  // the screen is shown while ReadKey waits
  EXPECT_EQ(backend.frames[0].wait_ms, 0u);
}

TEST_F(ConsoleTest, KeysTypedDuringAWaitStayQueued) {
  backend.AddKeys({'a', 'b'}, 5);
  Delay(10);
  // The keys due at 5 ms do not cut the wait short; it runs its full 10 ms.
  EXPECT_EQ(backend.Now(), 10);
  EXPECT_EQ(ReadKey(), 'a');
  EXPECT_EQ(ReadKey(), 'b');
}

TEST_F(ConsoleTest, DelayShowsTheScreenAndZeroReturnsAtOnce) {
  Delay(0);
  EXPECT_EQ(backend.Now(), 0);
  EXPECT_TRUE(backend.frames.empty());
  SetCursor(3, 4);
  WriteChar('q');
  Delay(25);
  EXPECT_EQ(backend.Now(), 25);
  ASSERT_EQ(backend.frames.size(), 1u);
  EXPECT_EQ(backend.frames[0].wait_ms, 25u);
  // Column 4, not 3, because writing q advanced the cursor before the frame was taken.
  EXPECT_EQ(backend.frames[0].cursor_column, 4);
  EXPECT_EQ(CharacterAt(backend.frames[0].cells, 3, 4), 'q');
}

TEST_F(ConsoleTest, CopyToScreenLeavesCursorAndAttributeAlone) {
  // 80 x 25 cells of two bytes each make the 4000 bytes: the character at 2 * i, its attribute
  // right after it.
  ScreenImage image{80, 25, 4000, {}};
  for (std::size_t i = 0; i < 2000; ++i) {
    image.cells[2 * i] = static_cast<Byte>('A' + i % 26);
    image.cells[2 * i + 1] = static_cast<Byte>(i % 128);
  }
  SetCursor(12, 13);
  SetForeground(12);
  CopyToScreen(image);
  EXPECT_EQ(CursorColumn(), 12);
  EXPECT_EQ(CursorRow(), 13);
  EXPECT_EQ(TextAttribute(), 0x0C);
  EXPECT_EQ(CharacterAt(ScreenCells(), 1, 1), 'A');
  EXPECT_EQ(CharacterAt(ScreenCells(), 2, 1), 'B');
  // The last cell is number 24 * 80 + 79 = 1999, and 1999 % 128 is 79.
  EXPECT_EQ(AttributeAt(ScreenCells(), 80, 25), 1999 % 128);
}

TEST_F(ConsoleTest, ExitProgramLeavesTheScreenAsItIs) {
  SetCursor(1, 22);
  WriteText("bye");
  // Back to the start of the row, so that the last frame shows the cursor where the program left
  // it, not after the text.
  SetCursor(1, 22);
  try {
    ExitProgram(0);
    FAIL();
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 0);
    EXPECT_TRUE(end.report.empty());
  }
  ASSERT_FALSE(backend.frames.empty());
  EXPECT_EQ(RowText(backend.frames.back().cells, 22, 1, 3), "bye");
  EXPECT_EQ(backend.frames.back().cursor_column, 1);
  EXPECT_EQ(backend.frames.back().cursor_row, 22);
}

TEST_F(ConsoleTest, CtrlBreakAtAKeyReadWritesCaretCAndEndsWith255) {
  SetCursor(10, 5);
  backend.AddBreak(50);
  try {
    ReadKey();
    FAIL();
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 255);
  }
  // The ^C goes where the cursor stood, and the cursor then moves to the start of the next row.
  EXPECT_EQ(RowText(ScreenCells(), 5, 10, 11), "^C");
  EXPECT_EQ(CursorColumn(), 1);
  EXPECT_EQ(CursorRow(), 6);
}

TEST_F(ConsoleTest, CtrlBreakDuringAWaitIsHonouredAtTheNextWrite) {
  backend.AddBreak(3);
  Delay(10);  // the break arrives, nothing happens yet
  // Outside the try block: moving the cursor must not act on the pending break, or the test fails
  // here.
  SetCursor(1, 1);
  try {
    WriteText("never");
    FAIL();
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 255);
  }
  // The three blanks show that the break is acted on before any letter of the text is stored.
  EXPECT_EQ(RowText(ScreenCells(), 1, 1, 5), "^C   ");
}

TEST_F(ConsoleTest, RunTimeErrorReportsNumberAndPlace) {
  try {
    RunTimeError(101, "WriteApplicationFile", "text\r\n");
    FAIL();
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 101);
    EXPECT_EQ(end.report, "Runtime error 101 at WriteApplicationFile.");
    EXPECT_EQ(end.appendix, "text\r\n");
  }
}

// Every way out runs the exit procedures once each, the last added first, before the backend
// ends the program.
TEST_F(ConsoleTest, EveryWayOutRunsTheExitProcedures) {
  // Static so that the exit procedures, lambdas without captures, can append to it.
  static std::string ran;
  struct Case {
    const char* way;
    std::function<void(MemoryBackend&)> end;
    int code;
  } cases[] = {
      {"ExitProgram", [](MemoryBackend&) { ExitProgram(0); }, 0},
      {"RunTimeError", [](MemoryBackend&) { RunTimeError(101, "x"); }, 101},
      {"Ctrl-Break",
       [](MemoryBackend& b) {
         b.AddBreak();
         ReadKey();
       },
       255},
      {"a hang-up at a key read",
       [](MemoryBackend& b) {
         b.AddKeys({'a'});
         b.AddSessionEnd(129, 5);
         // The first read takes the a; the second waits and meets the hang-up at 5 ms.
         ReadKey();
         ReadKey();
       },
       129},
      {"a signal during a wait",
       [](MemoryBackend& b) {
         b.AddSessionEnd(143, 5);
         // Unlike Ctrl-Break, which stays pending until the next write, a session end breaks off
         // the wait itself.
         Delay(1000);
       },
       143},
      {"the idle time at a key test",
       [](MemoryBackend& b) {
         b.AddSessionEnd(124);
         KeyWaiting();
       },
       124},
  };
  for (const auto& c : cases) {
    MemoryBackend fresh;
    StartConsole(fresh);
    ran.clear();
    AddExitProcedure([] { ran += "first "; });
    AddExitProcedure([] { ran += "second "; });
    // No way out uses -1, so a call that returns instead of ending the program fails the check.
    int code = -1;
    try {
      c.end(fresh);
    } catch (const ProgramEnded& end) {
      code = end.code;
    }
    EXPECT_EQ(code, c.code) << c.way;
    // An exact match also shows that no procedure registered in an earlier pass runs again.
    EXPECT_EQ(ran, "second first ") << c.way;
  }
}

#ifndef NDEBUG
// Reading a key from an empty queue, or adding a fifth exit procedure, is a fault of the
// program: a debug build stops at it rather than read a stale key or lose the procedure.
// (Builds with assertions only: the Debug builds.)
TEST(ConsoleDeathTest, AnEmptyKeyQueueReadAndAFifthExitProcedureStopADebugBuild) {
  KeyQueue keys;
  // EXPECT_DEATH runs its statement in a child process, so the queue here is unchanged for the
  // steps that follow.
  EXPECT_DEATH(keys.Pop(), "Pop on an empty key queue");
  EXPECT_DEATH(keys.FrontPasted(), "FrontPasted on an empty key queue");
  // One extended key fills two places, the 0 and the scan code, hence the two Pops that empty the
  // queue.
  keys.PushExtended(0x48);
  keys.Pop();
  keys.Pop();  // emptied again, past the slots that were written
  EXPECT_DEATH(keys.Pop(), "Pop on an empty key queue");

  MemoryBackend backend;
  StartConsole(backend);
  for (int i = 0; i < 4; ++i) AddExitProcedure([] {});
  EXPECT_DEATH(AddExitProcedure([] {}), "more exit procedures than the console keeps");
}
#endif

TEST_F(ConsoleTest, AnEndFromOutsideComesBeforeKeysThatArrivedWithIt) {
  backend.AddKeys({'a', 'b'});
  backend.AddSessionEnd(129);
  try {
    ReadKey();
    FAIL() << "a key was read after the end";
  } catch (const ProgramEnded& end) {
    EXPECT_EQ(end.code, 129);
    EXPECT_TRUE(end.report.empty());
  }
}

// A paste is typed only into a field that is reading; anywhere else it is dropped unread, and
// keys typed after it are kept.
TEST_F(ConsoleTest, PastedTextReachesOnlyAReadingField) {
  backend.AddPaste("12\r");
  backend.AddKeys({'x'}, 1);
  EXPECT_EQ(ReadKey(), 'x');

  backend.AddPaste("ok\r\x1b", 2);
  backend.AddKeys({13}, 3);
  AcceptPastedText(true);
  std::string read;
  // The 13 that ends this loop is the typed one, due at 3 ms: had the paste's own \r been
  // delivered, the typed 13 would still be queued and the last ReadKey would return it instead of
  // y.
  for (Byte key = 0; key != 13;) read += static_cast<char>(key = ReadKey());
  EXPECT_EQ(read, "ok\r");
  AcceptPastedText(false);

  backend.AddPaste("zz", 4);
  backend.AddKeys({'y'}, 5);
  // Carries the clock past both the paste at 4 ms and the y at 5 ms, so the paste has arrived and
  // been dropped before the key test.
  Delay(10);
  EXPECT_TRUE(KeyWaiting());
  EXPECT_EQ(ReadKey(), 'y');
}

TEST_F(ConsoleTest, PaletteReadsAsVgaTextModeAndWritesThrough) {
  Palette p{};
  ReadPalette(p);
  // Text colour 6 (brown) is register 20: 2A 15 00; 15 (white) is 63: 3F 3F 3F; 64 on is black.
  EXPECT_EQ((std::array{p[60], p[61], p[62]}), (std::array<Byte, 3>{0x2A, 0x15, 0x00}));
  EXPECT_EQ((std::array{p[189], p[190], p[191]}), (std::array<Byte, 3>{0x3F, 0x3F, 0x3F}));
  // Each register takes three bytes, so register 7 starts at 21; it is the light grey of the
  // starting attribute.
  EXPECT_EQ((std::array{p[21], p[22], p[23]}), (std::array<Byte, 3>{0x2A, 0x2A, 0x2A}));
  for (std::size_t i = 64 * 3; i < p.size(); ++i) EXPECT_EQ(p[i], 0);
  p.fill(9);
  WritePalette(p);
  // The colour block holds the bytes just as written, with no scaling to 8 bits.
  EXPECT_EQ(ColourBlock(), p);
}

// A 6-bit component v shows as round(v * 255 / 63): 11 as 45 (not 44), 21 as 85, 63 as 255.
TEST_F(ConsoleTest, ComponentsShowAtTheirRoundedEightBitIntensity) {
  // No component falls exactly on a half, since v * 85 / 21 cannot, so how lround treats ties does
  // not matter.
  for (int v = 0; v < 64; ++v)
    EXPECT_EQ(ComponentTo8Bit(static_cast<Byte>(v)), std::lround(v * 255.0 / 63))
        << "component " << v;
}

}  // namespace
