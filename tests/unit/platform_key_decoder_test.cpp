// The key decoder on the sequences terminals send: each table row is the bytes of one burst of
// input and the DOS keys they must give. A failure names the bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform_decoder_support.h"

namespace {

using namespace std::string_literals;

struct Case {
  std::string bytes;
  std::vector<int> keys;
};

void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const std::vector<int> got = DecodeAll(c.bytes);
    EXPECT_EQ(ShowKeys(got), ShowKeys(c.keys)) << "input: " << ShowBytes(c.bytes);
  }
}

TEST(KeyDecoder, CursorAndEditingKeysInEveryForm) {
  ExpectCases({
      {"\x1b[A", {Ext(72)}},  {"\x1b[B", {Ext(80)}},  {"\x1b[C", {Ext(77)}},
      {"\x1b[D", {Ext(75)}},  {"\x1bOA", {Ext(72)}},  {"\x1bOB", {Ext(80)}},
      {"\x1bOC", {Ext(77)}},  {"\x1bOD", {Ext(75)}},  {"\x1b[H", {Ext(71)}},
      {"\x1bOH", {Ext(71)}},  {"\x1b[1~", {Ext(71)}}, {"\x1b[7~", {Ext(71)}},
      {"\x1b[F", {Ext(79)}},  {"\x1bOF", {Ext(79)}},  {"\x1b[4~", {Ext(79)}},
      {"\x1b[8~", {Ext(79)}}, {"\x1b[2~", {Ext(82)}}, {"\x1b[3~", {Ext(83)}},
      {"\x1b[5~", {Ext(73)}}, {"\x1b[6~", {Ext(81)}},
  });
}

TEST(KeyDecoder, FunctionKeysInEveryForm) {
  ExpectCases({
      {"\x1bOP", {Ext(59)}},     {"\x1bOQ", {Ext(60)}},         {"\x1bOR", {Ext(61)}},
      {"\x1bOS", {Ext(62)}},     {"\x1b[11~", {Ext(59)}},       {"\x1b[12~", {Ext(60)}},
      {"\x1b[13~", {Ext(61)}},   {"\x1b[14~", {Ext(62)}},       {"\x1b[[A", {Ext(59)}},
      {"\x1b[[B", {Ext(60)}},    {"\x1b[[C", {Ext(61)}},        {"\x1b[[D", {Ext(62)}},
      {"\x1b[[E", {Ext(63)}},    {"\x1b[?1u\x1b[P", {Ext(59)}}, {"\x1b[Q", {Ext(60)}},
      {"\x1b[R", {Ext(61)}},     {"\x1b[S", {Ext(62)}},         {"\x1b[15~", {Ext(63)}},
      {"\x1b[17~", {Ext(64)}},   {"\x1b[18~", {Ext(65)}},       {"\x1b[19~", {Ext(66)}},
      {"\x1b[20~", {Ext(67)}},   {"\x1b[21~", {Ext(68)}},       {"\x1b[23~", {Ext(133)}},
      {"\x1b[24~", {Ext(134)}},  {"\x1b[1;2P", {Ext(84)}},      {"\x1b[1;5P", {Ext(94)}},
      {"\x1b[1;3P", {Ext(104)}}, {"\x1b[15;2~", {Ext(88)}},     {"\x1b[24;5~", {Ext(138)}},
      {"\x1bO2P", {Ext(84)}},    {"\x1bO1;5Q", {Ext(95)}},      {"\x1b[25~", {Ext(86)}},
      {"\x1b[34~", {Ext(93)}},  // rxvt, Linux: Shift-F3, Shift-F10
  });
}

