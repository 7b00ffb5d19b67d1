// The key decoder. Bytes pass through a few states (ground, after ESC, inside a sequence, inside
// a UTF-8 character); a CSI or SS3 sequence is collected into a record up to its final byte and
// then dispatched on that byte. Forms that particular terminals send for the same key are
// rewritten to one base key and a set of modifiers, and dos_keys.h gives its DOS code.
//
// References: xterm's ctlseqs ("PC-Style Function Keys"), the kitty keyboard protocol, the Linux
// console's default keymap, rxvt-unicode's rxvt(7) "Key Codes".
#include "platform/key_decoder.h"

#include "display/cp437.h"
#include "display/dos_keys.h"

namespace {

using dos_keys::kAlt;
using dos_keys::kCtrl;
using dos_keys::Key;
using dos_keys::kShift;

// Modifier bits beyond Shift, Alt and Ctrl (Super, Hyper, Meta): DOS has no key for them.
constexpr int kForeignModifiers = ~(kShift | kAlt | kCtrl);
// Caps Lock and Num Lock, which the kitty protocol may report; they change no DOS code.
constexpr int kLockModifiers = 64 | 128;

void PushScan(KeyQueue& keys, int scan) {
  if (scan != 0) keys.PushExtended(static_cast<Byte>(scan));
}

void PushKey(KeyQueue& keys, Key key, int modifiers) {
  if (modifiers & kForeignModifiers) return;
  keys.PushKey(dos_keys::KeyCode(key, modifiers));
}

// A control byte or DEL typed on its own.
void PushControl(KeyQueue& keys, Byte b) {
  switch (b) {
    case 0:
      keys.PushExtended(dos_keys::kCtrlAt);
      break;
    case 3:
      keys.RequestBreak();
      break;  // Ctrl-C is Ctrl-Break
    case 0x7F:
      keys.Push(dos_keys::kBackspace);
      break;  // Backspace as most terminals send it
    default:
      keys.Push(b);  // Ctrl-letters, Tab, Enter, Backspace as ^H
  }
}

// ESC and then a byte that starts no sequence: Alt with that key.
void PushAltByte(KeyQueue& keys, Byte b) {
  switch (b) {
    case 0x7F:
    case 0x08:
      PushKey(keys, Key::kBackspace, kAlt);
      break;
    case 0x0D:
      PushKey(keys, Key::kEnter, kAlt);
      break;
    case 0x09:
      // The Linux console sends Shift-Tab as ESC Tab (kitty's Alt-Tab too, which the window
      // manager takes anyway).
      PushKey(keys, Key::kTab, kShift);
      break;
    default:
      PushScan(keys, dos_keys::AltScanCode(b));
  }
}

// A key given by its Unicode code and modifiers: the kitty protocol's CSI code;mods u, and
// xterm's modifyOtherKeys form CSI 27;mods;code ~.
void PushCodedKey(KeyQueue& keys, int code, int modifiers) {
  modifiers &= ~kLockModifiers;
  if (modifiers & kForeignModifiers) return;
  const bool shift = modifiers & kShift;
  const int held = modifiers & ~kShift;
  switch (code) {
    case 27:
      return PushKey(keys, Key::kEscape, modifiers);
    case 13:
      return PushKey(keys, Key::kEnter, modifiers);
    case 9:
      return PushKey(keys, Key::kTab, modifiers);
    case 8:
    case 127:
      return PushKey(keys, Key::kBackspace, modifiers);
  }
  // The keypad, which the protocol reports with codes of its own.
  if (code >= 57399 && code <= 57426) {
    if (held != 0) return;
    constexpr char kKeypadText[] = "0123456789./*-+\r=,";
    if (code <= 57416) {
      keys.Push(static_cast<Byte>(kKeypadText[code - 57399]));
      return;
    }
    constexpr Key kKeypadKeys[] = {Key::kLeft,   Key::kRight,    Key::kUp,   Key::kDown,
                                   Key::kPageUp, Key::kPageDown, Key::kHome, Key::kEnd,
                                   Key::kInsert, Key::kDelete};
    PushKey(keys, kKeypadKeys[code - 57417], modifiers);
    return;
  }
  if (code < 32 || code > 126) return;
  if (held == kCtrl) {
    if (code == 'c' || code == 'C') {
      keys.RequestBreak();
    } else if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z')) {
      keys.Push(static_cast<Byte>(code & 0x1F));
    } else if (code == '[' || code == '\\' || code == ']') {
      keys.Push(static_cast<Byte>(code & 0x1F));  // 27, 28, 29
    } else if (code == ' ' || code == '2' || code == '@') {
      keys.PushExtended(dos_keys::kCtrlAt);
    }
    return;
  }
  if (held == kAlt) {
    PushScan(keys, dos_keys::AltScanCode(code));
    return;
  }
  if (held != 0) return;
  if (shift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  keys.Push(static_cast<Byte>(code));
}

// The tilde keys: CSI n ~ (xterm, VTE, kitty, the Linux console, screen, tmux), and rxvt's
// CSI n $, CSI n ^, CSI n @ for the same keys with Shift, Ctrl and both.
void PushTildeKey(KeyQueue& keys, int number, int modifiers) {
  switch (number) {
    case 1:
      PushKey(keys, Key::kHome, modifiers);
      return;  // Linux console, screen, tmux
    case 2:
      PushKey(keys, Key::kInsert, modifiers);
      return;
    case 3:
      PushKey(keys, Key::kDelete, modifiers);
      return;
    case 4:
      PushKey(keys, Key::kEnd, modifiers);
      return;  // Linux console, screen, tmux
    case 5:
      PushKey(keys, Key::kPageUp, modifiers);
      return;
    case 6:
      PushKey(keys, Key::kPageDown, modifiers);
      return;
    case 7:
      PushKey(keys, Key::kHome, modifiers);
      return;  // rxvt
    case 8:
      PushKey(keys, Key::kEnd, modifiers);
      return;  // rxvt
    case 11:
      PushKey(keys, Key::kF1, modifiers);
      return;  // rxvt, old xterm
    case 12:
      PushKey(keys, Key::kF2, modifiers);
      return;
    case 13:
      PushKey(keys, Key::kF3, modifiers);
      return;  // also kitty's F3
    case 14:
      PushKey(keys, Key::kF4, modifiers);
      return;
    case 15:
      PushKey(keys, Key::kF5, modifiers);
      return;
    case 17:
      PushKey(keys, Key::kF6, modifiers);
      return;
    case 18:
      PushKey(keys, Key::kF7, modifiers);
      return;
    case 19:
      PushKey(keys, Key::kF8, modifiers);
      return;
    case 20:
      PushKey(keys, Key::kF9, modifiers);
      return;
    case 21:
      PushKey(keys, Key::kF10, modifiers);
      return;
    case 23:
      PushKey(keys, Key::kF11, modifiers);
      return;
    case 24:
      PushKey(keys, Key::kF12, modifiers);
      return;
  }
  // rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20 (Shift-F1 and Shift-F2
  // come as F11 and F12 and cannot be told apart from them).
  constexpr struct {
    int number;
    Key key;
  } kShiftedF[] = {{25, Key::kF3}, {26, Key::kF4}, {28, Key::kF5}, {29, Key::kF6},
                   {31, Key::kF7}, {32, Key::kF8}, {33, Key::kF9}, {34, Key::kF10}};
  for (const auto& f : kShiftedF)
    if (f.number == number && modifiers == 0) PushKey(keys, f.key, kShift);
}

// The modifiers of CSI 1;m X and CSI n;m ~: m = 1 + the modifier bits.
int XtermModifiers(const SequenceRecord& r) {
  const int m = r.Param(1, 1);
  return (m >= 1 && m <= 256 ? m - 1 : 0x100) & ~kLockModifiers;
}

// Keys whose CSI form ends in a letter, the same letters as their SS3 form.
bool LetterKey(char final, Key& key) {
  switch (final) {
    case 'A':
      key = Key::kUp;
      return true;
    case 'B':
      key = Key::kDown;
      return true;
    case 'C':
      key = Key::kRight;
      return true;
    case 'D':
      key = Key::kLeft;
      return true;
    case 'H':
      key = Key::kHome;
      return true;
    case 'F':
      key = Key::kEnd;
      return true;
    case 'P':
      key = Key::kF1;
      return true;
    case 'Q':
      key = Key::kF2;
      return true;
    case 'R':
      key = Key::kF3;
      return true;
    case 'S':
      key = Key::kF4;
      return true;
  }
  return false;
}

// The editing keys as st sends them while the keypad's application mode is off (keys typed
// before the program turned it on): Insert ESC [4h, Delete ESC [P, and sequences that erase or
// insert for their Shift and Ctrl forms. ESC [P is the kitty protocol's F1 where the terminal
// answered that protocol's query. True when the sequence was one of these.
bool PushKeypadOffKey(const KeyDecoder& d, char final, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  if (r.intermediate != 0 || r.param_count > 1) return false;
  const int n = r.Param(0, 0);
  const int alt = d.alt ? kAlt : 0;
  if (final == 'h' && n == 4) {
    PushKey(keys, Key::kInsert, alt);
  } else if (final == 'L' && r.param_count == 0) {
    PushKey(keys, Key::kInsert, kCtrl | alt);
  } else if (final == 'P' && r.param_count == 0 && !d.keyboard_protocol) {
    PushKey(keys, Key::kDelete, alt);
  } else if (final == 'K' && (n == 0 || n == 2)) {
    PushKey(keys, n == 0 ? Key::kEnd : Key::kDelete, kShift | alt);
  } else if (final == 'J' && (n == 0 || n == 2)) {
    PushKey(keys, n == 0 ? Key::kEnd : Key::kHome, (n == 0 ? kCtrl : kShift) | alt);
  } else {
    return false;
  }
  return true;
}

// rxvt's arrows with Shift (CSI a to d) and with Ctrl (SS3 a to d): the final letters of the
// plain arrows in lower case.
Key LowerCaseArrow(char final) {
  constexpr Key kArrows[] = {Key::kUp, Key::kDown, Key::kRight, Key::kLeft};
  return kArrows[final - 'a'];
}

// A complete CSI sequence: ESC [ params intermediate final.
void DispatchCsi(KeyDecoder& d, char final, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  const int alt = d.alt ? kAlt : 0;
  if (r.private_marker != 0) {
    // No key has a private marker: this is a reply or a report, and an ESC in front of it was
    // the Escape key, typed just before the terminal answered.
    if (d.alt) keys.Push(dos_keys::kEscape);
    return;
  }
  if (r.malformed) return;
  if (r.intermediate != 0 && final != '$') return;
  switch (final) {
    case '~':
      // A bracketed paste: what comes between CSI 200 ~ and CSI 201 ~ was pasted, not typed.
      if ((r.Param(0, 0) == 200 || r.Param(0, 0) == 201) && r.param_count == 1) {
        if (d.alt) keys.Push(dos_keys::kEscape);  // typed just before the paste: the Escape key
        keys.pasting = r.Param(0, 0) == 200;
        return;
      }
      // xterm's modifyOtherKeys: CSI 27;m;code ~.
      if (r.Param(0, 0) == 27 && r.param_count == 3) {
        if (!d.alt) PushCodedKey(keys, r.Param(2, 0), XtermModifiers(r));
        return;
      }
      if (r.param_count > 2) return;
      PushTildeKey(keys, r.Param(0, 0), XtermModifiers(r) | alt);
      return;
    case '$':    // rxvt: Shift
    case '^':    // rxvt: Ctrl
    case '@': {  // rxvt: Ctrl+Shift
      if (r.param_count != 1) return;
      const int modifiers = final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
      PushTildeKey(keys, r.Param(0, 0), modifiers | alt);
      return;
    }
    case 'u':
      if (r.param_count < 1 || r.param_count > 3) return;
      if (r.param_count >= 2 && r.sub_count[1] >= 2 && r.params[1][1] == 3) return;  // release
      PushCodedKey(keys, r.Param(0, 0), XtermModifiers(r) | alt);
      return;
    case 'Z':  // Shift-Tab
      if (r.param_count == 0 && !d.alt) PushKey(keys, Key::kTab, kShift);
      return;
    case 'a':  // rxvt: Shift with an arrow
    case 'b':
    case 'c':
    case 'd':
      if (r.param_count == 0) PushKey(keys, LowerCaseArrow(final), kShift | alt);
      return;
    case 'M':
      // An X10 mouse report (a terminal left with mouse reporting on): three raw bytes follow.
      if (r.param_count == 0 && r.intermediate == 0) {
        d.state = KeyDecoder::State::kMouse;
        d.mouse_remaining = 3;
      }
      return;
    case 'R':
      // A cursor position report looks like xterm's modified F3 (CSI 1;m R), so only the bare
      // form is F3 (the kitty protocol's). No terminal puts an ESC before a modified F3: before
      // a position report it was the Escape key.
      if (r.param_count == 0) PushKey(keys, Key::kF3, alt);
      if (r.param_count != 0 && d.alt) keys.Push(dos_keys::kEscape);
      return;
  }
  if (PushKeypadOffKey(d, final, keys)) return;
  Key key;
  if (!LetterKey(final, key)) return;
  if (r.param_count > 2 || (r.param_count >= 1 && r.Param(0, 1) != 1)) return;
  PushKey(keys, key, XtermModifiers(r) | alt);
}

// A complete SS3 sequence: ESC O [modifier] final.
void DispatchSs3(KeyDecoder& d, char final, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  if (r.private_marker != 0 || r.malformed || r.intermediate != 0 || r.param_count > 2) return;
  // Old forms put the modifier in SS3 too: ESC O 5 P, ESC O 1;5 P.
  int modifiers = 0;
  if (r.param_count > 0) {
    const int m = r.Param(r.param_count - 1, 1);
    modifiers = m >= 1 && m <= 256 ? (m - 1) & ~kLockModifiers : 0x100;
  }
  if (d.alt) modifiers |= kAlt;
  Key key;
  if (LetterKey(final, key)) {
    PushKey(keys, key, modifiers);
    return;
  }
  if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with an arrow
    PushKey(keys, LowerCaseArrow(final), modifiers | kCtrl);
    return;
  }
  if (modifiers != 0) return;
  // The keypad in application mode (screen and tmux may pass it on).
  if (final == 'M') keys.Push(dos_keys::kEnter);
  if (final >= 'j' && final <= 'y') {
    constexpr char kKeypad[] = "*+,-./0123456789";
    keys.Push(static_cast<Byte>(kKeypad[final - 'j']));
  }
  if (final == 'X') keys.Push('=');
}

