// The Windows console's key events: each table row is one event (or a run of them, as the console
// sends them for one key press) and the DOS keys it must give. A failure names the events.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/windows_key_events.h"
#include "platform_decoder_support.h"

namespace {

namespace vk = windows_keys;

constexpr std::uint32_t kCtrl = vk::kLeftCtrl;
constexpr std::uint32_t kAlt = vk::kLeftAlt;
constexpr std::uint32_t kShift = vk::kShift;
constexpr std::uint32_t kAltGr = vk::kRightAlt | vk::kLeftCtrl;
constexpr std::uint32_t kGrey = vk::kEnhanced;

ConsoleKeyEvent Down(int virtual_key, char16_t character = 0, std::uint32_t state = 0) {
  return {true, 1, virtual_key, character, state};
}
ConsoleKeyEvent Up(int virtual_key, char16_t character = 0, std::uint32_t state = 0) {
  return {false, 1, virtual_key, character, state};
}

std::string Show(const std::vector<ConsoleKeyEvent>& events) {
  std::string out;
  for (const ConsoleKeyEvent& e : events) {
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "[%s vk=%02X ch=%04X state=%03X x%d] ",
                  e.key_down ? "down" : "up", e.virtual_key, static_cast<unsigned>(e.character),
                  static_cast<unsigned>(e.control_state), e.repeat_count);
    out += buffer;
  }
  return out;
}

struct Case {
  std::vector<ConsoleKeyEvent> events;
  std::vector<int> keys;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    KeyQueue keys;
    for (const ConsoleKeyEvent& e : c.events) PushConsoleKeyEvent(e, keys);
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys(c.keys)) << "events: " << Show(c.events);
  }
}

TEST(WindowsKeyEvents, CursorEditingAndFunctionKeysPlainAndModified) {
  ExpectCases({
      {{Down(vk::kUp, 0, kGrey)}, {Ext(72)}},
      {{Down(vk::kDown)}, {Ext(80)}},  // the keypad's, Num Lock off
      {{Down(vk::kLeft, 0, kGrey)}, {Ext(75)}},
      {{Down(vk::kRight, 0, kGrey)}, {Ext(77)}},
      {{Down(vk::kHome, 0, kGrey)}, {Ext(71)}},
      {{Down(vk::kEnd, 0, kGrey)}, {Ext(79)}},
      {{Down(vk::kInsert, 0, kGrey)}, {Ext(82)}},
      {{Down(vk::kDelete, 0, kGrey)}, {Ext(83)}},
      {{Down(vk::kPageUp, 0, kGrey)}, {Ext(73)}},
      {{Down(vk::kPageDown, 0, kGrey)}, {Ext(81)}},
      {{Down(vk::kLeft, 0, kGrey | kCtrl)}, {Ext(115)}},
      {{Down(vk::kRight, 0, kGrey | vk::kRightCtrl)}, {Ext(116)}},
      {{Down(vk::kHome, 0, kGrey | kCtrl)}, {Ext(119)}},
      {{Down(vk::kUp, 0, kGrey | kShift)}, {Ext(72)}},  // Shift leaves the grey keys alone
      {{Down(vk::kUp, 0, kGrey | kAlt)}, {Ext(152)}},   // Alt with a grey key
      {{Down(vk::kF1)}, {Ext(59)}},
      {{Down(vk::kF1 + 9)}, {Ext(68)}},
      {{Down(vk::kF1 + 10)}, {Ext(133)}},
      {{Down(vk::kF1 + 11, 0, kCtrl)}, {Ext(138)}},
      {{Down(vk::kF1, 0, kShift)}, {Ext(84)}},
      {{Down(vk::kF1 + 2, 0, kAlt)}, {Ext(106)}},
      {{Down(vk::kF1, 0, kCtrl | kAlt)}, {}},  // DOS has no code for it
  });
}

TEST(WindowsKeyEvents, EnterTabBackspaceAndEscapeWithTheirModifiers) {
  ExpectCases({
      {{Down(vk::kEscape, 27)}, {27}},  // at once: the console names the key
      {{Down(vk::kEscape, 27, kAlt)}, {Ext(1)}},
      {{Down(vk::kEnter, 13)}, {13}},
      {{Down(vk::kEnter, 13, kGrey)}, {13}},  // the keypad's Enter
      {{Down(vk::kEnter, 10, kCtrl)}, {10}},
      {{Down(vk::kEnter, 13, kAlt)}, {Ext(28)}},
      {{Down(vk::kTab, 9)}, {9}},
      {{Down(vk::kTab, 9, kShift)}, {Ext(15)}},
      {{Down(vk::kTab, 0, kCtrl)}, {Ext(148)}},
      {{Down(vk::kBackspace, 8)}, {8}},
      {{Down(vk::kBackspace, 127, kCtrl)}, {127}},
      {{Down(vk::kBackspace, 8, kAlt)}, {Ext(14)}},
  });
}