// With the keypad's and the cursor keys' application modes on (terminfo's smkx), as seen from st
// 0.9 and xterm 379; st's forms with the modes off come from keys typed before they were on.
TEST(KeyDecoder, KeysInTheKeypadApplicationModesAndBefore) {
  ExpectCases({
      // st, modes on: the tilde forms; Home as ESC [1~; the keypad's Up is its 8.
      {"\x1b[2~", {Ext(82)}},
      {"\x1b[3~", {Ext(83)}},
      {"\x1b[1~", {Ext(71)}},
      {"\x1b[4~", {Ext(79)}},
      {"\x1bOA", {Ext(72)}},
      {"\x1b[2;5~", {Ext(146)}},
      {"\x1b[3;5~", {Ext(147)}},
      {"\x1b[1;5F", {Ext(117)}},
      {"\x1bOx", {'8'}},
      {"\x1b[E", {}},  // the keypad's 5
      // st, modes off: Insert, Delete and the erase and insert sequences of their Shift and Ctrl
      // forms.
      {"\x1b[4h", {Ext(82)}},
      {"\x1b[P", {Ext(83)}},
      {"\x1b[L", {Ext(146)}},         // Ctrl-Insert
      {"\x1b[2K", {Ext(83)}},         // Shift-Delete
      {"\x1b[2J", {Ext(71)}},         // Shift-Home
      {"\x1b[K", {Ext(79)}},          // Shift-End
      {"\x1b[J", {Ext(117)}},         // Ctrl-End
      {"\x1b[1;5P", {Ext(94)}},       // still Ctrl-F1
      {"\x1b[?1u\x1b[P", {Ext(59)}},  // the kitty protocol's F1 where it answered
      // xterm, modes on: SS3 for Home, End and the keypad.
      {"\x1bOH", {Ext(71)}},
      {"\x1bOF", {Ext(79)}},
      {"\x1bOM", {13}},
      {"\x1bOk", {'+'}},
      {"\x1bOE", {}},
  });
}

TEST(KeyDecoder, ModifiedKeys) {
  ExpectCases({
      {"\x1b[1;5D", {Ext(115)}},  // xterm Ctrl-Left
      {"\x1b[1;5C", {Ext(116)}},  // xterm Ctrl-Right
      {"\x1bOd", {Ext(115)}},     // rxvt Ctrl-Left
      {"\x1bOc", {Ext(116)}},     // rxvt Ctrl-Right
      {"\x1b[1;5H", {Ext(119)}},  {"\x1b[1;5F", {Ext(117)}}, {"\x1b[5;5~", {Ext(132)}},
      {"\x1b[6;5~", {Ext(118)}},  {"\x1b[1;5A", {Ext(141)}}, {"\x1b[1;5B", {Ext(145)}},
      {"\x1b[7^", {Ext(119)}},    {"\x1b[5^", {Ext(132)}},   {"\x1b[2$", {Ext(82)}},
      {"\x1b[a", {Ext(72)}},      {"\x1b[d", {Ext(75)}},     {"\x1b[1;2D", {Ext(75)}},
      {"\x1b[1;6D", {Ext(115)}},  // Shift does not change the grey keys' codes
      {"\x1b[1;3D", {Ext(155)}},  {"\x1b[3;3~", {Ext(163)}}, {"\x1b\x1b[A", {Ext(152)}},
      {"\x1b\x1bOD", {Ext(155)}}, {"\x1b[Z", {Ext(15)}},     {"\x1b\t", {Ext(15)}},
      {"\x1b[9;2u", {Ext(15)}},
  });
}

TEST(KeyDecoder, CharactersAndControls) {
  ExpectCases({
      {"a", {'a'}},
      {"Z~ ", {'Z', '~', ' '}},
      {"\r", {13}},
      {"\n", {10}},
      {"\t", {9}},
      {"\x7f", {8}},
      {"\b", {8}},
      {"\x01", {1}},
      {"\x0f", {15}},
      {"\x13\x11\x16", {19, 17, 22}},
      {"\x1a", {26}},
      {std::string(1, '\0'), {Ext(3)}},
      {"\xc3\xa9", {0x82}},      // é
      {"\xe2\x94\x8c", {0xDA}},  // ┌
      {"\xc2\xa0", {0xFF}},      // no-break space
      {"\xe2\x82\xac", {}},      // € is not in CP437
      {"\xe2\x98\xba", {}},      // ☺ is the glyph of 1, not Ctrl-A
      {"\xc1\x81", {}},          // an overlong 'A'
      {"\xed\xa0\x80", {}},      // a surrogate
      {"\x80\xbf"
       "a",
       {'a'}},  // stray continuation bytes
      {"\xc3"
       "a",
       {'a'}},  // a character cut short
      {"\xff\xfe", {}},
  });
}

TEST(KeyDecoder, AltWithLettersAndDigits) {
  ExpectCases({
      {"\x1bm", {Ext(50)}},
      {"\x1bM", {Ext(50)}},
      {"\x1bq", {Ext(16)}},
      {"\x1bz", {Ext(44)}},
      {"\x1b"
       "1",
       {Ext(120)}},
      {"\x1b"
       "9",
       {Ext(128)}},
      {"\x1b"
       "0",
       {Ext(129)}},
      {"\x1b-", {Ext(130)}},
      {"\x1b=", {Ext(131)}},
      {"\x1b\x7f", {Ext(14)}},
      {"\x1b\r", {Ext(28)}},
      {"\x1b!", {}},
      {"\x1b\xc3\xa9", {}},
      {"\x1b[109;3u", {Ext(50)}},  // kitty Alt-m
      // xterm's Alt-m when its Meta does not send ESC (mode 1036 off): the character í, not a
      // guess at Alt.
      {"\xc3\xad", {0xA1}},
  });
}

