// The colour depth chosen from the terminal's environment: truecolour unless something says
// there are fewer colours.
#include <gtest/gtest.h>

#include <vector>

#include "platform/colour_depth.h"

namespace {

TEST(ColourDepth, TruecolourUnlessTheEnvironmentSaysOtherwise) {
  struct Case {
    TerminalEnvironment environment;
    ColourDepth depth;
  };
  const std::vector<Case> cases = {
      {{"xterm-256color", "truecolor", "", false, false}, ColourDepth::kTrueColour},
      {{"xterm-256color", "", "", false, false}, ColourDepth::kTrueColour},  // xterm sets none
      {{"xterm", "24bit", "", false, false}, ColourDepth::kTrueColour},
      {{"tmux-256color", "", "", true, false}, ColourDepth::kTrueColour},
      {{"screen", "", "", true, false}, ColourDepth::kTrueColour},  // tmux's old default TERM
      {{"screen-256color", "truecolor", "", false, true}, ColourDepth::k256},  // GNU screen
      // Nested multiplexers: TERM tells the inner one, TMUX and STY are both inherited.
      {{"screen", "", "tmux", true, true}, ColourDepth::k256},  // screen in tmux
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
      {{"", "", "", false, false}, ColourDepth::kTrueColour},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int>(ChooseColourDepth(c.environment)), static_cast<int>(c.depth))
        << "TERM=" << c.environment.term << " COLORTERM=" << c.environment.colorterm
        << " TERM_PROGRAM=" << c.environment.term_program << " tmux=" << c.environment.in_tmux
        << " screen=" << c.environment.in_screen;
}

}  // namespace
