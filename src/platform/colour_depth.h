// Which colours the terminal gets. 24-bit colour only on evidence, since a terminal that knows
// fewer colours reads `38;2;R;G;B` as five attributes and can draw garbage: COLORTERM, the
// terminal's answer to the colour query, or its answers naming a terminal known to draw 24-bit
// colour (docs/terminals.md). Without evidence 256 colours, from the first frame on.
#pragma once

#include <string_view>

#include "platform/renderer.h"

struct TerminalEnvironment {
  std::string_view term;          // TERM
  std::string_view colorterm;     // COLORTERM
  std::string_view term_program;  // TERM_PROGRAM
  bool in_tmux = false;           // TMUX is set
  bool in_screen = false;         // STY is set (GNU screen)
};

// The depth from the environment, before any answer: `without_evidence` where it says nothing.
ColourDepth ChooseColourDepth(const TerminalEnvironment& environment,
                              ColourDepth without_evidence = ColourDepth::k256);

// The query that asks the terminal how it keeps a 24-bit colour: one is set, the SGR in force
// asked for (DECRQSS), and the colours reset. Empty where none may be sent: the Linux console
// knows no DCS and would show its text, and GNU screen passes a DCS's text on to the terminal
// outside it.
std::string_view ColourQuery(const TerminalEnvironment& environment);

// The queries whose answers name the terminal: XTVERSION (CSI > 0 q, answered DCS > | text ST)
// and the secondary device attributes (CSI > c, answered CSI > params c), sent after the palette
// query and before the device attributes. Empty where the depth is decided without answers (the
// Linux console, GNU screen).
std::string_view IdentityQueries(const TerminalEnvironment& environment);

// Whether the terminal those answers name (XTVERSION's text, "tmux 3.3a", and the secondary
// device attributes' parameters, "65;6003;1"; either may be empty) is one known to draw 24-bit
// colour.
bool KnownToDrawTrueColour(std::string_view version, std::string_view secondary_attributes);

// The depth the answer to ColourQuery shows (the text after "1$r", such as "0;38:2::1:2:3m"):
// 24-bit when the colour came back as set, 256 colours when as one of 256, else `chosen`. The
// Linux console's palette stays.
ColourDepth DepthFromColourReply(std::string_view reply, ColourDepth chosen);

// Whether the program runs right in rxvt-unicode (not in tmux or GNU screen inside it), which
// has no OSC 104: palette entries set there can be given back only by setting the colours it told
// before.
bool RightInRxvtUnicode(const TerminalEnvironment& environment);

// The environment of this process.
TerminalEnvironment CurrentEnvironment();
