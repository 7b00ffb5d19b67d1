// Palette mode's detection: the replies to the start-up queries, as terminals send them, read as
// the backend reads them; what they say about the palette, and that none of them is a key. And
// the sequence that gives the entries back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/palette_mode.h"
#include "platform_decoder_support.h"

namespace {

// Turns an answer into text so that a failed check prints words. The checks compare these texts,
// so two answers given the same text would pass as equal.
const char* Name(PaletteAnswer answer) {
  switch (answer) {
    case PaletteAnswer::kNotYet:
      return "not yet";
    case PaletteAnswer::kAnswered:
      return "answered";
    case PaletteAnswer::kNone:
      return "none";
  }
  // Reached only by a value outside the enumerators. With no default case, a compiler that checks
  // enum switches can point out an enumerator added later.
  return "?";
}

TEST(PaletteMode, DetectedFromTheRepliesToTheStartUpQueries) {
  struct Case {
    std::string what;
    std::string replies;
    PaletteAnswer answer;
    std::vector<int> keys;
  };
  const std::vector<Case> cases = {
      {"xterm: the entry in 16 bits, ST as asked",
       "\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c",
       PaletteAnswer::kAnswered,
       {}},
      {"kitty: its keyboard protocol, the entry in 8 bits",
       "\x1b[?1u\x1b]4;0;rgb:00/00/00\x1b\\\x1b[?62;c",
       PaletteAnswer::kAnswered,
       {}},
      {"ended by BEL", "\x1b]4;0;rgb:0000/0000/0000\a\x1b[?62;22c", PaletteAnswer::kAnswered, {}},
      {"the entry before the device attributes",
       "\x1b]4;0;rgb:0000/0000/0000\x1b\\",
       PaletteAnswer::kAnswered,
       {}},
      {"tmux 3.3: the device attributes alone", "\x1b[?1;2c", PaletteAnswer::kNone, {}},
      {"nothing yet", "", PaletteAnswer::kNotYet, {}},
      {"only the keyboard protocol so far", "\x1b[?1u", PaletteAnswer::kNotYet, {}},
      {"another colour's reply",
       "\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?62c",
       PaletteAnswer::kNone,
       {}},
      {"the query itself, echoed", "\x1b]4;0;?\x1b\\\x1b[?62c", PaletteAnswer::kNone, {}},
      {"a reset, not a reply", "\x1b]104;0\x1b\\\x1b[?62c", PaletteAnswer::kNone, {}},
      {"no entry number", "\x1b]4;;rgb:00/00/00\x1b\\\x1b[?62c", PaletteAnswer::kNone, {}},
      {"cancelled by CAN", "\x1b]4;0;rgb:0000/0000/0000\x18\x1b[?62c", PaletteAnswer::kNone, {}},
      {"a DCS string that looks like it",
       "\x1bP4;0;rgb:00/00/00\x1b\\\x1b[?62c",
       PaletteAnswer::kNone,
       {}},
      {"Escape typed just before the reply",
       "\x1b\x1b]4;0;rgb:0000/0000/0000\x1b\\\x1b[?62c",
       PaletteAnswer::kAnswered,
       {27}},
  };
  for (const Case& c : cases) {
    const ReadResult read = ReadAll(c.replies);
    EXPECT_STREQ(Name(PaletteAnswerSoFar(read.answers)), Name(c.answer))
        << c.what << ": " << ShowBytes(c.replies);
    EXPECT_EQ(ShowKeys(read.keys), ShowKeys(c.keys)) << c.what;
  }
}

// The way out gives back exactly the entries set, an OSC 104 each: OSC 104 alone resets all 256
// (and st ignores it), and st obeys only the first entry of several.
TEST(PaletteMode, TheResetListsTheEntriesSet) {
  struct Case {
    std::uint16_t entries;
    std::string reset;
  };
  const std::vector<Case> cases = {
      {0, ""},
      {1u << 0, "\x1b]104;0\x1b\\"},
      {(1u << 1) | (1u << 9) | (1u << 15), "\x1b]104;1\x1b\\\x1b]104;9\x1b\\\x1b]104;15\x1b\\"},
      {0xFFFF,
       "\x1b]104;0\x1b\\\x1b]104;1\x1b\\\x1b]104;2\x1b\\\x1b]104;3\x1b\\\x1b]104;4\x1b\\"
       "\x1b]104;5\x1b\\\x1b]104;6\x1b\\\x1b]104;7\x1b\\\x1b]104;8\x1b\\\x1b]104;9\x1b\\"
       "\x1b]104;10\x1b\\\x1b]104;11\x1b\\\x1b]104;12\x1b\\\x1b]104;13\x1b\\\x1b]104;14\x1b\\"
       "\x1b]104;15\x1b\\"},
  };
  for (const Case& c : cases) {
    char out[kMaxPaletteResetSize];
    EXPECT_EQ(ShowBytes({out, AppendPaletteReset(c.entries, out)}), ShowBytes(c.reset))
        << c.entries;
  }
}

// rxvt-unicode (9.30) has no OSC 104: asked for all 16 entries, as it answers them (16 bits a
// component, BEL as asked, then its device attributes), its palette mode waits for the last, and
// the way out sets each entry set back to the colour it told, one OSC 4 each.
std::string RxvtUnicodeAnswers(int entries) {
  static const char* const kColours[16] = {
      "0000/0000/0000", "cdcd/0000/0000", "0000/cdcd/0000", "cdcd/cdcd/0000",
      "0000/0000/cdcd", "cdcd/0000/cdcd", "0000/cdcd/cdcd", "fafa/ebeb/d7d7",
      "4040/4040/4040", "ffff/0000/0000", "0000/ffff/0000", "ffff/ffff/0000",
      "0000/0000/ffff", "ffff/0000/ffff", "0000/ffff/ffff", "ffff/ffff/ffff"};
  std::string out;
  for (int n = 0; n < entries; ++n)
    out += "\x1b]4;" + std::to_string(n) + ";rgb:" + kColours[n] + "\a";
  return out;
}

TEST(PaletteMode, RxvtUnicodesEntriesAreSetBackToTheColoursItTold) {
  struct Case {
    const char* what;
    std::string replies;
    PaletteAnswer answer;
  };
  for (const Case& c : {
           Case{"all 16 and the device attributes", RxvtUnicodeAnswers(16) + "\x1b[?1;2c",
                PaletteAnswer::kAnswered},
           Case{"all 16 so far", RxvtUnicodeAnswers(16), PaletteAnswer::kAnswered},
           Case{"15 so far", RxvtUnicodeAnswers(15), PaletteAnswer::kNotYet},
           // Entries it could not be given back: the screen keeps direct colour.
           Case{"15, then the device attributes", RxvtUnicodeAnswers(15) + "\x1b[?1;2c",
                PaletteAnswer::kNone},
       }) {
    ReadResult read;
    read.answers.awaited = AnswerReader::kEveryQuery;
    read.answers.palette_asked = 16;
    KeyDecoder decoder;
    KeyQueue keys;
    // A byte a read: every answer cut everywhere.
    for (char b : c.replies)
      ReadTerminalBytes(read.answers, decoder, reinterpret_cast<const Byte*>(&b), 1, 0, keys);
    EXPECT_STREQ(Name(PaletteAnswerSoFar(read.answers)), Name(c.answer)) << c.what;
    EXPECT_EQ(ShowKeys(TakeKeys(keys)), "{}") << c.what;
  }

  AnswerReader told;
  told.awaited = AnswerReader::kEveryQuery;
  told.palette_asked = 16;
  const std::string replies = RxvtUnicodeAnswers(16) + "\x1b[?1;2c";
  KeyDecoder decoder;
  KeyQueue keys;
  ReadTerminalBytes(told, decoder, reinterpret_cast<const Byte*>(replies.data()), replies.size(), 0,
                    keys);
  EXPECT_EQ(told.awaited, 0u);
  char out[kMaxPaletteResetSize];
  EXPECT_EQ(ShowBytes({out, AppendPaletteReset((1u << 1) | (1u << 6) | (1u << 12), out, &told)}),
            ShowBytes("\x1b]4;1;rgb:cdcd/0000/0000\x1b\\\x1b]4;6;rgb:0000/cdcd/cdcd\x1b\\"
                      "\x1b]4;12;rgb:0000/0000/ffff\x1b\\"));
  // Every entry set back fits.
  EXPECT_LE(AppendPaletteReset(0xFFFF, out, &told), kMaxPaletteResetSize);

  // Where only entry 0 was asked for (every other terminal), its colour told changes nothing:
  // OSC 104 gives it back.
  const ReadResult xterm = ReadAll("\x1b]4;0;rgb:0000/0000/0000\a\x1b[?64;1c");
  EXPECT_EQ(ShowBytes({out, AppendPaletteReset(1u, out, &xterm.answers)}),
            ShowBytes("\x1b]104;0\x1b\\"));
}

}  // namespace