TEST(WindowsKeyEvents, CtrlAndAltWithLettersDigitsAndSigns) {
  ExpectCases({
      {{Down(vk::kControlKey, 0, kCtrl), Down('O', 15, kCtrl), Up('O', 15, kCtrl),
        Up(vk::kControlKey)},
       {15}},
      {{Down('A', 1, vk::kRightCtrl)}, {1}},
      {{Down('S', 19, kCtrl)}, {19}},   // Ctrl-S and Ctrl-Q are keys, not flow control
      {{Down(0xDB, 27, kCtrl)}, {27}},  // Ctrl-[ where the layout has '['
      {{Down(vk::kSpace, ' ', kCtrl)}, {Ext(3)}},
      {{Down('2', 0, kCtrl | kShift)}, {Ext(3)}},
      {{Down('5', 0, kCtrl)}, {}},
      {{Down(vk::kAltKey, 0, kAlt), Down('X', 'x', kAlt), Up('X', 'x', kAlt), Up(vk::kAltKey)},
       {Ext(45)}},
      {{Down('M', 'M', kAlt | kShift)}, {Ext(50)}},
      {{Down('1', '1', kAlt)}, {Ext(120)}},
      {{Down('0', '0', kAlt)}, {Ext(129)}},
      {{Down(vk::kMinus, '-', kAlt)}, {Ext(130)}},
      {{Down(vk::kEquals, '=', kAlt)}, {Ext(131)}},
      {{Down(0xBF, '/', kAlt)}, {}},
  });
}

TEST(WindowsKeyEvents, TypedCharactersInCodePage437WhateverTheLayout) {
  ExpectCases({
      {{Down('A', 'a'), Up('A', 'a')}, {'a'}},
      {{Down(vk::kShiftKey, 0, kShift), Down('A', 'A', kShift)}, {'A'}},
      {{Down(vk::kSpace, ' ')}, {' '}},
      {{Down(vk::kNumpad0 + 7, '7')}, {'7'}},  // the keypad's digits, Num Lock on
      {{Down(0, u'é')}, {0x82}},               // a character with no key of its own
      {{Down(0xDE, u'Ä', kShift)}, {0x8E}},
      {{Down('Q', u'@', kAltGr)}, {'@'}},        // AltGr on a German layout
      {{Down('E', u'€', kAltGr)}, {}},           // not in code page 437
      {{Down(0, u'☺')}, {}},                     // a glyph, not Ctrl-A
      {{Down(0, 0xD83D), Down(0, 0xDE00)}, {}},  // beyond the 16-bit range, in two halves
      {{ConsoleKeyEvent{true, 3, 'Z', 'z', 0}}, {'z', 'z', 'z'}},  // a key held down
      {{Up('B', 'b')}, {}},
      {{Down(vk::kShiftKey, 0, kShift), Up(vk::kShiftKey)}, {}},
  });
}

TEST(WindowsKeyEvents, AltAndTheKeypadTypeTheCodeWhenAltIsLetGo) {
  ExpectCases({
      {{Down(vk::kAltKey, 0, kAlt), Down(vk::kNumpad0 + 1, 0, kAlt),
        Down(vk::kNumpad0 + 3, 0, kAlt), Down(vk::kNumpad0, 0, kAlt), Up(vk::kAltKey, u'é')},
       {0x82}},
      // Num Lock off, the keypad's digits are its cursor keys; Alt with them composes all the same.
      {{Down(vk::kAltKey, 0, kAlt), Down(vk::kEnd, 0, kAlt), Down(vk::kPageDown, 0, kAlt),
        Up(vk::kAltKey, u'é')},
       {0x82}},
  });
}

TEST(WindowsKeyEvents, CtrlCAndCtrlBreakAskForABreak) {
  ExpectCases({
      {{Down('C', 3, kCtrl)}, {kBreak}},
      {{Down('C', 0, vk::kRightCtrl | kShift)}, {kBreak}},
      {{Down(vk::kBreak, 0, kCtrl | kGrey)}, {kBreak}},
      {{Down('C', 'c', kAlt)}, {Ext(46)}},
  });
}

}  // namespace
