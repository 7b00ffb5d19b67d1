// The key decoder. Bytes pass through a few states (ground, after ESC, inside a sequence, inside
// a UTF-8 character); a CSI or SS3 sequence is collected into a record up to its final byte and
// then looked up by that byte. The forms terminals send are rows of tables, each giving a base
// key and a set of modifiers, and dos_keys.h gives its DOS code: a terminal's new key is a row.
//
// References: xterm's ctlseqs ("PC-Style Function Keys"), the kitty keyboard protocol, the Linux
// console's default keymap, rxvt-unicode's rxvt(7) "Key Codes".
#include "platform/key_decoder.h"

#include <iterator>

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

// A key of a table, found by the number or letter a terminal sends for it.
struct KeyRow {
  int form;
  Key key;
};

template <std::size_t N>
const KeyRow* FindKey(const KeyRow (&table)[N], int form) {
  for (const KeyRow& row : table)
    if (row.form == form) return &row;
  return nullptr;
}

// Keys the kitty protocol (CSI code;mods u) and xterm's modifyOtherKeys (CSI 27;mods;code ~)
// give by a code of their own rather than by their character.
constexpr KeyRow kCodedKeys[] = {
    {27, Key::kEscape},   {13, Key::kEnter},      {9, Key::kTab},
    {8, Key::kBackspace}, {127, Key::kBackspace},
};

// The kitty protocol's keypad: its characters from code 57399 on, then its keys, plain only.
constexpr int kFirstKeypadCode = 57399;
constexpr char kKeypadText[] = "0123456789./*-+\r=,";
constexpr Key kKeypadKeys[] = {Key::kLeft,     Key::kRight, Key::kUp,  Key::kDown,   Key::kPageUp,
                               Key::kPageDown, Key::kHome,  Key::kEnd, Key::kInsert, Key::kDelete};
constexpr int kFirstKeypadKeyCode = kFirstKeypadCode + static_cast<int>(sizeof kKeypadText) - 1;
constexpr int kLastKeypadCode = kFirstKeypadKeyCode + static_cast<int>(std::size(kKeypadKeys)) - 1;

void PushKeypadCode(KeyQueue& keys, int code, int modifiers) {
  if ((modifiers & ~kShift) != 0) return;
  if (code < kFirstKeypadKeyCode)
    keys.Push(static_cast<Byte>(kKeypadText[code - kFirstKeypadCode]));
  else
    PushKey(keys, kKeypadKeys[code - kFirstKeypadKeyCode], modifiers);
}

// Ctrl with a printable character: a letter's control code (Ctrl-C the break), '[', '\' and ']'
// as 27, 28 and 29, Ctrl-Space, Ctrl-2 and Ctrl-@ as Ctrl-@.
void PushCtrlCharacter(KeyQueue& keys, int code) {
  if (code == 'c' || code == 'C')
    keys.RequestBreak();
  else if ((code >= 'a' && code <= 'z') || (code >= 'A' && code <= 'Z') || code == '[' ||
           code == '\\' || code == ']')
    keys.Push(static_cast<Byte>(code & 0x1F));
  else if (code == ' ' || code == '2' || code == '@')
    keys.PushExtended(dos_keys::kCtrlAt);
}

// A key given by its Unicode code and modifiers.
void PushCodedKey(KeyQueue& keys, int code, int modifiers) {
  modifiers &= ~kLockModifiers;
  if (modifiers & kForeignModifiers) return;
  if (const KeyRow* row = FindKey(kCodedKeys, code)) return PushKey(keys, row->key, modifiers);
  if (code >= kFirstKeypadCode && code <= kLastKeypadCode)
    return PushKeypadCode(keys, code, modifiers);
  if (code < 32 || code > 126) return;
  const int held = modifiers & ~kShift;
  if (held == kCtrl) return PushCtrlCharacter(keys, code);
  if (held == kAlt) return PushScan(keys, dos_keys::AltScanCode(code));
  if (held != 0) return;
  if (modifiers == kShift && code >= 'a' && code <= 'z') code -= 'a' - 'A';
  keys.Push(static_cast<Byte>(code));
}

