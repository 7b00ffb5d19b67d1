// Palette mode: where the terminal answers an OSC 4 query before its device attributes, cells use
// the 16 indexed colours and the colour block goes to palette entries 0 to 15, so a fade step is a
// few entries rather than the screen, in the VGA's exact colours; OSC 104 gives them back (in
// rxvt-unicode, which lacks it, OSC 4 with the colours it told).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/answer_reader.h"
#include "platform/renderer.h"

// The query for entry 0, sent with the start-up queries; BEL, which every terminal that answers
// it answers with (rxvt-unicode ends its answer to an ST-ended one with a lone ESC).
inline constexpr std::string_view kPaletteQuery = "\x1b]4;0;?\a";
// The queries for entries 1 to 15, sent after it where the colours must be known to be given
// back.
inline constexpr std::string_view kRestOfPaletteQuery =
    "\x1b]4;1;?\a\x1b]4;2;?\a\x1b]4;3;?\a\x1b]4;4;?\a\x1b]4;5;?\a\x1b]4;6;?\a\x1b]4;7;?\a"
    "\x1b]4;8;?\a\x1b]4;9;?\a\x1b]4;10;?\a\x1b]4;11;?\a\x1b]4;12;?\a\x1b]4;13;?\a"
    "\x1b]4;14;?\a\x1b]4;15;?\a";

// The sequence that gives the entries in `entries` (bit n for entry n) back to the terminal's
// own colours, an OSC 104 for each, or nothing for none. (st obeys only the first entry an
// OSC 104 lists, and ignores one that lists none, which elsewhere resets all 256.) Where the
// whole palette was asked for (`told`), each entry whose colour was told is set back to it with
// an OSC 4 instead: rxvt-unicode has no OSC 104.
inline constexpr std::size_t kMaxPaletteResetSize = 480;
std::size_t AppendPaletteReset(std::uint16_t entries, char* out,
                               const AnswerReader* told = nullptr);

enum class PaletteAnswer {
  kNotYet,    // neither the palette reply nor the device attributes have come
  kAnswered,  // the terminal told the palette entries asked for: palette mode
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
