// The PC keyboard's codes for the keys a terminal can send: for each key without a character
// (arrows, the editing block, F1 to F12) its BIOS scan code plain and with Shift, Ctrl or Alt,
// and the scan codes of Alt with a letter, a digit or one of the other keys. 0 means the
// keyboard has no code for that combination.
#pragma once

#include <array>
#include <cstdint>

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
};

// Modifier bits as terminals count them: the xterm parameter is 1 + these.
inline constexpr int kShift = 1;
inline constexpr int kAlt = 2;
inline constexpr int kCtrl = 4;

struct KeyCodes {
  std::uint8_t plain, shift, ctrl, alt;
  bool shift_ignored;  // the grey cursor block gives the plain code with Shift held
};

// Indexed by Key. The Ctrl and Alt codes of the cursor block are the enhanced keyboard's.
inline constexpr std::array<KeyCodes, 22> kKeyCodes = {{
    {72, 72, 141, 152, true},     // Up
    {80, 80, 145, 160, true},     // Down
    {77, 77, 116, 157, true},     // Right
    {75, 75, 115, 155, true},     // Left
    {71, 71, 119, 151, true},     // Home
    {79, 79, 117, 159, true},     // End
    {82, 82, 146, 162, true},     // Insert
    {83, 83, 147, 163, true},     // Delete
    {73, 73, 132, 153, true},     // PgUp
    {81, 81, 118, 161, true},     // PgDn
    {59, 84, 94, 104, false},     // F1
    {60, 85, 95, 105, false},     // F2
    {61, 86, 96, 106, false},     // F3
    {62, 87, 97, 107, false},     // F4
    {63, 88, 98, 108, false},     // F5
    {64, 89, 99, 109, false},     // F6
    {65, 90, 100, 110, false},    // F7
    {66, 91, 101, 111, false},    // F8
    {67, 92, 102, 112, false},    // F9
    {68, 93, 103, 113, false},    // F10
    {133, 135, 137, 139, false},  // F11
    {134, 136, 138, 140, false},  // F12
}};

// The scan code of `key` with `modifiers`, or 0 when the keyboard has none.
constexpr std::uint8_t ScanCode(Key key, int modifiers) {
  const KeyCodes& k = kKeyCodes[static_cast<int>(key)];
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
      return 0;
  }
}

// Scan codes of the other keys DOS reports with Alt or Ctrl held.
inline constexpr std::uint8_t kShiftTab = 15;
inline constexpr std::uint8_t kCtrlTab = 148;
inline constexpr std::uint8_t kAltTab = 165;
inline constexpr std::uint8_t kAltBackspace = 14;
inline constexpr std::uint8_t kAltEnter = 28;
inline constexpr std::uint8_t kAltEscape = 1;
inline constexpr std::uint8_t kCtrlAt = 3;  // Ctrl-2 (Ctrl-@, Ctrl-Space): NUL on a terminal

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
