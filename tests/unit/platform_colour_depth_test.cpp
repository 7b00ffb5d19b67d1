// The colour depth chosen from the terminal's environment and answers: 24-bit colour only on
// evidence, 256 colours without.
#include <gtest/gtest.h>

#include <vector>

#include "platform/colour_depth.h"

namespace {

TEST(ColourDepth, TwentyFourBitColourOnlyOnEvidence) {
  struct Case {
    TerminalEnvironment environment;
    ColourDepth depth;
  };
  const std::vector<Case> cases = {
      {{"xterm-256color", "truecolor", "", false, false}, ColourDepth::kTrueColour},
      // xterm, st, shellinabox and every terminal over SSH: no evidence before the answers.
      {{"xterm-256color", "", "", false, false}, ColourDepth::k256},
      {{"xterm", "", "", false, false}, ColourDepth::k256},
      {{"xterm", "24bit", "", false, false}, ColourDepth::kTrueColour},
      {{"tmux-256color", "", "", true, false}, ColourDepth::kTrueColour},
      {{"screen", "", "", true, false}, ColourDepth::kTrueColour},  // tmux's old default TERM
      {{"screen-256color", "truecolor", "", false, true}, ColourDepth::k256},  // GNU screen
      // GNU screen's own TERM without 256 colours: the 16, whatever COLORTERM is inherited.
      {{"screen", "", "", false, true}, ColourDepth::k16},
      {{"screen", "truecolor", "", false, true}, ColourDepth::k16},
      {{"screen.xterm-new", "", "", false, true}, ColourDepth::k16},
      {{"screen.xterm-256color", "", "", false, true}, ColourDepth::k256},
      {{"xterm", "", "", false, true}, ColourDepth::k16},    // screen's `term` setting
      {{"screen", "", "", false, false}, ColourDepth::k16},  // ssh from inside screen
      // Nested multiplexers: TERM tells the inner one, TMUX and STY are both inherited.
      {{"screen", "", "tmux", true, true}, ColourDepth::k16},  // screen in tmux
      {{"screen.xterm-256color", "truecolor", "tmux", true, true}, ColourDepth::k256},
      {{"tmux-256color", "", "tmux", true, true}, ColourDepth::kTrueColour},  // tmux in screen
      {{"xterm-256color", "", "", false, true}, ColourDepth::k256},    // screen's `term` setting
      {{"screen-256color", "", "", false, false}, ColourDepth::k256},  // ssh from inside screen
      // rxvt-unicode approximates 24-bit colours: 256, unless tmux is in between.
      {{"rxvt-unicode-256color", "rxvt-xpm", "", false, false}, ColourDepth::k256},
      {{"rxvt-unicode", "", "", false, false}, ColourDepth::k256},
      {{"rxvt-unicode-256color", "truecolor", "", false, false}, ColourDepth::k256},
      {{"xterm-256color", "rxvt-xpm", "", false, false}, ColourDepth::k256},
      {{"tmux-256color", "rxvt-xpm", "tmux", true, false}, ColourDepth::kTrueColour},
      {{"linux", "", "", false, false}, ColourDepth::kLinuxPalette},
      {{"linux-16color", "", "", false, false}, ColourDepth::kLinuxPalette},
      {{"xterm-256color", "", "Apple_Terminal", false, false}, ColourDepth::k256},
      {{"xterm-16color", "", "", false, false}, ColourDepth::k16},
      {{"vt220", "", "", false, false}, ColourDepth::k16},
      {{"", "", "", false, false}, ColourDepth::k256},
      {{"tmux-256color", "", "", false, false}, ColourDepth::kTrueColour},  // ssh from tmux
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(ChooseColourDepth(c.environment)), static_cast<int>(c.depth))
        << "TERM=" << c.environment.term << " COLORTERM=" << c.environment.colorterm
        << " TERM_PROGRAM=" << c.environment.term_program << " tmux=" << c.environment.in_tmux
        << " screen=" << c.environment.in_screen;
}

// The Windows console draws 24-bit colour itself: there the lack of evidence is no doubt.
TEST(ColourDepth, WithoutEvidenceTheCallersDepth) {
  EXPECT_EQ(ChooseColourDepth({"", "", "", false, false}, ColourDepth::kTrueColour),
            ColourDepth::kTrueColour);
  EXPECT_EQ(ChooseColourDepth({"xterm-16color", "", "", false, false}, ColourDepth::kTrueColour),
            ColourDepth::k16);
}

// The terminals whose answers name one known to draw 24-bit colour, as each answers; a name
// that is only like one is none of them.
TEST(ColourDepth, TerminalsKnownByTheirAnswers) {
  struct Case {
    std::string_view version;
    std::string_view secondary;
    bool known;
  };
  const std::vector<Case> cases = {
      {"tmux 3.3a", "84;0;0", true},
      {"foot(1.13.1)", "1;011301;0", true},
      {"kitty(0.26.5)", "", true},
      {"WezTerm 20240203-110809-5046fc22", "", true},
      {"iTerm2 3.5.0", "", true},
      {"ghostty 1.1.3", "", true},
      {"", "65;6003;1", true},  // VTE 0.60.3
      {"", "65;3600;1", true},
      {"", "65;3405;1", false},  // VTE 0.34: before 24-bit colour
      {"", "65;", false},
      {"", "65;99999999999999;1", true},
      {"XTerm(379)", "41;379;0", false},  // the colour query's answer decides there
      {"", "85;95;0", false},             // rxvt-unicode
      {"", "1;95;0", false},              // Terminal.app
      {"", "", false},                    // st, shellinabox
      {"tmux", "", false},
      {"kitty", "", false},
      {"footx", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KnownToDrawTrueColour(c.version, c.secondary), c.known)
        << c.version << " / " << c.secondary;
}

// rxvt-unicode itself, which has no OSC 104, is asked for its whole palette; tmux or GNU screen
// inside it give entries back themselves.
TEST(ColourDepth, RxvtUnicodeIsKnownRightInIt) {
  EXPECT_TRUE(RightInRxvtUnicode({"rxvt-unicode-256color", "rxvt-xpm", "", false, false}));
  EXPECT_TRUE(RightInRxvtUnicode({"rxvt-unicode", "", "", false, false}));
  EXPECT_TRUE(RightInRxvtUnicode({"xterm-256color", "rxvt-xpm", "", false, false}));
  EXPECT_FALSE(RightInRxvtUnicode({"tmux-256color", "rxvt-xpm", "", true, false}));
  EXPECT_FALSE(RightInRxvtUnicode({"screen", "rxvt-xpm", "", false, true}));
  EXPECT_FALSE(RightInRxvtUnicode({"xterm-256color", "", "", false, false}));
  EXPECT_FALSE(RightInRxvtUnicode({"st-256color", "", "", false, false}));
}

// Where the terminal may be asked how it keeps a 24-bit colour and what it is: not on the Linux
// console, which would show the query's text, nor in GNU screen, which passes it on to the
// terminal outside.
TEST(ColourDepth, TheQueriesAreSentWhereTheyCannotShow) {
  for (const auto query : {ColourQuery, IdentityQueries}) {
    EXPECT_FALSE(query({"xterm-256color", "", "", false, false}).empty());
    EXPECT_FALSE(query({"tmux-256color", "", "tmux", true, true}).empty());
    EXPECT_TRUE(query({"linux", "", "", false, false}).empty());
    EXPECT_TRUE(query({"screen.xterm-256color", "", "", false, true}).empty());
    EXPECT_TRUE(query({"screen", "", "tmux", true, true}).empty());
  }
}

// The terminal's answer goes before the environment: the colour kept as set is 24-bit, one of
// 256 named instead is 256 colours, and an answer without either changes nothing.
TEST(ColourDepth, TheTerminalsAnswerDecides) {
  struct Case {
    std::string_view reply;
    ColourDepth chosen;
    ColourDepth depth;
  };
  const std::vector<Case> cases = {
      {"0;38:2::1:2:3m", ColourDepth::kTrueColour, ColourDepth::kTrueColour},  // xterm 379
      {"0;38:2::1:2:3m", ColourDepth::k16, ColourDepth::kTrueColour},
      {"0;38:2::1:2:3m", ColourDepth::k256, ColourDepth::kTrueColour},
      {"0;38;2;1;2;3m", ColourDepth::k256, ColourDepth::kTrueColour},
      {"38:2:1:2:3;1m", ColourDepth::k256, ColourDepth::kTrueColour},
      {"0;38:5:16m", ColourDepth::kTrueColour, ColourDepth::k256},  // xterm, directColor off
      {"0;38;5;16m", ColourDepth::kTrueColour, ColourDepth::k256},
      {"0;38:2::1:2:30m", ColourDepth::kTrueColour, ColourDepth::kTrueColour},  // no answer
      {"0;38:2::0:0:0m", ColourDepth::k256, ColourDepth::k256},
      {"0m", ColourDepth::kTrueColour, ColourDepth::kTrueColour},
      {"", ColourDepth::k256, ColourDepth::k256},
      {"0;38:5:16m", ColourDepth::kLinuxPalette, ColourDepth::kLinuxPalette},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(DepthFromColourReply(c.reply, c.chosen)), static_cast<int>(c.depth))
        << c.reply << " chosen " << static_cast<int>(c.chosen);
}

}  // namespace