// The tilde keys, CSI n ~: xterm, VTE, kitty, the Linux console, screen, tmux; rxvt's CSI n $,
// CSI n ^ and CSI n @ give the same keys with Shift, Ctrl and both. Home and End are 1 and 4 on
// the Linux console, screen and tmux, 7 and 8 on rxvt; F1 to F4 are 11 to 14 on rxvt and old
// xterms (13 is also kitty's F3).
constexpr KeyRow kTildeKeys[] = {
    {1, Key::kHome},     {2, Key::kInsert}, {3, Key::kDelete}, {4, Key::kEnd},  {5, Key::kPageUp},
    {6, Key::kPageDown}, {7, Key::kHome},   {8, Key::kEnd},    {11, Key::kF1},  {12, Key::kF2},
    {13, Key::kF3},      {14, Key::kF4},    {15, Key::kF5},    {17, Key::kF6},  {18, Key::kF7},
    {19, Key::kF8},      {20, Key::kF9},    {21, Key::kF10},   {23, Key::kF11}, {24, Key::kF12},
};
// rxvt and the Linux console send Shift-F3 to Shift-F10 as F13 to F20, unmodified (Shift-F1 and
// Shift-F2 come as F11 and F12 and cannot be told apart from them).
constexpr KeyRow kShiftedF[] = {{25, Key::kF3}, {26, Key::kF4}, {28, Key::kF5}, {29, Key::kF6},
                                {31, Key::kF7}, {32, Key::kF8}, {33, Key::kF9}, {34, Key::kF10}};

void PushTildeKey(KeyQueue& keys, int number, int modifiers) {
  if (const KeyRow* row = FindKey(kTildeKeys, number)) return PushKey(keys, row->key, modifiers);
  const KeyRow* shifted = FindKey(kShiftedF, number);
  if (shifted != nullptr && modifiers == 0) PushKey(keys, shifted->key, kShift);
}

// Keys whose CSI form ends in a letter, the same letters as their SS3 form (ESC [ 1;m A and
// ESC O A for Up).
constexpr KeyRow kLetterKeys[] = {
    {'A', Key::kUp},  {'B', Key::kDown}, {'C', Key::kRight}, {'D', Key::kLeft}, {'H', Key::kHome},
    {'F', Key::kEnd}, {'P', Key::kF1},   {'Q', Key::kF2},    {'R', Key::kF3},   {'S', Key::kF4},
};
// rxvt's arrows with Shift (CSI a to d) and with Ctrl (SS3 a to d).
constexpr KeyRow kLowerCaseArrows[] = {
    {'a', Key::kUp}, {'b', Key::kDown}, {'c', Key::kRight}, {'d', Key::kLeft}};

// The editing keys as st sends them while the keypad's application mode is off (keys typed
// before the program turned it on), with at most one parameter: Insert ESC [4h, Delete ESC [P,
// and sequences that erase or insert for their Shift and Ctrl forms.
struct KeypadOffRow {
  char final;
  int parameter;  // kNone: none given
  Key key;
  int modifiers;
};
constexpr int kNone = -1;
constexpr KeypadOffRow kKeypadOffKeys[] = {
    {'h', 4, Key::kInsert, 0},    {'L', kNone, Key::kInsert, kCtrl}, {'P', kNone, Key::kDelete, 0},
    {'K', 0, Key::kEnd, kShift},  {'K', 2, Key::kDelete, kShift},    {'J', 0, Key::kEnd, kCtrl},
    {'J', 2, Key::kHome, kShift},
};

// The modifiers of CSI 1;m X and CSI n;m ~: m = 1 + the modifier bits.
int XtermModifiers(const SequenceRecord& r) {
  const int m = r.Param(1, 1);
  return (m >= 1 && m <= 256 ? m - 1 : 0x100) & ~kLockModifiers;
}

// Alt, when an ESC came before the sequence.
int EscapeAlt(const KeyDecoder& d) { return d.escape_prefix ? kAlt : 0; }

// One of st's keypad-off keys; ESC [P is the kitty protocol's F1 where the terminal answered
// that protocol's query. True when the sequence was one.
bool PushKeypadOffKey(const KeyDecoder& d, char final, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  if (r.intermediate != 0 || r.param_count > 1) return false;
  if (final == 'P' && d.keyboard_protocol) return false;
  for (const KeypadOffRow& row : kKeypadOffKeys) {
    const bool matches =
        row.parameter == kNone ? r.param_count == 0 : r.Param(0, 0) == row.parameter;
    if (row.final == final && matches) {
      PushKey(keys, row.key, row.modifiers | EscapeAlt(d));
      return true;
    }
  }
  return false;
}

// The CSI forms that are not a letter key, each read by a function of its own. An ESC typed
// just before a form that is no key (a paste's bracket, a report) was the Escape key.

void ReadTildeForm(KeyDecoder& d, char /*final*/, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  const int number = r.Param(0, 0);
  if ((number == 200 || number == 201) && r.param_count == 1) {
    // A bracketed paste: what comes between CSI 200 ~ and CSI 201 ~ was pasted, not typed.
    if (d.escape_prefix) keys.Push(dos_keys::kEscape);
    keys.pasting = number == 200;
  } else if (number == 27 && r.param_count == 3) {
    if (!d.escape_prefix)
      PushCodedKey(keys, r.Param(2, 0), XtermModifiers(r));  // xterm's modifyOtherKeys
  } else if (r.param_count <= 2) {
    PushTildeKey(keys, number, XtermModifiers(r) | EscapeAlt(d));
  }
}