void StartSequence(KeyDecoder& d, char introducer) {
  d.record = SequenceRecord{};
  d.record.introducer = introducer;
  d.state = KeyDecoder::State::kSequence;
}

// A parameter byte (30h-3Fh) of the sequence being collected.
void AddParamByte(SequenceRecord& r, Byte b) {
  if (b >= '<' && b <= '?') {
    if (r.param_count == 0 && r.private_marker == 0 && r.introducer == '[')
      r.private_marker = static_cast<char>(b);
    else
      r.malformed = true;
    return;
  }
  if (r.intermediate != 0) r.malformed = true;  // parameters after an intermediate byte
  if (r.param_count == 0) {
    r.param_count = 1;
    r.params[0][0] = -1;
    r.sub_count[0] = 1;
  }
  const int i = r.param_count - 1;
  if (b == ';' || b == ':') {
    if (b == ';') {
      if (r.param_count == SequenceRecord::kMaxParams) {
        r.malformed = true;
        return;
      }
      r.params[r.param_count][0] = -1;
      r.sub_count[r.param_count] = 1;
      ++r.param_count;
    } else if (r.sub_count[i] < SequenceRecord::kMaxSubParams) {
      r.params[i][r.sub_count[i]++] = -1;
    } else {
      r.malformed = true;
    }
    return;
  }
  if (r.introducer == 'O' && b > '9') {  // SS3 takes only digits and ';'
    r.malformed = true;
    return;
  }
  int& value = r.params[i][r.sub_count[i] - 1];
  value = value < 0 ? 0 : value;
  value = value > 99999 ? 100000 : value * 10 + (b - '0');  // large enough to be no key
}

