// The answer reader: bytes pass straight on to the key decoder but for an ESC while answers are
// awaited, which starts a hold. Each byte added, the held bytes are matched against the answers
// awaited: still the start of one, they wait; a whole answer is taken; no answer, the ESC goes on
// and the bytes after it are read again.
//
// The answers, as terminals send them (ESC ] and ESC P strings end with BEL, ESC \ or a lone ESC):
//   DECRQSS   ESC P 1 $ r text  (0 $ r for a request the terminal does not know)
//   kitty     ESC [ ? flags u
//   OSC 4     ESC ] 4 ; n ; rgb:rrrr/gggg/bbbb  (two to four hex digits each), n from 0 up
//   XTVERSION ESC P > | text
//   DA2       ESC [ > params c
//   DA1       ESC [ ? params c
#include "platform/answer_reader.h"

#include <string_view>

namespace {

constexpr Byte kEsc = 0x1B;
constexpr Byte kBel = 0x07;

enum class Match {
  kStart,  // the held bytes may still become an answer
  kWhole,  // an answer, `length` bytes long (the bytes after it are read again)
  kNone,   // no answer awaited starts so
};

struct Matched {
  Match match = Match::kNone;
  unsigned query = 0;
  int length = 0;
  int text_from = 0;  // a string's text, up to its terminator
  int text_to = 0;
};

// A string answer: `introducer` (after ESC) as given, where '#' stands for 0 or 1, then text
// up to BEL, ST or a lone ESC. `timed_out`: nothing more is coming.
Matched MatchString(const Byte* b, int n, std::string_view introducer, unsigned query,
                    bool timed_out) {
  Matched m;
  m.query = query;
  const int text_from = 1 + static_cast<int>(introducer.size());
  for (int i = 1; i < n && i < text_from; ++i) {
    const char want = introducer[static_cast<std::size_t>(i - 1)];
    if (want == '#' ? (b[i] != '0' && b[i] != '1') : b[i] != static_cast<Byte>(want)) return m;
  }
  for (int i = text_from; i < n; ++i) {
    if (b[i] == kBel || b[i] == kEsc) {
      m.text_from = text_from;
      m.text_to = i;
      if (b[i] == kBel) {
        m.length = i + 1;
      } else if (i + 1 < n) {
        m.length = b[i + 1] == '\\' ? i + 2 : i + 1;  // ST, or a lone ESC
      } else if (timed_out) {
        m.length = i + 1;  // a lone ESC, and nothing after it
      } else {
        m.match = Match::kStart;  // ST or a lone ESC: the next byte tells
        return m;
      }
      m.match = Match::kWhole;
      return m;
    }
    if (b[i] < 0x20 || b[i] > 0x7E) return m;
  }
  m.match = timed_out ? Match::kNone : Match::kStart;
  return m;
}

// The query a report answers, from its marker ('?' or '>'), its parameters and its final byte:
// CSI ? flags u (the keyboard protocol), CSI ? params c (the device attributes), CSI > params c
// (the secondary device attributes); 0 for none awaited.
unsigned ReportQuery(Byte marker, std::string_view params, Byte final, unsigned awaited) {
  if (marker == '>') return final == 'c' ? awaited & AnswerReader::kSecondaryAttributes : 0;
  if (final == 'c') return awaited & AnswerReader::kDeviceAttributes;
  if (final == 'u' && params.find(';') == std::string_view::npos)
    return awaited & AnswerReader::kKeyboardProtocol;
  return 0;
}

// CSI ? or CSI > and digits and semicolons up to a final byte.
Matched MatchReport(const Byte* b, int n, unsigned awaited, bool timed_out) {
  Matched m;
  if (n >= 3 && b[2] != '?' && !(b[2] == '>' && (awaited & AnswerReader::kSecondaryAttributes)))
    return m;
  for (int i = 3; i < n; ++i) {
    if ((b[i] >= '0' && b[i] <= '9') || b[i] == ';') continue;
    const std::string_view params(reinterpret_cast<const char*>(b + 3),
                                  static_cast<std::size_t>(i - 3));
    m.query = ReportQuery(b[2], params, b[i], awaited);
    if (m.query == 0) return m;
    m.match = Match::kWhole;
    m.length = i + 1;
    m.text_from = 3;
    m.text_to = i;
    return m;
  }
  if (!timed_out) m.match = Match::kStart;
  return m;
}

// Which awaited answer the held bytes (an ESC first) are, or may become.
Matched MatchHeld(const AnswerReader& r, bool timed_out) {
  const Byte* b = r.held;
  const int n = r.held_size;
  const unsigned awaited = r.awaited;
  if (n == 1) return timed_out ? Matched{} : Matched{Match::kStart};
  if (b[1] == '[' && (awaited & (AnswerReader::kKeyboardProtocol | AnswerReader::kDeviceAttributes |
                                 AnswerReader::kSecondaryAttributes)))
    return MatchReport(b, n, awaited, timed_out);
  if (b[1] == ']' && (awaited & AnswerReader::kPaletteEntry)) {
    // The next entry's answer: "]4;" and its number.
    char introducer[] = "]4;15;rgb:";
    std::size_t size = 3;
    if (r.palette_told >= 10) introducer[size++] = '1';
    introducer[size++] = static_cast<char>('0' + r.palette_told % 10);
    for (char c : std::string_view(";rgb:")) introducer[size++] = c;
    return MatchString(b, n, {introducer, size}, AnswerReader::kPaletteEntry, timed_out);
  }
  if (b[1] == 'P' && (awaited & AnswerReader::kColourStatus)) {
    const Matched status = MatchString(b, n, "P#$r", AnswerReader::kColourStatus, timed_out);
    if (status.match != Match::kNone) return status;
  }
  if (b[1] == 'P' && (awaited & AnswerReader::kTerminalVersion))
    return MatchString(b, n, "P>|", AnswerReader::kTerminalVersion, timed_out);
  return {};
}

// The bytes for the key decoder, handed on in order, all as having come at `at`.
struct ToDecoder {
  KeyDecoder& decoder;
  KeyQueue& keys;
  std::int64_t at;
  Byte bytes[256] = {};
  std::size_t size = 0;