TEST(KeyDecoder, CtrlCIsBreakInBothForms) {
  ExpectCases({
      {"\x03", {kBreak}},
      {"\x1b[99;5u", {kBreak}},
      {"ab\x03", {'a', 'b', kBreak}},
  });
}

TEST(KeyDecoder, KittyProtocolKeys) {
  ExpectCases({
      {"\x1b[27u", {27}},
      {"\x1b[13u", {13}},
      {"\x1b[13;5u", {10}},
      {"\x1b[127;5u", {127}},
      {"\x1b[127u", {8}},
      {"\x1b[111;5u", {15}},
      {"\x1b[97;6u", {1}},
      {"\x1b[9;5u", {Ext(148)}},
      {"\x1b[27;3u", {Ext(1)}},
      {"\x1b[57399u", {'0'}},
      {"\x1b[57414u", {13}},
      {"\x1b[57419u", {Ext(72)}},
      {"\x1b[97;65u", {'a'}},    // Caps Lock reported: no change
      {"\x1b[97;9u", {}},        // Super-a
      {"\x1b[97;1:3u", {}},      // a release
      {"\x1b[57441;2u", {}},     // a modifier key on its own
      {"\x1b[27;5;111~", {15}},  // xterm modifyOtherKeys Ctrl-O
  });
}

TEST(KeyDecoder, UnknownSequencesAndModifiersAreDroppedWhole) {
  ExpectCases({
      {"\x1b[99~x", {'x'}},
      {"\x1b[1;9A", {}},
      {"\x1b[1;7D", {}},
      {"\x1b[1;6P", {}},
      {"\x1b[2;1;1~", {}},
      {"\x1b[E", {}},
      {"\x1b[G", {}},
      {"\x1b[I\x1b[O", {}},
      {"\x1b[200~hi\x1b[201~", {'h', 'i'}},
      {"\x1b[1;5Dx", {Ext(115), 'x'}},
      {"\x1b[11111111111111111111~y", {'y'}},
      {"\x1b[1;2;3;4;5;6;7;8;9;10A", {}},
      {"\x1b[1 q", {}},
      {"\x1bOy", {'9'}},
      {"\x1bOz", {}},
      {"\x1b[[Z", {}},
      {"\x1b]", {}},
  });
}

// Replies that arrive late to another program's query, and reports of a terminal left in a mode
// by another program: strings up to BEL or ST, X10 mouse reports with their three raw bytes.
TEST(KeyDecoder, StringsAndMouseReportsAreDroppedWhole) {
  ExpectCases({
      {"\x1b]11;rgb:0000/0000/0000\x1b\\x", {'x'}},   // OSC colour reply, ST
      {"\x1b]10;rgb:ffff/ffff/ffff\ax", {'x'}},       // OSC colour reply, BEL
      {"\x1b]52;c;aGk=\x18x", {'x'}},                 // cancelled by CAN
      {"\x1b]11;rgb\x1b[Ax", {Ext(72), 'x'}},         // cut short by a key
      {"\x1bP1+r736D6B78=1B5B3F3168\x1b\\x", {'x'}},  // DCS: an XTGETTCAP reply
      {"\x1b_Gi=1;OK\x1b\\x", {'x'}},                 // APC: a kitty graphics reply
      {"\x1b^note\x1b\\x", {'x'}},                    // PM
      {"\x1bP\x1b[A", {Ext(25), Ext(72)}},            // Alt-P, then Up
      {"\x1b[M #!x", {'x'}},                          // X10 mouse: press at (1,2)
      {"\x1b[M\xff\xc0\x80x", {'x'}},                 // far right and down: raw bytes
      {"\x1b[<0;10;5M\x1b[<0;10;5mx", {'x'}},         // SGR mouse
  });
}

TEST(KeyDecoder, EightBitAndC1Introducers) {
  ExpectCases({
      {"\x9b"
       "A",
       {Ext(72)}},
      {"\x8f"
       "P",
       {Ext(59)}},
      {"\xc2\x9b"
       "1;5D",
       {Ext(115)}},
      {"\xc2\x9b"
       "99~x",
       {'x'}},
  });
}

