// The key-code mode's lines. Bytes go into the key decoder one at a time; each time it is back
// in its ground state, the bytes since the last line and the keys they gave make the next one
// (a line with no key where the decoder dropped the sequence: a key DOS has no code for).
#include "platform/key_codes.h"

#include <cstdio>
#include <iterator>

#include "display/cp437.h"

namespace {

using dos_keys::DosKey;

constexpr int kBytesWidth = 30;
constexpr int kNameWidth = 24;

// Characters whose key is better known by another name than its Ctrl-letter.
constexpr struct {
  Byte code;
  std::string_view name;
} kCharacterNames[] = {
    {dos_keys::kBackspace, "Backspace / Ctrl-H"},
    {dos_keys::kTab, "Tab / Ctrl-I"},
    {dos_keys::kCtrlEnter, "Ctrl-Enter / Ctrl-J"},
    {dos_keys::kEnter, "Enter / Ctrl-M"},
    {dos_keys::kEscape, "Escape / Ctrl-["},
    {28, "Ctrl-\\"},
    {29, "Ctrl-]"},
    {30, "Ctrl-^"},
    {31, "Ctrl-_"},
    {' ', "Space"},
    {dos_keys::kCtrlBackspace, "Ctrl-Backspace"},
};

std::string CharacterName(Byte code, bool cp437) {
  for (const auto& named : kCharacterNames)
    if (named.code == code) return std::string(named.name);
  if (code >= 1 && code <= 26) return std::string("Ctrl-") + static_cast<char>('A' + code - 1);
  if (code < 0x80) return std::string(1, static_cast<char>(code));
  if (cp437) return std::string(1, static_cast<char>(code));
  char utf8[4];
  return std::string(utf8, cp437::ToUtf8(code, utf8));
}

std::string ScanName(Byte scan) {
  if (scan == dos_keys::kCtrlAt) return "Ctrl-@ / Ctrl-Space";
  constexpr std::string_view kPrefixes[] = {"", "Ctrl-", "Alt-", "Shift-"};
  for (std::size_t k = 0; k < dos_keys::kKeyCodes.size(); ++k) {
    const dos_keys::KeyCodes& codes = dos_keys::kKeyCodes[k];
    const DosKey forms[] = {codes.plain, codes.ctrl, codes.alt, codes.shift};
    for (std::size_t f = 0; f < std::size(forms); ++f)
      if (forms[f] == dos_keys::Scan(scan))
        return std::string(kPrefixes[f]) + std::string(dos_keys::kKeyNames[k]);
  }
  for (char c : std::string_view("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-="))
    if (dos_keys::AltScanCode(c) == scan) return std::string("Alt-") + c;
  return {};
}

// Characters as the terminal shows them: a UTF-8 glyph is one cell wide, a CP437 byte too.
int Width(std::string_view text, bool cp437) {
  int width = 0;
  for (char c : text)
    if (cp437 || (static_cast<Byte>(c) & 0xC0) != 0x80) ++width;
  return width;
}

void AppendColumn(std::string& out, std::string_view text, int width, bool cp437) {
  out += text;
  for (int w = Width(text, cp437); w < width; ++w) out += ' ';
  out += ' ';
}

void AppendLine(std::string& out, std::string_view bytes, std::string_view name,
                std::string_view character, std::string_view scan, bool cp437) {
  AppendColumn(out, bytes, kBytesWidth, cp437);
  AppendColumn(out, name, kNameWidth, cp437);
  char codes[16];
  std::snprintf(codes, sizeof codes, "%4.*s  %4.*s", static_cast<int>(character.size()),
                character.data(), static_cast<int>(scan.size()), scan.data());
  out += codes;
  while (!out.empty() && out.back() == ' ') out.pop_back();
  out += "\r\n";
}

std::string HexBytes(const KeyCodeReader& r) {
  std::string hex;
  char two[4];
  for (std::size_t i = 0; i < r.byte_count && i < KeyCodeReader::kMaxBytes; ++i) {
    std::snprintf(two, sizeof two, "%s%02x", i == 0 ? "" : " ", r.bytes[i]);
    hex += two;
  }
  if (r.byte_count > KeyCodeReader::kMaxBytes) {
    char more[48];
    std::snprintf(more, sizeof more, " ... (%zu bytes)", r.byte_count);
    hex += more;
  }
  return hex;
}

// The line (or lines, one a key) for the bytes read since the last one and the keys they gave.
void FinishKey(KeyCodeReader& r, std::string& out) {
  KeyQueue& keys = r.keys;
  std::string bytes = HexBytes(r);
  r.byte_count = 0;
  bool any = false;
  auto line = [&](std::string_view name, std::string_view character, std::string_view scan) {
    AppendLine(out, bytes, name, character, scan, r.cp437);
    bytes.clear();  // the bytes stand on the first of their keys' lines
    any = true;
  };
  char character[8];
  char scan[8];
  while (!keys.empty()) {
    const bool pasted = keys.FrontPasted();
    const Byte code = keys.Pop();
    std::string name;
    if (code == 0 && !keys.empty()) {
      const Byte scan_code = keys.Pop();
      name = ScanName(scan_code);
      std::snprintf(scan, sizeof scan, "%d", scan_code);
      std::snprintf(character, sizeof character, "0");
      r.escapes_in_a_row = 0;
    } else {
      name = CharacterName(code, r.cp437);
      std::snprintf(scan, sizeof scan, "-");
      std::snprintf(character, sizeof character, "%d", code);
      r.escapes_in_a_row = code == dos_keys::kEscape && !pasted ? r.escapes_in_a_row + 1 : 0;
    }
    if (pasted) name += " (pasted)";
    line(name, character, scan);
  }
  if (keys.break_pending) {
    keys.break_pending = false;
    line("Ctrl-C: the break", "-", "-");
    r.done = true;
  }
  if (keys.pasting != r.pasting) {
    r.pasting = keys.pasting;
    line(keys.pasting ? "(a paste begins)" : "(the paste ends)", "", "");
  } else if (!any) {
    line("(no DOS key)", "", "");
    r.escapes_in_a_row = 0;
  }
  if (r.escapes_in_a_row >= 2) r.done = true;
}

// A key is finished when the decoder is back in its ground state.
bool KeyFinished(const KeyCodeReader& r) { return r.decoder.state == KeyDecoder::State::kGround; }

}  // namespace