void ReadRxvtTildeForm(KeyDecoder& d, char final, KeyQueue& keys) {
  if (d.record.param_count != 1) return;
  const int modifiers = final == '$' ? kShift : final == '^' ? kCtrl : kCtrl | kShift;
  PushTildeKey(keys, d.record.Param(0, 0), modifiers | EscapeAlt(d));
}

// Ctrl-Z where it suspends the program, and not pasted: noted for the backend.
bool TakeSuspend(KeyDecoder& d, const KeyQueue& keys) {
  if (!d.ctrl_z_suspends || keys.pasting) return false;
  d.suspend = true;
  return true;
}

void ReadKittyForm(KeyDecoder& d, char /*final*/, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  if (r.param_count < 1 || r.param_count > 3) return;
  if (r.param_count >= 2 && r.sub_count[1] >= 2 && r.params[1][1] == 3) return;  // a release
  const int code = r.Param(0, 0);
  if ((code == 'z' || code == 'Z') && XtermModifiers(r) == kCtrl && !d.escape_prefix &&
      TakeSuspend(d, keys))
    return;
  PushCodedKey(keys, code, XtermModifiers(r) | EscapeAlt(d));
}

void ReadBackTabForm(KeyDecoder& d, char /*final*/, KeyQueue& keys) {
  if (d.record.param_count == 0 && !d.escape_prefix) PushKey(keys, Key::kTab, kShift);
}

void ReadRxvtShiftArrowForm(KeyDecoder& d, char final, KeyQueue& keys) {
  if (d.record.param_count == 0)
    PushKey(keys, FindKey(kLowerCaseArrows, final)->key, kShift | EscapeAlt(d));
}

// An X10 mouse report (a terminal left with mouse reporting on): three raw bytes follow.
void ReadMouseForm(KeyDecoder& d, char /*final*/, KeyQueue& /*keys*/) {
  if (d.record.param_count == 0 && d.record.intermediate == 0) {
    d.state = KeyDecoder::State::kMouse;
    d.mouse_remaining = 3;
  }
}

// A cursor position report looks like xterm's modified F3 (CSI 1;m R), so only the bare form is
// F3 (the kitty protocol's). No terminal puts an ESC before a modified F3.
void ReadF3OrPositionForm(KeyDecoder& d, char /*final*/, KeyQueue& keys) {
  if (d.record.param_count == 0)
    PushKey(keys, Key::kF3, EscapeAlt(d));
  else if (d.escape_prefix)
    keys.Push(dos_keys::kEscape);
}

// Those forms by their final byte.
constexpr struct {
  char final;
  void (*read)(KeyDecoder&, char, KeyQueue&);
} kCsiForms[] = {
    {'~', ReadTildeForm},          {'$', ReadRxvtTildeForm},      {'^', ReadRxvtTildeForm},
    {'@', ReadRxvtTildeForm},      {'u', ReadKittyForm},          {'Z', ReadBackTabForm},
    {'a', ReadRxvtShiftArrowForm}, {'b', ReadRxvtShiftArrowForm}, {'c', ReadRxvtShiftArrowForm},
    {'d', ReadRxvtShiftArrowForm}, {'M', ReadMouseForm},          {'R', ReadF3OrPositionForm},
};

// A letter key, CSI X or CSI 1;m X.
void PushLetterKey(const KeyDecoder& d, char final, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  const KeyRow* row = FindKey(kLetterKeys, final);
  if (row == nullptr || r.param_count > 2 || (r.param_count >= 1 && r.Param(0, 1) != 1)) return;
  PushKey(keys, row->key, XtermModifiers(r) | EscapeAlt(d));
}

// A complete CSI sequence: ESC [ params intermediate final.
void DispatchCsi(KeyDecoder& d, char final, KeyQueue& keys) {
  const SequenceRecord& r = d.record;
  if (r.private_marker != 0) {
    // No key has a private marker: this is a report or a late answer.
    if (d.escape_prefix) keys.Push(dos_keys::kEscape);
    return;
  }
  if (r.malformed || (r.intermediate != 0 && final != '$')) return;
  for (const auto& form : kCsiForms)
    if (form.final == final) return form.read(d, final, keys);
  if (!PushKeypadOffKey(d, final, keys)) PushLetterKey(d, final, keys);
}

