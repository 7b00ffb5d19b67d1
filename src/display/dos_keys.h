// The DOS keys, as the PC keyboard gives them: a character code, or 0 and then a scan code.
// One vocabulary for the field editor, the menu and the backends that turn a terminal's bytes or
// the Windows console's key events into these keys.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dos_keys {

enum class Key {
  kUp,
  kDown,
  kRight,
  kLeft,
  kHome,
  kEnd,
  kInsert,
  kDelete,
  kPageUp,
  kPageDown,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kEscape,
  kEnter,
  kTab,
  kBackspace,
};

// The names of the keys, indexed by Key, as the keyboard's keytops and the help text say them.
inline constexpr std::array<std::string_view, 26> kKeyNames = {
    "Up",   "Down", "Right", "Left", "Home",   "End",   "Insert", "Delete",    "PgUp",
    "PgDn", "F1",   "F2",    "F3",   "F4",     "F5",    "F6",     "F7",        "F8",
    "F9",   "F10",  "F11",   "F12",  "Escape", "Enter", "Tab",    "Backspace",
};

// Character codes of keys.
inline constexpr std::uint8_t kBackspace = 8;
inline constexpr std::uint8_t kTab = 9;
inline constexpr std::uint8_t kCtrlEnter = 10;
inline constexpr std::uint8_t kEnter = 13;
inline constexpr std::uint8_t kCtrlO = 15;  // also the scan code of Shift-Tab
inline constexpr std::uint8_t kEscape = 27;
inline constexpr std::uint8_t kCtrlBackspace = 127;

// Modifier bits as terminals count them: the xterm parameter is 1 + these.
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;

// One key as DOS reports it: `code`, or (`extended`) 0 and then `code` as a scan code. A code of
// 0 is no key: the keyboard has none for that combination.
struct DosKey {
  std::uint8_t code = 0;
  bool extended = false;
  constexpr bool operator==(const DosKey&) const = default;
};
constexpr DosKey Character(std::uint8_t code) { return {code, false}; }
constexpr DosKey Scan(std::uint8_t code) { return {code, true}; }

struct KeyCodes {
  DosKey plain, shift, ctrl, alt;
  bool shift_ignored;  // the key gives its plain code (or its Ctrl or Alt one) with Shift held
};

// Indexed by Key. The Ctrl and Alt codes of the cursor block are the enhanced keyboard's.
inline constexpr std::array<KeyCodes, 26> kKeyCodes = {{
    {Scan(72), Scan(72), Scan(141), Scan(152), true},                        // Up
    {Scan(80), Scan(80), Scan(145), Scan(160), true},                        // Down
    {Scan(77), Scan(77), Scan(116), Scan(157), true},                        // Right
    {Scan(75), Scan(75), Scan(115), Scan(155), true},                        // Left
    {Scan(71), Scan(71), Scan(119), Scan(151), true},                        // Home
    {Scan(79), Scan(79), Scan(117), Scan(159), true},                        // End
    {Scan(82), Scan(82), Scan(146), Scan(162), true},                        // Insert
    {Scan(83), Scan(83), Scan(147), Scan(163), true},                        // Delete
    {Scan(73), Scan(73), Scan(132), Scan(153), true},                        // PgUp
    {Scan(81), Scan(81), Scan(118), Scan(161), true},                        // PgDn
    {Scan(59), Scan(84), Scan(94), Scan(104), false},                        // F1
    {Scan(60), Scan(85), Scan(95), Scan(105), false},                        // F2
    {Scan(61), Scan(86), Scan(96), Scan(106), false},                        // F3
    {Scan(62), Scan(87), Scan(97), Scan(107), false},                        // F4
    {Scan(63), Scan(88), Scan(98), Scan(108), false},                        // F5
    {Scan(64), Scan(89), Scan(99), Scan(109), false},                        // F6
    {Scan(65), Scan(90), Scan(100), Scan(110), false},                       // F7
    {Scan(66), Scan(91), Scan(101), Scan(111), false},                       // F8
    {Scan(67), Scan(92), Scan(102), Scan(112), false},                       // F9
    {Scan(68), Scan(93), Scan(103), Scan(113), false},                       // F10
    {Scan(133), Scan(135), Scan(137), Scan(139), false},                     // F11
    {Scan(134), Scan(136), Scan(138), Scan(140), false},                     // F12
    {Character(kEscape), {}, {}, Scan(1), true},                             // Escape
    {Character(kEnter), {}, Character(kCtrlEnter), Scan(28), true},          // Enter
    {Character(kTab), Scan(kCtrlO), Scan(148), Scan(165), false},            // Tab
    {Character(kBackspace), {}, Character(kCtrlBackspace), Scan(14), true},  // Backspace
}};

// `key` with `modifiers`, or no key when the keyboard has none.
constexpr DosKey KeyCode(Key key, int modifiers) {
  const KeyCodes& k = kKeyCodes[static_cast<std::size_t>(key)];
  if (k.shift_ignored) modifiers &= ~kShift;
  switch (modifiers) {
    case 0:
      return k.plain;
    case kShift:
      return k.shift;
    case kCtrl:
      return k.ctrl;
    case kAlt:
      return k.alt;
    default:
      return {};
  }
}

// The scan code of a key without a character (the cursor block, F1 to F12) with `modifiers`, or
// 0 when the keyboard has none.
constexpr std::uint8_t ScanCode(Key key, int modifiers) {
  const DosKey k = KeyCode(key, modifiers);
  return k.extended ? k.code : 0;
}

inline constexpr std::uint8_t kShiftTab = ScanCode(Key::kTab, kShift);
// The scan code of Ctrl-2 (Ctrl-@, Ctrl-Space), which comes after a 0; a terminal sends NUL.
inline constexpr std::uint8_t kCtrlAt = 3;

// Alt with a character: a letter (either case), a digit, '-' or '='; 0 for any other.
constexpr std::uint8_t AltScanCode(int c) {
  constexpr std::uint8_t kLetters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                         49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return kLetters[c - 'a'];
  if (c >= 'A' && c <= 'Z') return kLetters[c - 'A'];
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + c - '1');
  if (c == '0') return 129;
  if (c == '-') return 130;
  if (c == '=') return 131;
  return 0;
}

}  // namespace dos_keys
