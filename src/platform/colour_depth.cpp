// The colour depth. 24-bit colour needs evidence: COLORTERM=truecolor or 24bit (set by VTE,
// Konsole, kitty, alacritty, WezTerm, iTerm2, foot), tmux (which turns 24-bit colours into what
// its own terminal shows), or the terminal's answers (its answer to the colour query, or its name
// in XTVERSION or the secondary device attributes). Without it, 256 colours: Debian's
// shellinabox (TERM=xterm, no COLORTERM, no answer to the colour query) reads each component of
// a 24-bit colour as an attribute of its own, and over SSH no COLORTERM arrives at all. Fewer:
// the Linux console (16 colours, with a palette that can be programmed), GNU screen (see below)
// and terminal types that name fewer colours. The terminals known by their answers, and where
// each fact comes from, are listed in docs/terminals.md.
#include "platform/colour_depth.h"

#include <cstdlib>

namespace {

std::string_view Env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

enum class Multiplexer { kNone, kTmux, kScreen };

// The multiplexer the program runs in directly. TMUX and STY are inherited by everything started
// inside, a multiplexer nested in the other included, but each multiplexer sets TERM for its own
// windows, so TERM tells the innermost: screen* is screen's, unless TMUX is set and STY is not
// (then it is tmux's old default TERM). Another TERM (screen's `term` setting) leaves only the
// variables to go by; with both set, screen is taken, whose limits are the narrower.
Multiplexer InnermostMultiplexer(const TerminalEnvironment& e) {
  if (e.term.starts_with("tmux")) return Multiplexer::kTmux;
  if (e.term.starts_with("screen"))
    return e.in_tmux && !e.in_screen ? Multiplexer::kTmux : Multiplexer::kScreen;
  if (e.in_screen) return Multiplexer::kScreen;
  if (e.in_tmux) return Multiplexer::kTmux;
  return Multiplexer::kNone;
}

}  // namespace

bool RightInRxvtUnicode(const TerminalEnvironment& e) {
  return InnermostMultiplexer(e) == Multiplexer::kNone &&
         (e.term.starts_with("rxvt-unicode") || e.colorterm == "rxvt-xpm");
}

ColourDepth ChooseColourDepth(const TerminalEnvironment& e, ColourDepth without_evidence) {
  if (e.term == "linux" || e.term.starts_with("linux-")) return ColourDepth::kLinuxPalette;
  // tmux turns 24-bit colours into what its own terminal shows, so the terminal outside it
  // (whose COLORTERM may be inherited) does not matter.
  const Multiplexer multiplexer = InnermostMultiplexer(e);
  // GNU screen (4.09) drops 24-bit colours and brings 256 down to the colours of the terminal
  // outside it, 8 in a plain xterm (TERM=xterm there, TERM=screen inside), where brown, the
  // items, the prompts and the typed text all came out red: only the 16 are safe, unless its
  // TERM names 256 colours. COLORTERM says nothing here, inherited from the terminal outside.
  if (multiplexer == Multiplexer::kScreen)
    return e.term.ends_with("256color") ? ColourDepth::k256 : ColourDepth::k16;
  if (multiplexer == Multiplexer::kTmux) return ColourDepth::kTrueColour;
  // rxvt-unicode takes 24-bit colours but shows them through a small cache of its own,
  // differently from run to run; Terminal.app before macOS 26 misdraws them.
  if (RightInRxvtUnicode(e)) return ColourDepth::k256;
  if (e.colorterm == "truecolor" || e.colorterm == "24bit") return ColourDepth::kTrueColour;
  if (e.term_program == "Apple_Terminal") return ColourDepth::k256;
  // (ansi, a terminal of code page 437, gets ANSI.SYS's 16 colours apart from this choice.)
  if (e.term.ends_with("-16color") || e.term.ends_with("-8color") || e.term == "vt100" ||
      e.term == "vt220")
    return ColourDepth::k16;
  return without_evidence;
}

std::string_view ColourQuery(const TerminalEnvironment& e) {
  if (ChooseColourDepth(e) == ColourDepth::kLinuxPalette ||
      InnermostMultiplexer(e) == Multiplexer::kScreen)
    return {};
  return "\x1b[38;2;1;2;3m\x1bP$qm\x1b\\\x1b[0m";
}

std::string_view IdentityQueries(const TerminalEnvironment& e) {
  if (ChooseColourDepth(e) == ColourDepth::kLinuxPalette ||
      InnermostMultiplexer(e) == Multiplexer::kScreen)
    return {};
  return "\x1b[>0q\x1b[>c";
}

bool KnownToDrawTrueColour(std::string_view version, std::string_view secondary_attributes) {
  // XTVERSION's text begins with the terminal's name; each one here sets COLORTERM=truecolor
  // itself where it starts a program, which over SSH does not arrive.
  for (std::string_view name : {"tmux ", "foot(", "kitty(", "WezTerm ", "iTerm2 ", "ghostty "})
    if (version.starts_with(name)) return true;
  // VTE (GNOME Terminal and others) answers 65, then its version as 10000 × major + 100 ×
  // minor + micro: 24-bit colour since 0.36.
  if (secondary_attributes.starts_with("65;")) {
    int vte = 0;
    for (char c : secondary_attributes.substr(3)) {
      if (c < '0' || c > '9') break;
      vte = vte * 10 + (c - '0');
      if (vte > 1000000) break;
    }
    return vte >= 3600;
  }
  return false;
}

ColourDepth DepthFromColourReply(std::string_view reply, ColourDepth chosen) {
  if (chosen == ColourDepth::kLinuxPalette || !reply.ends_with('m')) return chosen;
  // xterm answers with colons ("38:2::1:2:3", the empty field the colour space), others with
  // semicolons; a terminal that holds 256 colours only names the nearest ("38:5:16").
  const auto names = [reply](std::string_view parameters) {
    const std::size_t at = reply.find(parameters);
    return at != std::string_view::npos &&
           (reply[at + parameters.size()] == ';' || reply[at + parameters.size()] == 'm');
  };
  if (names("38:2::1:2:3") || names("38:2:1:2:3") || names("38;2;1;2;3"))
    return ColourDepth::kTrueColour;
  if (reply.find("38:5:") != std::string_view::npos ||
      reply.find("38;5;") != std::string_view::npos)
    return ColourDepth::k256;
  return chosen;
}

TerminalEnvironment CurrentEnvironment() {
  return {Env("TERM"), Env("COLORTERM"), Env("TERM_PROGRAM"), std::getenv("TMUX") != nullptr,
          std::getenv("STY") != nullptr};
}
