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

// The environment of this process.
TerminalEnvironment CurrentEnvironment();