void FeedByte(KeyDecoder& d, Byte b, KeyQueue& keys);

// The sequence cannot go on with byte b: drop what was read and start again at b.
void Abandon(KeyDecoder& d, Byte b, KeyQueue& keys) {
  d.state = KeyDecoder::State::kGround;
  d.alt = false;
  if (b == 0x18 || b == 0x1A) return;  // CAN and SUB cancel a sequence and are not keys
  FeedByte(d, b, keys);
}

void StartUtf8(KeyDecoder& d, Byte b) {
  if (b >= 0xC2 && b <= 0xDF) {
    d.utf8_code = b & 0x1F;
    d.utf8_remaining = 1;
    d.utf8_minimum = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    d.utf8_code = b & 0x0F;
    d.utf8_remaining = 2;
    d.utf8_minimum = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    d.utf8_code = b & 0x07;
    d.utf8_remaining = 3;
    d.utf8_minimum = 0x10000;
  } else {
    d.state = KeyDecoder::State::kGround;  // a stray continuation or invalid byte: dropped
    d.alt = false;
    return;
  }
  d.state = KeyDecoder::State::kUtf8;
}

// ESC has been read (`alt`: twice).
void FeedEscape(KeyDecoder& d, Byte b, KeyQueue& keys) {
  if (b == '[' || b == 'O') {
    StartSequence(d, static_cast<char>(b));
    return;
  }
  if (b == 0x1B) {
    // ESC ESC starts an Alt-prefixed sequence (rxvt's Alt-arrows, kitty's Alt-Shift-Tab);
    // a third ESC means the first was the Escape key.
    if (d.alt) keys.Push(dos_keys::kEscape);
    d.alt = true;
    return;
  }
  if (d.alt) {  // ESC ESC and a key: the Escape key, then Alt with that key
    keys.Push(dos_keys::kEscape);
    d.alt = false;
  }
  d.state = KeyDecoder::State::kGround;
  if (b == ']' || b == '_' || b == '^' || b == 'P') {
    // OSC, APC, PM and DCS: strings that only replies carry (a late answer to another
    // program's query). Alt with these has no DOS code, except ESC P on its own: Alt-P.
    d.state = KeyDecoder::State::kString;
    d.string_escape = false;
    d.string_empty = b == 'P';
    return;
  }
  if (b >= 0x80) {
    StartUtf8(d, b);
    // Alt with a non-ASCII character: DOS has no code, so the character will be dropped.
    d.alt = d.state == KeyDecoder::State::kUtf8;
    return;
  }
  PushAltByte(keys, b);
}

