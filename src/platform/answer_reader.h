// The reader of the terminal's answers to the program's own queries. It knows which queries were
// sent and not answered yet, and what each answer looks like and may end with; it takes those
// answers out of the bytes the terminal sends, and only what is left goes on to the key decoder.
// An answer's bytes never become a key.
//
// Answers come in the order the queries went out, and the device attributes, which every
// terminal answers, were asked last: once they are in, nothing more is awaited and the reader
// passes every byte straight on. The strings may end with BEL, with ST (ESC \), or with a lone
// ESC: rxvt-unicode ends its answer to an ST-ended OSC query with the first byte of ST only, and
// ECMA-48 ends a control string at any ESC. Bytes that may be the start of an answer are held
// until the answer is whole or can no longer be one; a lone ESC no more than the Escape key's
// wait, a begun answer longer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/key_decoder.h"

// An answer's start, once it can be nothing else, waits this long for the rest.
inline constexpr std::int64_t kAnswerWaitMs = 1000;

struct AnswerReader {
  // The queries sent and not answered yet.
  static constexpr unsigned kColourStatus = 1;      // DECRQSS of the SGR in force: DCS 1 $ r ... ST
  static constexpr unsigned kKeyboardProtocol = 2;  // CSI ? u: CSI ? flags u
  static constexpr unsigned kPaletteEntry = 4;      // OSC 4 ; n ; ?: OSC 4 ; n ; rgb:... ST
  static constexpr unsigned kTerminalVersion = 8;   // XTVERSION, CSI > 0 q: DCS > | text ST
  static constexpr unsigned kSecondaryAttributes = 16;  // CSI > c: CSI > ... c
  static constexpr unsigned kDeviceAttributes = 32;     // CSI c, sent last: CSI ? ... c
  static constexpr unsigned kEveryQuery = 63;
  unsigned awaited = 0;

  // What the answers said.
  bool keyboard_protocol = false;  // the kitty keyboard protocol is there
  bool device_attributes = false;  // the device attributes came
  bool palette_entry = false;      // the terminal told palette entry 0's colour
  // The palette entries asked for, 0 and up (one, or all 16 where the terminal's own colours
  // must be set back by hand), and the colours told so far, in that order: the text of each
  // "rgb:" answer ("cdcd/0000/0000"), empty where it was too long to keep.
  int palette_asked = 1;
  int palette_told = 0;
  static constexpr int kMaxColourText = 16;
  char palette_colour[16][kMaxColourText] = {};
  int palette_colour_length[16] = {};
  // A valid status answer's text, what follows "1$r" (e.g. "0;38:2::1:2:3m"). Set when it
  // arrived; the backend clears it once read.
  static constexpr int kMaxStatusText = 48;
  bool status = false;
  int status_length = 0;
  char status_text[kMaxStatusText] = {};

  // The texts that name the terminal, set as they arrive: XTVERSION's, what follows "P>|"
  // ("tmux 3.3a"), and the secondary device attributes' parameters ("41;379;0"). The backend
  // clears `identity` once read.
  static constexpr int kMaxIdentityText = 48;
  bool identity = false;
  int version_length = 0;
  char version_text[kMaxIdentityText] = {};
  int secondary_length = 0;
  char secondary_text[kMaxIdentityText] = {};

  // The bytes held as the start of an answer, and when the last of them came.
  static constexpr int kMaxAnswer = 96;
  Byte held[kMaxAnswer] = {};
  int held_size = 0;
  std::int64_t held_ms = 0;
};

// The bytes that arrived at `now_ms`: the answers awaited are read, the rest is decoded into
// `keys`. Held bytes whose wait ran out before them are settled first.
void ReadTerminalBytes(AnswerReader& answers, KeyDecoder& decoder, const Byte* bytes,
                       std::size_t count, std::int64_t now_ms, KeyQueue& keys);

// Settles what waits for more by `now_ms`: held bytes that became no answer go to the decoder (a
// lone ESC as the Escape key), and the decoder's own waits.
void ReadTerminalTime(AnswerReader& answers, KeyDecoder& decoder, std::int64_t now_ms,
                      KeyQueue& keys);

// When ReadTerminalTime would settle something, or ConsoleBackend::kForever.
std::int64_t ReadTerminalDeadline(const AnswerReader& answers, const KeyDecoder& decoder);
