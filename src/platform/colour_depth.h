// Which colours the terminal gets, chosen once at start-up from what its environment says:
// truecolour unless there is evidence of less.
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

ColourDepth ChooseColourDepth(const TerminalEnvironment& environment);

// The query that asks the terminal how it keeps a 24-bit colour: one is set, the SGR in force
// asked for (DECRQSS), and the colours reset. Empty where none may be sent: the Linux console
// knows no DCS and would show its text, and GNU screen passes a DCS's text on to the terminal
// outside it.
std::string_view ColourQuery(const TerminalEnvironment& environment);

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