// The keypad in application mode, ESC O and a letter, unmodified (screen and tmux may pass it
// on).
constexpr struct {
  char final;
  char text;
} kSs3Keypad[] = {
    {'M', '\r'}, {'X', '='}, {'j', '*'}, {'k', '+'}, {'l', ','}, {'m', '-'},
    {'n', '.'},  {'o', '/'}, {'p', '0'}, {'q', '1'}, {'r', '2'}, {'s', '3'},
    {'t', '4'},  {'u', '5'}, {'v', '6'}, {'w', '7'}, {'x', '8'}, {'y', '9'},
};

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
  modifiers |= EscapeAlt(d);
  if (const KeyRow* row = FindKey(kLetterKeys, final)) return PushKey(keys, row->key, modifiers);
  if (const KeyRow* row = FindKey(kLowerCaseArrows, final))
    return PushKey(keys, row->key, modifiers | kCtrl);
  if (modifiers != 0) return;
  for (const auto& row : kSs3Keypad)
    if (row.final == final) keys.Push(static_cast<Byte>(row.text));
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
  d.escape_prefix = false;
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
    d.escape_prefix = false;
    return;
  }
  d.state = KeyDecoder::State::kUtf8;
}

// ESC has been read (`escape_prefix`: twice).
void FeedEscape(KeyDecoder& d, Byte b, KeyQueue& keys) {
  if (b == '[' || b == 'O') {
    StartSequence(d, static_cast<char>(b));
    return;
  }
  if (b == 0x1B) {
    // ESC ESC starts an Alt-prefixed sequence (rxvt's Alt-arrows, kitty's Alt-Shift-Tab);
    // a third ESC means the first was the Escape key.
    if (d.escape_prefix) keys.Push(dos_keys::kEscape);
    d.escape_prefix = true;
    return;
  }
  if (d.escape_prefix) {  // ESC ESC and a key: the Escape key, then Alt with that key
    keys.Push(dos_keys::kEscape);
    d.escape_prefix = false;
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
    d.escape_prefix = d.state == KeyDecoder::State::kUtf8;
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
    d.escape_prefix = false;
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
    PushKey(keys, static_cast<Key>(static_cast<int>(Key::kF1) + (b - 'A')),
            d.escape_prefix ? kAlt : 0);
  d.escape_prefix = false;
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
  const bool after_escape = d.escape_prefix;
  d.escape_prefix = false;
  if (after_escape || c < d.utf8_minimum || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return;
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

// Outside any sequence: a character, a control key, or the start of a sequence.
void FeedGround(KeyDecoder& d, Byte b, KeyQueue& keys) {
  d.escape_prefix = false;
  const bool after_carriage_return = d.after_carriage_return;
  d.after_carriage_return = b == '\r';
  if (after_carriage_return && (b == 0 || b == '\n')) {
    // the rest of an Enter sent as CR NUL or CR LF
  } else if (d.cp437 && b >= 0x80) {
    keys.Push(b);
  } else if (b == 0x1B) {
    d.state = KeyDecoder::State::kEscape;
  } else if (b == 0x1A && TakeSuspend(d, keys)) {
    // Ctrl-Z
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
}

void FeedByte(KeyDecoder& d, Byte b, KeyQueue& keys) {
  switch (d.state) {
    case KeyDecoder::State::kGround:
      FeedGround(d, b, keys);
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
  // The rest of an Enter comes with it, not a key's wait later.
  if (now_ms - decoder.last_byte_ms > kEscapeWaitMs) decoder.after_carriage_return = false;
  for (std::size_t i = 0; i < count; ++i) FeedByte(decoder, bytes[i], keys);
  decoder.last_byte_ms = now_ms;
}

void DecodeTime(KeyDecoder& decoder, std::int64_t now_ms, KeyQueue& keys) {
  if (decoder.state == KeyDecoder::State::kGround || now_ms < DecoderDeadline(decoder)) return;
  switch (decoder.state) {
    case KeyDecoder::State::kEscape:
      keys.Push(dos_keys::kEscape);
      if (decoder.escape_prefix) keys.Push(dos_keys::kEscape);  // Escape pressed twice
      break;
    case KeyDecoder::State::kSequence:
      // ESC O alone was Alt-Shift-O; any other unfinished sequence is dropped.
      if (decoder.record.introducer == 'O' && !decoder.record.c1 &&
          decoder.record.param_count == 0 && !decoder.escape_prefix)
        keys.PushExtended(dos_keys::AltScanCode('O'));
      break;
    case KeyDecoder::State::kString:
      if (decoder.string_empty) keys.PushExtended(dos_keys::AltScanCode('P'));
      break;
    default:
      break;
  }
  decoder.state = KeyDecoder::State::kGround;
  decoder.escape_prefix = false;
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