std::string KeyCodeHeading() {
  std::string out =
      "quindle-apply --keys: each key pressed shows the bytes the terminal sent and the\r\n"
      "DOS key they are read as. Escape twice in a row, or Ctrl-C, ends it.\r\n\r\n";
  AppendLine(out, "bytes (hex)", "key", "char", "scan", false);
  return out;
}

void ReadKeyCodeBytes(KeyCodeReader& r, const Byte* bytes, std::size_t count, std::int64_t now_ms,
                      std::string& out) {
  // A wait that ran out before these bytes came settles the key before them first.
  if (!KeyFinished(r) && now_ms >= DecoderDeadline(r.decoder)) ReadKeyCodeTime(r, now_ms, out);
  for (std::size_t i = 0; i < count && !r.done; ++i) {
    if (r.byte_count < KeyCodeReader::kMaxBytes) r.bytes[r.byte_count] = bytes[i];
    ++r.byte_count;
    DecodeBytes(r.decoder, &bytes[i], 1, now_ms, r.keys);
    if (KeyFinished(r)) FinishKey(r, out);
  }
}

void ReadKeyCodeTime(KeyCodeReader& r, std::int64_t now_ms, std::string& out) {
  if (KeyFinished(r) || now_ms < DecoderDeadline(r.decoder)) return;
  DecodeTime(r.decoder, now_ms, r.keys);
  FinishKey(r, out);
}

std::int64_t KeyCodeDeadline(const KeyCodeReader& r) { return DecoderDeadline(r.decoder); }

std::string DosKeyName(DosKey key, bool cp437) {
  return key.extended ? ScanName(key.code) : CharacterName(key.code, cp437);
}
