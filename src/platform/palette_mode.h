// Palette mode: on a terminal that lets a program set its palette, the cells are drawn in the 16
// indexed colours and the colour block reaches the screen through the terminal's palette entries
// 0 to 15, which the renderer sets with OSC 4 (those the screen shows). A fade step is then the
// few entries that changed, not the screen, the whole screen changes colour at once as on the
// VGA, and every colour is the VGA's exactly, in a terminal of 16 colours too.
//
// Detection: with the start-up queries goes an OSC 4 query for one entry, before the Device
// Attributes query. A terminal that can set its palette tells the entry (xterm, VTE, kitty,
// foot, WezTerm, ...); every terminal answers DA1, in order, so a DA1 reply with no palette reply
// before it means no palette mode (tmux 3.3 answers no OSC 4 query). Nothing waits for the
// replies: the answer reader takes them as they come, the first frames go out in direct colour,
// and the frame after the reply starts palette mode, drawing every cell again. The query ends
// with BEL, which every terminal that answers it answers with (rxvt-unicode ends its answer to
// an ST-ended query with a lone ESC; st answers with BEL whatever the query ended with).
//
// Giving the palette back: OSC 104 for each entry set, which returns it to the terminal's own
// settings, as a new shell would find them (what `tput init`, or OSC 104 typed by hand, does
// after a SIGKILL), needs no answer to read and touches no other entry. The sequence is built
// each time the set of entries grows, before the frame that sets the new one goes out, so the
// signal handlers find it ready. Before it, on the program's own ways out, the screen that stays
// is drawn once more in direct colour, so it keeps its colours after the reset.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/answer_reader.h"
#include "platform/renderer.h"

// The query for entry 0, sent with the start-up queries.
inline constexpr std::string_view kPaletteQuery = "\x1b]4;0;?\a";

// The sequence that gives the entries in `entries` (bit n for entry n) back to the terminal's
// own colours, an OSC 104 for each, or nothing for none. (st obeys only the first entry an
// OSC 104 lists, and ignores one that lists none, which elsewhere resets all 256.)
inline constexpr std::size_t kMaxPaletteResetSize = 160;
std::size_t AppendPaletteReset(std::uint16_t entries, char* out);

enum class PaletteAnswer {
  kNotYet,    // neither the palette reply nor the device attributes have come
  kAnswered,  // the terminal told the palette entry: palette mode
  kNone,      // the device attributes came without it: direct colour
};

// What the answers read so far say.
PaletteAnswer PaletteAnswerSoFar(const AnswerReader& answers);

// Palette mode on: the next frame sets the entries it shows and draws every cell in indexed
// colours.
void StartPaletteMode(Renderer& renderer);

// Palette mode off, before the palette is given back. True when the terminal has direct colour
// (truecolour or 256 colours): the renderer is then set to draw the whole screen once more in
// it. False for 16 colours, where the cells stay as they are.
bool EndPaletteMode(Renderer& renderer);