TEST(KeyDecoder, RepliesToQueriesAreNeverKeys) {
  const std::string replies = "\x1b[?1u\x1b[?62;22c\x1b[12;40R\x1b[>1;10;0c\x1b[?2026;2$y";
  // Answers to the program's queries, or late ones to another program's, which the decoder
  // alone drops.
  for (unsigned awaited : {AnswerReader::kEveryQuery, 0u})
    EXPECT_EQ(ShowKeys(ReadAll(replies, awaited).keys), "{}") << awaited;
  const ReadResult read = ReadAll(replies);
  EXPECT_TRUE(read.answers.keyboard_protocol);
  EXPECT_TRUE(read.answers.device_attributes);
}

// An Escape typed just before the terminal answers a query arrives right in front of the reply.
// No key looks like a reply, so the ESC is the Escape key, and the reply is still noted.
TEST(KeyDecoder, AnEscapeInFrontOfAReplyIsTheEscapeKey) {
  struct ReplyCase {
    std::string bytes;
    std::vector<int> keys;
    bool keyboard_protocol_reply;
    bool device_attributes_reply;
  };
  const std::vector<ReplyCase> cases = {
      {"\x1b\x1b[?62;22c", {27}, false, true},                       // DA1
      {"\x1b\x1b[?1u\x1b[?62c", {27}, true, true},                   // kitty flags, then DA1
      {"\x1b\x1b[>1;10;0c", {27}, false, false},                     // DA2
      {"\x1b\x1b[?2026;2$y", {27}, false, false},                    // DECRPM
      {"\x1b\x1b[12;40R", {27}, false, false},                       // a cursor position report
      {"\x1b\x1b]11;rgb:0000/0000/0000\x1b\\", {27}, false, false},  // OSC
      {"\x1b\x1bP1$r0;38:2::1:2:3m\x1b\\", {27}, false, false},      // DECRQSS
      {"\x1b\x1b\x1b[?62c", {27, 27}, false, true},                  // Escape twice
      {"\x1b\x1b[<0;10;5M", {27}, false, false},                     // an SGR mouse report
      {"a\x1b\x1b[?62cb", {'a', 27, 'b'}, false, true},
  };
  for (const ReplyCase& c : cases) {
    const ReadResult read = ReadAll(c.bytes);
    EXPECT_EQ(ShowKeys(read.keys), ShowKeys(c.keys)) << "input: " << ShowBytes(c.bytes);
    EXPECT_EQ(read.answers.keyboard_protocol, c.keyboard_protocol_reply) << ShowBytes(c.bytes);
    EXPECT_EQ(read.answers.device_attributes, c.device_attributes_reply) << ShowBytes(c.bytes);
    // The decoder alone, for an answer that comes late, makes the same keys.
    EXPECT_EQ(ShowKeys(ReadAll(c.bytes, 0).keys), ShowKeys(c.keys)) << ShowBytes(c.bytes);
  }
}

// The answer to a status query (DECRQSS) is a DCS string: its text is kept for the backend,
// and like every string it gives no keys. Other strings, an invalid request's answer and one cut
// short are not answers.
TEST(KeyDecoder, AStatusAnswerIsNotedWithItsText) {
  struct StatusCase {
    std::string bytes;
    std::vector<int> keys;
    bool noted;
    std::string text;
  };
  const std::vector<StatusCase> cases = {
      {"\x1bP1$r0;38:2::1:2:3m\x1b\\", {}, true, "0;38:2::1:2:3m"},  // xterm
      {"a\x1bP1$r0;38:5:16m\x1b\\b", {'a', 'b'}, true, "0;38:5:16m"},
      {"\x1bP1$r0;38;2;1;2;3m\a", {}, true, "0;38;2;1;2;3m"},          // ended by BEL
      {"\x1b\x1bP1$r0m\x1b\\", {27}, true, "0m"},                      // an Escape typed before it
      {"\x1bP0$r\x1b\\", {}, false, ""},                               // not a valid request
      {"\x1bP>|XTerm(379)\x1b\\", {}, false, ""},                      // another answer (XTVERSION)
      {"\x1bP1$r0;38:2::1:2:3m\x18x", {'x'}, false, ""},               // cancelled
      {"\x1b]1$r0m\x1b\\", {}, false, ""},                             // an OSC
      {"\x1bP1$r" + std::string(60, '0') + "m\x1b\\", {}, false, ""},  // too long for one
  };
  for (const StatusCase& c : cases) {
    const ReadResult read = ReadAll(c.bytes);
    EXPECT_EQ(ShowKeys(read.keys), ShowKeys(c.keys)) << "input: " << ShowBytes(c.bytes);
    EXPECT_EQ(read.answers.status, c.noted) << ShowBytes(c.bytes);
    const std::string text(read.answers.status_text,
                           static_cast<std::size_t>(read.answers.status_length));
    EXPECT_EQ(read.answers.status ? text : "", c.text) << ShowBytes(c.bytes);
  }
}