// Inside ESC [ or ESC O.
void FeedSequence(KeyDecoder& d, Byte b, KeyQueue& keys) {
  SequenceRecord& r = d.record;
  if (b == '[' && r.introducer == '[' && r.param_count == 0 && r.private_marker == 0 &&
      r.intermediate == 0) {
    d.state = KeyDecoder::State::kLinuxFunction;
    return;
  }
  if (b >= 0x30 && b <= 0x3F) {
    AddParamByte(r, b);
    return;
  }
  // rxvt ends a Shift-modified tilde key with '$', which elsewhere is an intermediate byte.
  const bool rxvt_shift = b == '$' && r.introducer == '[' && r.private_marker == 0;
  if (b >= 0x20 && b <= 0x2F && !rxvt_shift) {
    if (r.intermediate != 0) r.malformed = true;
    r.intermediate = static_cast<char>(b);
    return;
  }
  if ((b >= 0x40 && b <= 0x7E) || rxvt_shift) {
    d.state = KeyDecoder::State::kGround;
    if (r.introducer == '[')
      DispatchCsi(d, static_cast<char>(b), keys);
    else
      DispatchSs3(d, static_cast<char>(b), keys);
    d.alt = false;
    return;
  }
  Abandon(d, b, keys);
}

// Inside a string: everything up to BEL or ST is dropped; CAN and SUB cancel it, and an ESC that
// is not ST starts what follows.
void FeedString(KeyDecoder& d, Byte b, KeyQueue& keys) {
  if (d.string_escape) {
    d.string_escape = false;
    if (b == '\\') {
      d.state = KeyDecoder::State::kGround;
      return;
    }
    d.state = KeyDecoder::State::kEscape;
    FeedEscape(d, b, keys);
    return;
  }
  if (d.string_empty && b == 0x1B) {  // Alt-P, then another key
    PushScan(keys, dos_keys::AltScanCode('P'));
    d.state = KeyDecoder::State::kEscape;
    return;
  }
  d.string_empty = false;
  if (b == 0x1B) {
    d.string_escape = true;
  } else if (b == 0x07 || b == 0x18 || b == 0x1A) {
    d.state = KeyDecoder::State::kGround;
  }
}

