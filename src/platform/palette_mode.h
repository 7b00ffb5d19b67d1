// Palette mode: where the terminal answers an OSC 4 query before its device attributes, cells use
// the 16 indexed colours and the colour block goes to palette entries 0 to 15, so a fade step is a
// few entries rather than the screen, in the VGA's exact colours; OSC 104 gives them back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/answer_reader.h"
#include "platform/renderer.h"

// The query for entry 0, sent with the start-up queries; BEL, which every terminal that answers
// it answers with (rxvt-unicode ends its answer to an ST-ended one with a lone ESC).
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