TEST(KeyDecoder, KeysTypedAheadStayInOrder) {
  ExpectCases({
      {"ab\x1b[Ac\x1bOP\r\x1b[3~\x7f", {'a', 'b', Ext(72), 'c', Ext(59), 13, Ext(83), 8}},
      {"\x1b[A\x1b[A\x1b[B", {Ext(72), Ext(72), Ext(80)}},
  });
}

TEST(KeyDecoder, ASequenceCutByAControlIsDroppedAndTheControlKept) {
  ExpectCases({
      {"\x1b[1;\r", {13}},
      {"\x1b[1;5\x1b[A", {Ext(72)}},
      {"\x1b[2\x18"
       "a",
       {'a'}},  // CAN cancels
      {"\x1bO\x1bOA", {Ext(72)}},
  });
}

// The lone ESC, timed: bytes arrive at the given times.
struct TimedCase {
  std::vector<std::pair<std::int64_t, std::string>> arrivals;
  std::int64_t settle_at;  // DecodeTime is called then
  std::vector<int> keys;
};

TEST(KeyDecoder, LoneEscapeWaitsFiftyMilliseconds) {
  const std::vector<TimedCase> cases = {
      {{{0, "\x1b"}}, 49, {}},
      {{{0, "\x1b"}}, 50, {27}},
      {{{0, "\x1b"}, {49, "[A"}}, 200, {Ext(72)}},       // a sequence split across reads
      {{{0, "\x1b"}, {50, "[A"}}, 200, {27, '[', 'A'}},  // Escape, then typed keys
      {{{0, "\x1b["}, {30, "1;5"}, {60, "D"}}, 200, {Ext(115)}},
      {{{0, "\x1b\x1b"}}, 50, {27, 27}},
      {{{0, "\x1bO"}}, 50, {Ext(24)}},  // Alt-Shift-O
      {{{0, "\x1bP"}}, 50, {Ext(25)}},  // Alt-Shift-P, no string after it
      {{{0, "\x1b]11;rgb:00"}, {20, "00/0000/0000\a"}, {100, "x"}}, 200, {'x'}},
      {{{0, "\x1b["}}, 50, {}},      // Alt-[ has no DOS code
      {{{0, "\x1b[27u"}}, 0, {27}},  // the kitty protocol's Escape needs no wait
      {{{0, "\xe2\x94"}}, 50, {}},
      {{{0, "\x8f"}}, 50, {}},  // the 8-bit SS3 alone is no Alt-O
  };
  for (const TimedCase& c : cases) {
    KeyDecoder decoder;
    KeyQueue keys;
    std::string shown;
    for (const auto& [at, bytes] : c.arrivals) {
      DecodeBytes(decoder, reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), at, keys);
      shown += "@" + std::to_string(at) + " " + ShowBytes(bytes) + " ";
    }
    DecodeTime(decoder, c.settle_at, keys);
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys(c.keys))
        << "input: " << shown << "settled at " << c.settle_at;
  }
}

TEST(KeyDecoder, DeadlineIsFiftyMillisecondsAfterTheLastByte) {
  KeyDecoder decoder;
  KeyQueue keys;
  EXPECT_EQ(DecoderDeadline(decoder), ConsoleBackend::kForever);
  const Byte esc = 0x1B;
  DecodeBytes(decoder, &esc, 1, 1000, keys);
  EXPECT_EQ(DecoderDeadline(decoder), 1050);
}