// ESC [ [ has been read: the Linux console's F1 to F5 are ESC [ [ A to ESC [ [ E.
void FeedLinuxFunction(KeyDecoder& d, Byte b, KeyQueue& keys) {
  if (b < 0x40 || b > 0x7E) {
    Abandon(d, b, keys);
    return;
  }
  d.state = KeyDecoder::State::kGround;
  if (b >= 'A' && b <= 'E')
    PushKey(keys, static_cast<Key>(static_cast<int>(Key::kF1) + (b - 'A')), d.alt ? kAlt : 0);
  d.alt = false;
}

void FeedUtf8(KeyDecoder& d, Byte b, KeyQueue& keys) {
  if ((b & 0xC0) != 0x80) {
    Abandon(d, b, keys);
    return;
  }
  d.utf8_code = (d.utf8_code << 6) | (b & 0x3F);
  if (--d.utf8_remaining > 0) return;
  d.state = KeyDecoder::State::kGround;
  const char32_t c = d.utf8_code;
  const bool alt = d.alt;
  d.alt = false;
  if (alt || c < d.utf8_minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
  if (c == 0x9B || c == 0x8F) {  // CSI and SS3 as C1 characters
    StartSequence(d, c == 0x9B ? '[' : 'O');
    d.record.c1 = true;
    return;
  }
  // Only characters above ASCII: the display glyphs of the control codes (☺ for 1) are not
  // the control keys.
  const int code = cp437::FromUnicode(c);
  if (code >= 0x80) keys.Push(static_cast<Byte>(code));
}

void FeedByte(KeyDecoder& d, Byte b, KeyQueue& keys) {
  switch (d.state) {
    case KeyDecoder::State::kGround:
      d.alt = false;
      if (b == 0x1B) {
        d.state = KeyDecoder::State::kEscape;
      } else if (b < 0x20 || b == 0x7F) {
        PushControl(keys, b);
      } else if (b < 0x80) {
        keys.Push(b);
      } else if (b == 0x9B || b == 0x8F) {
        StartSequence(d, b == 0x9B ? '[' : 'O');  // 8-bit CSI and SS3, never UTF-8 lead bytes
        d.record.c1 = true;
      } else {
        StartUtf8(d, b);
      }
      return;
    case KeyDecoder::State::kEscape:
      FeedEscape(d, b, keys);
      return;
    case KeyDecoder::State::kSequence:
      FeedSequence(d, b, keys);
      return;
    case KeyDecoder::State::kLinuxFunction:
      FeedLinuxFunction(d, b, keys);
      return;
    case KeyDecoder::State::kUtf8:
      FeedUtf8(d, b, keys);
      return;
    case KeyDecoder::State::kString:
      FeedString(d, b, keys);
      return;
    case KeyDecoder::State::kMouse:
      if (--d.mouse_remaining == 0) d.state = KeyDecoder::State::kGround;
      return;
  }
}

}  // namespace