  void Add(Byte b) {
    if (size == sizeof bytes) Flush();
    bytes[size++] = b;
  }
  void Flush() {
    DecodeBytes(decoder, bytes, size, at, keys);
    size = 0;
  }
};

// The text of a whole answer, kept in `text` where it fits.
void KeepText(const AnswerReader& r, const Matched& m, char* text, int& length) {
  const int size = m.text_to - m.text_from;
  if (size > AnswerReader::kMaxIdentityText) return;
  length = size;
  for (int i = 0; i < size; ++i) text[i] = static_cast<char>(r.held[m.text_from + i]);
}

// A whole answer: what it says is kept, and the queries sent before its own can no longer be
// answered (answers come in order).
void TakeAnswer(AnswerReader& r, KeyDecoder& decoder, const Matched& m) {
  r.awaited &= ~(m.query | (m.query - 1));
  switch (m.query) {
    case AnswerReader::kDeviceAttributes:
      r.device_attributes = true;
      break;
    case AnswerReader::kKeyboardProtocol:
      r.keyboard_protocol = true;
      decoder.keyboard_protocol = true;
      break;
    case AnswerReader::kPaletteEntry: {
      r.palette_entry = true;
      const int entry = r.palette_told++;
      const int length = m.text_to - m.text_from;
      if (entry < 16 && length <= AnswerReader::kMaxColourText) {
        r.palette_colour_length[entry] = length;
        for (int i = 0; i < length; ++i)
          r.palette_colour[entry][i] = static_cast<char>(r.held[m.text_from + i]);
      }
      // The next entry's answer is still to come.
      if (r.palette_told < r.palette_asked) r.awaited |= AnswerReader::kPaletteEntry;
      break;
    }
    case AnswerReader::kTerminalVersion:
      KeepText(r, m, r.version_text, r.version_length);
      r.identity = true;
      break;
    case AnswerReader::kSecondaryAttributes:
      KeepText(r, m, r.secondary_text, r.secondary_length);
      r.identity = true;
      break;
    case AnswerReader::kColourStatus: {
      // "P1$r" before the text; "P0$r" answers a request the terminal does not know.
      const int length = m.text_to - m.text_from;
      if (r.held[2] != '1' || length > AnswerReader::kMaxStatusText) break;
      r.status = true;
      r.status_length = length;
      for (int i = 0; i < length; ++i)
        r.status_text[i] = static_cast<char>(r.held[m.text_from + i]);
      break;
    }
  }
}

void Feed(AnswerReader& r, Byte b, ToDecoder& out);

// Matches the held bytes again after one was added, or after their wait ran out.
void Settle(AnswerReader& r, ToDecoder& out, bool timed_out) {
  const Matched m = MatchHeld(r, timed_out);
  if (m.match == Match::kStart && r.held_size < AnswerReader::kMaxAnswer) return;
  int from = 1;  // no answer: the ESC goes on, the rest is read again
  if (m.match == Match::kWhole) {
    // The keys before the answer go in first, settled: the terminal sends a key's sequence
    // whole, so none goes on across an answer, and a lone ESC before it was the Escape key.
    out.Flush();
    DecodeTime(out.decoder, DecoderDeadline(out.decoder), out.keys);
    TakeAnswer(r, out.decoder, m);
    from = m.length;
  } else {
    out.Add(r.held[0]);
  }
  Byte rest[AnswerReader::kMaxAnswer];
  const int rest_size = r.held_size - from;
  for (int i = 0; i < rest_size; ++i) rest[i] = r.held[from + i];
  r.held_size = 0;
  for (int i = 0; i < rest_size; ++i) Feed(r, rest[i], out);
}

void Feed(AnswerReader& r, Byte b, ToDecoder& out) {
  if (r.held_size == 0 && (b != kEsc || r.awaited == 0)) {
    out.Add(b);
    return;
  }
  r.held[r.held_size++] = b;
  Settle(r, out, false);
}

// Held bytes wait for more as long as a lone ESC waits to be the Escape key, or the first
// bytes of a sequence; once they can only be an answer, longer.
std::int64_t HeldDeadline(const AnswerReader& r) {
  if (r.held_size == 0) return ConsoleBackend::kForever;
  const bool begun = r.held_size > 2 && r.held[r.held_size - 1] != kEsc;
  return r.held_ms + (begun ? kAnswerWaitMs : kEscapeWaitMs);
}

}  // namespace

void ReadTerminalBytes(AnswerReader& answers, KeyDecoder& decoder, const Byte* bytes,
                       std::size_t count, std::int64_t now_ms, KeyQueue& keys) {
  if (count == 0) return;
  ReadTerminalTime(answers, decoder, now_ms, keys);
  ToDecoder out{decoder, keys, now_ms};
  for (std::size_t i = 0; i < count; ++i) Feed(answers, bytes[i], out);
  out.Flush();
  if (answers.held_size > 0) answers.held_ms = now_ms;
}

void ReadTerminalTime(AnswerReader& answers, KeyDecoder& decoder, std::int64_t now_ms,
                      KeyQueue& keys) {
  // Bytes read again after a hold ran out can start another, as old as the first.
  while (answers.held_size > 0 && now_ms >= HeldDeadline(answers)) {
    ToDecoder out{decoder, keys, answers.held_ms};
    Settle(answers, out, true);
    out.Flush();
  }
  DecodeTime(decoder, now_ms, keys);
}

std::int64_t ReadTerminalDeadline(const AnswerReader& answers, const KeyDecoder& decoder) {
  const std::int64_t held = HeldDeadline(answers);
  const std::int64_t decoding = DecoderDeadline(decoder);
  return held < decoding ? held : decoding;
}
