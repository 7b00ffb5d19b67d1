// The key decoder: the bytes a terminal sends for key presses, turned into DOS keys (a character
// code, or 0 and a scan code) in the console's key queue. It is a push parser and does no I/O:
// bytes go in with the time they arrived, and the time alone can finish a lone ESC. Every escape
// sequence is consumed up to its final byte, every string (OSC, DCS, APC, PM) up to its end, and
// a mouse report with its bytes; one it does not know, or a key DOS has no code for, is dropped
// whole: so are reports and late answers to another program's queries. The answers to the
// backend's own queries never reach it (answer_reader.h).
#pragma once

#include <cstddef>
#include <cstdint>

#include "display/console_backend.h"

// A lone ESC is the Escape key when nothing follows it within this time; an unfinished sequence
// is dropped after the same wait.
inline constexpr std::int64_t kEscapeWaitMs = 50;

// A control sequence read once into a record, then dispatched: CSI (ESC [) or SS3 (ESC O).
struct SequenceRecord {
  static constexpr int kMaxParams = 8;
  static constexpr int kMaxSubParams = 3;
  char introducer = 0;      // '[' for CSI, 'O' for SS3
  bool c1 = false;          // introduced by the 8-bit CSI or SS3, not by ESC
  char private_marker = 0;  // '<', '=', '>' or '?' before the parameters, or 0
  char intermediate = 0;    // the last byte 20h-2Fh before the final byte, or 0
  bool malformed = false;   // too many parameters, a marker out of place, ...
  int param_count = 0;      // fields separated by ';' (an empty sequence has none)
  // params[i][0] is field i's value, [1] and [2] its ':' sub-parameters; -1 when left empty.
  int params[kMaxParams][kMaxSubParams] = {};
  int sub_count[kMaxParams] = {};
  // Field i's value, or `fallback` when it is absent or empty.
  int Param(int i, int fallback) const {
    return i < param_count && params[i][0] >= 0 ? params[i][0] : fallback;
  }
};

struct KeyDecoder {
  enum class State {
    kGround,
    kEscape,         // ESC read (twice when `escape_prefix` is set)
    kSequence,       // ESC [ or ESC O read, collecting the record
    kLinuxFunction,  // ESC [ [ read: the Linux console's F1 to F5
    kUtf8,           // inside a multi-byte UTF-8 character
    kString,         // inside an OSC, DCS, APC or PM string, up to BEL or ST (ESC \)
    kMouse,          // the three bytes of an X10 mouse report after ESC [ M
  };
  State state = State::kGround;
  bool escape_prefix = false;  // an ESC came before the key or sequence being read: Alt
  SequenceRecord record;
  char32_t utf8_code = 0;
  int utf8_remaining = 0;
  char32_t utf8_minimum = 0;   // the smallest code point of this length (overlong forms are bad)
  bool string_escape = false;  // an ESC inside a string: ST if a backslash follows
  bool string_empty = false;   // only ESC P read: Alt-P if nothing follows in time
  int mouse_remaining = 0;
  std::int64_t last_byte_ms = 0;

  // The byte before was a carriage return: telnet sends Enter as CR NUL or CR LF (and a
  // telnet server passes them on as they come in binary mode), so a NUL or a line feed right
  // behind it belongs to the same Enter.
  bool after_carriage_return = false;

  // The terminal speaks code page 437 (cp437_terminal.h): a byte from 80h up is that CP437
  // character, not part of UTF-8 or an 8-bit CSI.
  bool cp437 = false;
  // The terminal answered the kitty keyboard protocol's query: ESC [ P is its F1.
  bool keyboard_protocol = false;
  // Ctrl-Z suspends the program (a shell with job control can bring it back): typed (26, or the
  // kitty protocol's CSI 122;5u) it is no key but sets `suspend`, which the backend clears.
  bool ctrl_z_suspends = false;
  bool suspend = false;
};

// Feeds bytes that arrived at `now_ms`. An unfinished sequence whose wait ran out before them is
// settled first.
void DecodeBytes(KeyDecoder& decoder, const Byte* bytes, std::size_t count, std::int64_t now_ms,
                 KeyQueue& keys);

// Settles an unfinished sequence whose wait has run out by `now_ms`: a lone ESC becomes Escape.
void DecodeTime(KeyDecoder& decoder, std::int64_t now_ms, KeyQueue& keys);

// When DecodeTime would settle something, or ConsoleBackend::kForever.
std::int64_t DecoderDeadline(const KeyDecoder& decoder);

// True for every scan code the decoder can put after a 0.
bool IsDecodedScanCode(Byte scan);