void DecodeBytes(KeyDecoder& decoder, const Byte* bytes, std::size_t count, std::int64_t now_ms,
                 KeyQueue& keys) {
  if (count == 0) return;
  DecodeTime(decoder, now_ms, keys);
  for (std::size_t i = 0; i < count; ++i) FeedByte(decoder, bytes[i], keys);
  decoder.last_byte_ms = now_ms;
}

void DecodeTime(KeyDecoder& decoder, std::int64_t now_ms, KeyQueue& keys) {
  if (decoder.state == KeyDecoder::State::kGround || now_ms < DecoderDeadline(decoder)) return;
  switch (decoder.state) {
    case KeyDecoder::State::kEscape:
      keys.Push(dos_keys::kEscape);
      if (decoder.alt) keys.Push(dos_keys::kEscape);  // Escape pressed twice
      break;
    case KeyDecoder::State::kSequence:
      // ESC O alone was Alt-Shift-O; any other unfinished sequence is dropped.
      if (decoder.record.introducer == 'O' && !decoder.record.c1 &&
          decoder.record.param_count == 0 && !decoder.alt)
        keys.PushExtended(dos_keys::AltScanCode('O'));
      break;
    case KeyDecoder::State::kString:
      if (decoder.string_empty) keys.PushExtended(dos_keys::AltScanCode('P'));
      break;
    default:
      break;
  }
  decoder.state = KeyDecoder::State::kGround;
  decoder.alt = false;
}

std::int64_t DecoderDeadline(const KeyDecoder& decoder) {
  if (decoder.state == KeyDecoder::State::kGround) return ConsoleBackend::kForever;
  return decoder.last_byte_ms + kEscapeWaitMs;
}

bool IsDecodedScanCode(Byte scan) {
  if (scan == dos_keys::kCtrlAt) return true;
  const dos_keys::DosKey key = dos_keys::Scan(scan);
  for (const dos_keys::KeyCodes& k : dos_keys::kKeyCodes)
    if (key == k.plain || key == k.shift || key == k.ctrl || key == k.alt) return true;
  for (int c = 0; c < 128; ++c)
    if (dos_keys::AltScanCode(c) != 0 && dos_keys::AltScanCode(c) == scan) return true;
  return false;
}
