// The colour depth. COLORTERM=truecolor or 24bit is evidence for truecolour, but its absence is
// none against it (xterm, Windows Terminal and tmux do not set it), so truecolour is the rule.
// Against it: the Linux console (16 colours, with a palette that can be programmed), GNU screen
// (which passes on 256 colours, not 24-bit ones), Terminal.app (256), and terminal types that
// name fewer colours.
#include "platform/colour_depth.h"

#include <cstdlib>

namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

ColourDepth ChooseColourDepth(const TerminalEnvironment& e) {
  if (e.term == "linux" || e.term.starts_with("linux-")) return ColourDepth::kLinuxPalette;
  if (e.in_screen && !e.in_tmux) return ColourDepth::k256;
  if (e.colorterm == "truecolor" || e.colorterm == "24bit") return ColourDepth::kTrueColour;
  if (e.term_program == "Apple_Terminal") return ColourDepth::k256;
  if (e.term.ends_with("-16color") || e.term.ends_with("-8color") || e.term == "vt100" ||
      e.term == "vt220" || e.term == "ansi")
    return ColourDepth::k16;
  return ColourDepth::kTrueColour;
}

TerminalEnvironment CurrentEnvironment() {
  return {Env("TERM"), Env("COLORTERM"), Env("TERM_PROGRAM"), std::getenv("TMUX") != nullptr,
          std::getenv("STY") != nullptr};
}
