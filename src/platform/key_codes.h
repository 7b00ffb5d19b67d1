// The key-code mode (`quindle-apply --keys`): for each key pressed, one line with the bytes the
// terminal sent and the DOS key the decoder makes of them (its name, character code and scan
// code), until Escape comes twice in a row or Ctrl-C. How a user checks a new terminal, and
// what a bug report about a key shows. Pure: bytes and times in, text out; the backend runs it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "display/dos_keys.h"
#include "platform/key_decoder.h"

struct KeyCodeReader {
  KeyDecoder decoder;
  // The bytes of the key being read (the decoder is inside a sequence or a character); more
  // than the room are counted but not kept.
  static constexpr std::size_t kMaxBytes = 48;
  Byte bytes[kMaxBytes] = {};
  std::size_t byte_count = 0;
  KeyQueue keys;         // the keys of the bytes being read
  bool pasting = false;  // inside a bracketed paste as of the last line
  int escapes_in_a_row = 0;
  bool done = false;  // Escape twice in a row, or Ctrl-C
  // The terminal speaks code page 437: a character above ASCII is shown as its CP437 byte, not
  // as UTF-8.
  bool cp437 = false;
};

// The first lines: what the mode is, how it ends, and the columns' heads.
std::string KeyCodeHeading();

// Bytes read at `now_ms`: a line for each key they finish, appended to `out` (lines end with
// CR LF: the terminal is in raw mode).
void ReadKeyCodeBytes(KeyCodeReader& reader, const Byte* bytes, std::size_t count,
                      std::int64_t now_ms, std::string& out);

// The wait for more bytes ran out by `now_ms` (a lone ESC is the Escape key then).
void ReadKeyCodeTime(KeyCodeReader& reader, std::int64_t now_ms, std::string& out);

// When ReadKeyCodeTime would settle something, or ConsoleBackend::kForever.
std::int64_t KeyCodeDeadline(const KeyCodeReader& reader);

// The name of a DOS key: "Up", "Ctrl-Left", "Alt-X", "a", "Enter / Ctrl-M"; a character above
// ASCII as its CP437 glyph in UTF-8 (`cp437`: its CP437 byte); "" for a code no key gives.
std::string DosKeyName(dos_keys::DosKey key, bool cp437 = false);
