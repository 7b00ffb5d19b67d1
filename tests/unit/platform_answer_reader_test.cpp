// The answer reader on the answers real terminals give to the start-up queries (the colour
// status, the keyboard protocol, palette entry 0 with BEL or with ST, the terminal's name in
// XTVERSION and the secondary device attributes, the device attributes),
// byte for byte as each sent them: what each answer says, that none becomes a key however the
// bytes are cut into reads and however late they come, and that keys typed around the answers
// stay the keys they are.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform_decoder_support.h"

namespace {

using namespace std::string_literals;

struct TerminalAnswers {
  const char* terminal;
  std::string bytes;
  bool keyboard_protocol;
  bool palette_entry;
  std::string status;         // a valid status answer's text, "" for none
  std::string identity = "";  // "version TEXT, " and "secondary PARAMS, " as told
};

// Seen from xterm 379, rxvt-unicode 9.30, st 0.9 and tmux 3.3a under Xvfb, and as kitty and
// VTE write them.
const std::vector<TerminalAnswers> kTerminals = {
    {"xterm, the palette asked with BEL",
     "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b]4;0;rgb:0000/0000/0000\a\x1bP>|XTerm(379)\x1b\\"
     "\x1b[>41;379;0c\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     false, true, "0;38:2::1:2:3m", "version XTerm(379), secondary 41;379;0, "},
    {"xterm, the palette asked with ST",
     "\x1bP1$r0;38:2::1:2:3m\x1b\\\x1b]4;0;rgb:0000/0000/0000\x1b\\"
     "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
     false, true, "0;38:2::1:2:3m"},
    {"rxvt-unicode, the palette asked with BEL",
     "\x1b]4;0;rgb:0000/0000/0000\a\x1b[>85;95;0c\x1b[?1;2c", false, true, "",
     "secondary 85;95;0, "},
    // Its answer to an ST-ended query ends with a lone ESC, right in front of the next answer.
    {"rxvt-unicode, the palette asked with ST", "\x1b]4;0;rgb:0000/0000/0000\x1b\x1b[?1;2c", false,
     true, ""},
    {"st, which answers with BEL whatever was asked", "\x1b]4;0;rgb:0000/0000/0000\a\x1b[?6c",
     false, true, ""},
    {"kitty",
     "\x1bP1$r38:2:1:2:3m\x1b\\\x1b[?0u\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1bP>|kitty(0.26.5)\x1b\\"
     "\x1b[?62;c",
     true, true, "38:2:1:2:3m", "version kitty(0.26.5), "},
    {"VTE, which does not tell the colour status",
     "\x1bP0$r\x1b\\\x1b]4;0;rgb:0000/0000/0000\a\x1b[>65;6003;1c"
     "\x1b[?65;1;9c",
     false, true, "", "secondary 65;6003;1, "},
    {"tmux 3.3a", "\x1bP>|tmux 3.3a\x1b\\\x1b[>84;0;0c\x1b[?1;2c", false, false, "",
     "version tmux 3.3a, secondary 84;0;0, "},
    {"tmux 3.3a, a version ended by BEL", "\x1bP>|tmux 3.3a\a\x1b[?1;2c", false, false, "",
     "version tmux 3.3a, "},
};

std::string Said(const AnswerReader& a) {
  return std::string(a.keyboard_protocol ? "keyboard protocol, " : "") +
         (a.palette_entry ? "palette entry, " : "") +
         (a.status ? "status " + std::string(a.status_text, a.status_length) + ", " : "") +
         (a.version_length > 0 ? "version " + std::string(a.version_text, a.version_length) + ", "
                               : "") +
         (a.secondary_length > 0
              ? "secondary " + std::string(a.secondary_text, a.secondary_length) + ", "
              : "") +
         (a.device_attributes ? "device attributes" : "");
}

std::string Expected(const TerminalAnswers& t) {
  return std::string(t.keyboard_protocol ? "keyboard protocol, " : "") +
         (t.palette_entry ? "palette entry, " : "") +
         (t.status.empty() ? "" : "status " + t.status + ", ") + t.identity + "device attributes";
}

// Feeds `bytes` in reads of `piece` bytes, `gap_ms` apart, then lets every wait run out.
ReadResult ReadInPieces(const std::string& bytes, std::size_t piece, std::int64_t gap_ms) {
  ReadResult result;
  result.answers.awaited = AnswerReader::kEveryQuery;
  KeyDecoder decoder;
  KeyQueue keys;
  std::int64_t now = 0;
  for (std::size_t at = 0; at < bytes.size(); at += piece, now += gap_ms) {
    const std::string part = bytes.substr(at, piece);
    ReadTerminalTime(result.answers, decoder, now, keys);
    ReadTerminalBytes(result.answers, decoder, reinterpret_cast<const Byte*>(part.data()),
                      part.size(), now, keys);
  }
  ReadTerminalTime(result.answers, decoder, now + kAnswerWaitMs, keys);
  result.keys = TakeKeys(keys);
  return result;
}

TEST(AnswerReader, EachTerminalsAnswersAreReadAndNoneIsAKey) {
  for (const TerminalAnswers& t : kTerminals) {
    // At once, a byte a read, a byte a read half the Escape key's wait apart, and in fives.
    for (const auto& [piece, gap] :
         {std::pair<std::size_t, std::int64_t>{4096, 0}, {1, 0}, {1, kEscapeWaitMs / 2}, {5, 20}}) {
      const ReadResult read = ReadInPieces(t.bytes, piece, gap);
      EXPECT_EQ(ShowKeys(read.keys), "{}") << t.terminal << ", reads of " << piece;
      EXPECT_EQ(Said(read.answers), Expected(t)) << t.terminal << ", reads of " << piece;
      EXPECT_EQ(read.answers.awaited, 0u) << t.terminal;
    }
  }
}

// Keys typed just before and just after the answers, in the same read.
TEST(AnswerReader, KeysAroundTheAnswersStayKeys) {
  for (const TerminalAnswers& t : kTerminals) {
    for (const auto& [before, after, keys] : {
             std::tuple<std::string, std::string, std::vector<int>>{"\x1b", "", {27}},
             {"a\x1b", "\x1b", {'a', 27, 27}},
             {"\x1b[A", "\x1b[B", {Ext(72), Ext(80)}},
             {"", "\x1b[?1;2c\x1b", {27}},  // a late second answer is dropped as well
             {"", "\x1bOP\r", {Ext(59), 13}},
         }) {
      const ReadResult read = ReadAll(before + t.bytes + after);
      EXPECT_EQ(ShowKeys(read.keys), ShowKeys(keys))
          << t.terminal << ": " << ShowBytes(before + t.bytes + after);
      EXPECT_EQ(Said(read.answers), Expected(t)) << t.terminal << ": " << ShowBytes(before);
    }
  }
}

// The lone ESC that ends rxvt-unicode's answer is no key, whatever follows it and whenever:
// the next answer, a key typed, or nothing at all.
TEST(AnswerReader, AnAnswerEndedByALoneEscapeLeavesNoKey) {
  const std::string answer = "\x1b]4;0;rgb:0000/0000/0000\x1b";
  struct Case {
    const char* what;
    std::string after;
    std::int64_t after_ms;
    std::vector<int> keys;
  } cases[] = {
      {"nothing more", "", 0, {}},
      {"the device attributes at once", "\x1b[?1;2c", 0, {}},
      {"the device attributes later", "\x1b[?1;2c", 200, {}},
      {"a key typed later", "x", 200, {'x'}},
      {"the Escape key later", "\x1b", 200, {27}},
  };
  for (const Case& c : cases) {
    AnswerReader answers;
    answers.awaited = AnswerReader::kEveryQuery;
    KeyDecoder decoder;
    KeyQueue keys;
    ReadTerminalBytes(answers, decoder, reinterpret_cast<const Byte*>(answer.data()), answer.size(),
                      0, keys);
    for (std::int64_t t = 0; t <= c.after_ms; t += 10) {
      ReadTerminalTime(answers, decoder, t, keys);
      EXPECT_EQ(ShowKeys(TakeKeys(keys)), "{}") << c.what << " at " << t;
    }
    ReadTerminalBytes(answers, decoder, reinterpret_cast<const Byte*>(c.after.data()),
                      c.after.size(), c.after_ms, keys);
    ReadTerminalTime(answers, decoder, c.after_ms + kAnswerWaitMs, keys);
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys(c.keys)) << c.what;
    EXPECT_TRUE(answers.palette_entry) << c.what;
  }
}

// Only what was asked is an answer: with nothing awaited (all answers in), the reader passes
// everything on and the decoder drops a late answer as any string or report; the Escape key
// waits no longer than it would without the reader.
TEST(AnswerReader, AfterTheAnswersEveryByteGoesStraightOn) {
  AnswerReader answers;
  answers.awaited = AnswerReader::kEveryQuery;
  KeyDecoder decoder;
  KeyQueue keys;
  const std::string first = "\x1b[?62;c";
  ReadTerminalBytes(answers, decoder, reinterpret_cast<const Byte*>(first.data()), first.size(), 0,
                    keys);
  EXPECT_EQ(answers.awaited, 0u);
  const std::string late = "\x1b]4;0;rgb:0000/0000/0000\a\x1b";
  ReadTerminalBytes(answers, decoder, reinterpret_cast<const Byte*>(late.data()), late.size(), 100,
                    keys);
  EXPECT_EQ(answers.held_size, 0);
  EXPECT_EQ(ReadTerminalDeadline(answers, decoder), 100 + kEscapeWaitMs);
  ReadTerminalTime(answers, decoder, 100 + kEscapeWaitMs, keys);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({27}));

  // While answers are awaited a lone Escape key waits just as long.
  AnswerReader awaiting;
  awaiting.awaited = AnswerReader::kEveryQuery;
  KeyDecoder fresh;
  const Byte escape = 0x1B;
  ReadTerminalBytes(awaiting, fresh, &escape, 1, 300, keys);
  EXPECT_EQ(ReadTerminalDeadline(awaiting, fresh), 300 + kEscapeWaitMs);
  ReadTerminalTime(awaiting, fresh, 300 + kEscapeWaitMs, keys);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({27}));
}

}  // namespace
