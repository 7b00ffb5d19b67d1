// The Windows console's key events turned into DOS keys (a character code, or 0 and a scan
// code) in the console's key queue, as the PC's keyboard would have given them. Pure: the
// Windows backend reads the events with ReadConsoleInputW and passes each on; the tests feed
// them on any system. The key and state codes are those of the Windows API (winuser.h,
// wincon.h), spelt out here so that this file needs no Windows header.
#pragma once

#include <cstdint>

#include "display/console_backend.h"

namespace windows_keys {

// Virtual-key codes.
inline constexpr int kBreak = 0x03;  // VK_CANCEL: Ctrl-Break
inline constexpr int kBackspace = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kEnter = 0x0D;
inline constexpr int kShiftKey = 0x10;
inline constexpr int kControlKey = 0x11;
inline constexpr int kAltKey = 0x12;  // VK_MENU
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPageUp = 0x21;
inline constexpr int kPageDown = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kInsert = 0x2D;
inline constexpr int kDelete = 0x2E;
inline constexpr int kNumpad0 = 0x60;  // to kNumpad0 + 9
inline constexpr int kF1 = 0x70;       // to kF1 + 11 for F12
inline constexpr int kEquals = 0xBB;   // VK_OEM_PLUS: the key of '=' and '+'
inline constexpr int kMinus = 0xBD;    // VK_OEM_MINUS

// Control-key state bits.
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
inline constexpr std::uint32_t kEnhanced = 0x0100;  // the grey keys, not the keypad's

}  // namespace windows_keys

// One KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool key_down = true;
  int repeat_count = 1;
  int virtual_key = 0;
  char16_t character = 0;  // a UTF-16 code unit, 0 for none
  std::uint32_t control_state = 0;
};

// Puts the DOS keys of one key event into `keys` (none for a key DOS has no code for, a key
// released, or a modifier alone); Ctrl-C and Ctrl-Break ask for a break.
void PushConsoleKeyEvent(const ConsoleKeyEvent& event, KeyQueue& keys);
