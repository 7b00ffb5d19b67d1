// The Windows console's key events. A key event names the key pressed (its virtual-key code),
// the character it typed on the user's layout and the modifiers held; the keys DOS gives a scan
// code come from the first, everything typed from the second, so that any keyboard layout types
// its own characters. The rules follow the terminal decoder's (key_decoder.cpp) key for key.
#include "platform/windows_key_events.h"

#include <algorithm>

#include "display/cp437.h"
#include "display/dos_keys.h"

namespace {

using dos_keys::Key;
namespace vk = windows_keys;

// The console's modifier bits as the DOS key tables count them.
int Modifiers(std::uint32_t state) {
  int modifiers = 0;
  if (state & vk::kShift) modifiers |= dos_keys::kShift;
  if (state & (vk::kLeftAlt | vk::kRightAlt)) modifiers |= dos_keys::kAlt;
  if (state & (vk::kLeftCtrl | vk::kRightCtrl)) modifiers |= dos_keys::kCtrl;
  return modifiers;
}

// The keys DOS gives by their virtual-key code alone; the cursor block's keys also lie on the
// keypad.
struct NamedKey {
  int virtual_key;
  Key key;
  bool on_keypad;
};
constexpr NamedKey kNamedKeys[] = {
    {vk::kUp, Key::kUp, true},          {vk::kDown, Key::kDown, true},
    {vk::kLeft, Key::kLeft, true},      {vk::kRight, Key::kRight, true},
    {vk::kHome, Key::kHome, true},      {vk::kEnd, Key::kEnd, true},
    {vk::kInsert, Key::kInsert, true},  {vk::kDelete, Key::kDelete, true},
    {vk::kPageUp, Key::kPageUp, true},  {vk::kPageDown, Key::kPageDown, true},
    {vk::kEscape, Key::kEscape, false}, {vk::kEnter, Key::kEnter, false},
    {vk::kTab, Key::kTab, false},       {vk::kBackspace, Key::kBackspace, false},
};

const NamedKey* FindNamedKey(int virtual_key) {
  for (const NamedKey& k : kNamedKeys)
    if (k.virtual_key == virtual_key) return &k;
  return nullptr;
}

// The character a key typed, in CP437; characters that CP437 lacks are dropped, and so are the
// display glyphs of the control codes (☺ is not Ctrl-A).
void PushCharacter(KeyQueue& keys, char16_t character) {
  if (character == 0) return;
  if (character < 0x80) {
    keys.Push(static_cast<Byte>(character));
    return;
  }
  const int code = cp437::FromUnicode(character);
  if (code >= 0x80) keys.Push(static_cast<Byte>(code));
}

// Alt with a key: the scan code DOS gives Alt with a letter, a digit, '-' or '='.
void PushAltKey(KeyQueue& keys, int virtual_key) {
  int c = 0;
  if ((virtual_key >= 'A' && virtual_key <= 'Z') || (virtual_key >= '0' && virtual_key <= '9'))
    c = virtual_key;
  else if (virtual_key == vk::kMinus)
    c = '-';
  else if (virtual_key == vk::kEquals)
    c = '=';
  if (const int scan = dos_keys::AltScanCode(c)) keys.PushExtended(static_cast<Byte>(scan));
}

// Ctrl with a key: the control code of a letter (and of '[', '\' and ']' where the layout types
// one), Ctrl-Space and Ctrl-2 as Ctrl-@.
void PushCtrlKey(KeyQueue& keys, int virtual_key, char16_t character) {
  if (virtual_key >= 'A' && virtual_key <= 'Z')
    keys.Push(static_cast<Byte>(virtual_key - 'A' + 1));
  else if (character >= 1 && character < 32)
    keys.Push(static_cast<Byte>(character));
  else if (virtual_key == vk::kSpace || virtual_key == '2')
    keys.PushExtended(dos_keys::kCtrlAt);
}

void PushKeyPress(const ConsoleKeyEvent& event, KeyQueue& keys) {
  const int virtual_key = event.virtual_key;
  const char16_t character = event.character;
  const int modifiers = Modifiers(event.control_state);
  const int held = modifiers & ~dos_keys::kShift;
  const bool ctrl = modifiers & dos_keys::kCtrl;
  const bool alt = modifiers & dos_keys::kAlt;
  if (virtual_key == vk::kBreak || character == 3 ||
      (held == dos_keys::kCtrl && virtual_key == 'C'))
    return keys.RequestBreak();
  if (virtual_key >= vk::kF1 && virtual_key < vk::kF1 + 12) {
    const Key f = static_cast<Key>(static_cast<int>(Key::kF1) + virtual_key - vk::kF1);
    return keys.PushKey(dos_keys::KeyCode(f, modifiers));
  }
  if (const NamedKey* named = FindNamedKey(virtual_key)) {
    // With Alt held, the keypad's keys (not the grey ones) compose a character code, typed when
    // Alt is let go.
    if (alt && named->on_keypad && !(event.control_state & vk::kEnhanced)) return;
    return keys.PushKey(dos_keys::KeyCode(named->key, modifiers));
  }
  if (alt && virtual_key >= vk::kNumpad0 && virtual_key <= vk::kNumpad0 + 9) return;
  // AltGr, which the console reports as Ctrl and Alt together, types the layout's characters.
  if (ctrl && alt) {
    if (character >= 32) PushCharacter(keys, character);
    return;
  }
  if (alt) return PushAltKey(keys, virtual_key);
  if (ctrl) return PushCtrlKey(keys, virtual_key, character);
  PushCharacter(keys, character);
}

}  // namespace

void PushConsoleKeyEvent(const ConsoleKeyEvent& event, KeyQueue& keys) {
  if (!event.key_down) {
    // Alt and the digits of a code on the keypad: the character comes as Alt is let go.
    if (event.virtual_key == vk::kAltKey) PushCharacter(keys, event.character);
    return;
  }
  const int presses = std::clamp(event.repeat_count, 1, KeyQueue::kCapacity);
  for (int i = 0; i < presses; ++i) PushKeyPress(event, keys);
}
