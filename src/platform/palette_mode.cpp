// Palette mode's switches and the reset of its entries. The renderer does the drawing: with
// `palette_mode` set it names the indexed colours in the cells and keeps the entries the screen
// shows equal to the colour block's text colours.
#include "platform/palette_mode.h"

PaletteAnswer PaletteAnswerSoFar(const AnswerReader& answers) {
  // Every entry asked for told first, so that each one set can be given back.
  if (answers.palette_entry && answers.palette_told >= answers.palette_asked)
    return PaletteAnswer::kAnswered;
  if (answers.device_attributes) return PaletteAnswer::kNone;
  return PaletteAnswer::kNotYet;
}

void StartPaletteMode(Renderer& renderer) {
  renderer.palette_mode = true;
  // What the terminal shows was drawn in direct colour: a black blank and an indexed one look
  // alike to the shadow, but only one of them follows palette entry 0.
  InvalidateRenderer(renderer);
}

bool EndPaletteMode(Renderer& renderer) {
  if (!renderer.palette_mode) return false;
  renderer.palette_mode = false;
  if (renderer.depth == ColourDepth::k16) return false;
  InvalidateRenderer(renderer);
  return true;
}

std::size_t AppendPaletteReset(std::uint16_t entries, char* out, const AnswerReader* told) {
  std::size_t size = 0;
  const auto text = [&](std::string_view t) {
    for (char c : t) out[size++] = c;
  };
  const bool set_back = told && told->palette_asked == 16;
  for (int n = 0; n < 16; ++n) {
    if (!(entries & (1u << n))) continue;
    const int length = set_back && n < told->palette_told ? told->palette_colour_length[n] : 0;
    text(length > 0 ? "\x1b]4;" : "\x1b]104;");
    if (n >= 10) out[size++] = '1';
    out[size++] = static_cast<char>('0' + n % 10);
    if (length > 0) {
      text(";rgb:");
      text({told->palette_colour[n], static_cast<std::size_t>(length)});
    }
    text("\x1b\\");
  }
  return size;
}