// A bracketed paste gives characters only, each marked as pasted: line ends, tabs, other
// controls, Ctrl-C and keys with scan codes inside it are dropped; the markers may come split
// over several reads, and after the end mark keys are typed keys again.
TEST(KeyDecoder, ABracketedPasteGivesMarkedCharactersOnly) {
  struct PasteCase {
    std::vector<std::string> reads;
    std::string keys;  // a pasted key as the character, a typed one after '+', then " break"
  };
  const PasteCase cases[] = {
      {{"a\x1b[200~b\r\nc\td\x1b[201~\r"}, "+abcd+\r"},
      {{"\x1b[200~one\x03\x1b[Atwo\x7f\x08\x1b\x1b[201~\x03"}, "onetwo break"},
      {{"\x1b[20", "0~x\xc3", "\xa9y\x1b[2", "01~z"}, "x\x82y+z"},
      {{"\x1b[200~\x1bOPq\x1b]0;title\x07r\x1b[201~"}, "qr"},
      {{"\x1b\x1b[200~p\x1b[201~"}, "+\x1bp"},  // an Escape typed just before the paste
  };
  for (const auto& c : cases) {
    KeyDecoder decoder;
    KeyQueue keys;
    std::string shown;
    std::int64_t now = 0;
    for (const auto& read : c.reads) {
      DecodeBytes(decoder, reinterpret_cast<const Byte*>(read.data()), read.size(), now += 10,
                  keys);
      shown += ShowBytes(read) + " | ";
    }
    DecodeTime(decoder, now + 1000, keys);
    std::string got;
    while (!keys.empty()) {
      const bool pasted = keys.FrontPasted();
      const Byte key = keys.Pop();
      if (!pasted) got += '+';
      got += static_cast<char>(key == 0 && !keys.empty() ? keys.Pop() : key);
    }
    if (keys.break_pending) got += " break";
    EXPECT_EQ(ShowBytes(got), ShowBytes(c.keys)) << "input: " << shown;
  }
}

// Where Ctrl-Z suspends the program it is no key but noted for the backend, typed as 26 or in the
// kitty protocol's form; pasted, or where it does not suspend, it stays what it was.
TEST(KeyDecoder, CtrlZSuspendsWhereItMay) {
  struct SuspendCase {
    std::string bytes;
    bool suspends;
    std::vector<int> keys;
    bool noted;
  };
  const std::vector<SuspendCase> cases = {
      {"a\x1a"
       "b",
       true,
       {'a', 'b'},
       true},
      {"\x1b[122;5u", true, {}, true},
      {"\x1b[200~\x1a\x1b[201~", true, {}, false},  // pasted
      {"\x1a", false, {26}, false},
      {"\x1b[122;5u", false, {26}, false},
      {"\x1b[122;7u", true, {}, false},  // Ctrl-Alt-Z: no DOS key
  };
  for (const SuspendCase& c : cases) {
    KeyDecoder decoder;
    decoder.ctrl_z_suspends = c.suspends;
    KeyQueue keys;
    DecodeBytes(decoder, reinterpret_cast<const Byte*>(c.bytes.data()), c.bytes.size(), 0, keys);
    DecodeTime(decoder, 1000, keys);
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys(c.keys)) << ShowBytes(c.bytes) << c.suspends;
    EXPECT_EQ(decoder.suspend, c.noted) << ShowBytes(c.bytes) << c.suspends;
  }
}

// telnet sends Enter as CR NUL or CR LF (and a server in binary mode passes them on): one Enter,
// when the NUL or line feed comes right behind the CR; alone, or a key's wait later, they are
// Ctrl-@ and Ctrl-Enter still.
TEST(KeyDecoder, EnterAsTelnetSendsIt) {
  ExpectCases({
      {"\r\0"s, {13}},
      {"\r\n", {13}},
      {"\r\n\n", {13, 10}},
      {"\r\r\0"s, {13, 13}},
      {"\n", {10}},
      {"\0"s, {Ext(3)}},
  });
  KeyDecoder decoder;
  KeyQueue keys;
  DecodeBytes(decoder, reinterpret_cast<const Byte*>("\r"), 1, 0, keys);
  DecodeBytes(decoder, reinterpret_cast<const Byte*>("\n"), 1, kEscapeWaitMs + 1, keys);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({13, 10}));
}

// A terminal of code page 437 sends its characters as their bytes: 82h is é, B0h ░; 9Bh is
// ¢, not CSI. Its escape sequences are the same.
TEST(KeyDecoder, ACp437TerminalsBytesAreItsCharacters) {
  KeyDecoder decoder;
  decoder.cp437 = true;
  KeyQueue keys;
  const std::string bytes = "\x82\xb0\x9b\x1b[Bz";
  DecodeBytes(decoder, reinterpret_cast<const Byte*>(bytes.data()), bytes.size(), 0, keys);
  EXPECT_EQ(ShowKeys(TakeKeys(keys)), ShowKeys({0x82, 0xB0, 0x9B, Ext(80), 'z'}));
}

}  // namespace
