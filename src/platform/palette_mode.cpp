// Palette mode's switches. The renderer does the drawing: with `palette_mode` set it names the
// indexed colours in the cells and keeps the terminal's 16 entries equal to the colour block's.
#include "platform/palette_mode.h"

PaletteAnswer PaletteAnswerSoFar(const KeyDecoder& decoder) {
  if (decoder.palette_reply) return PaletteAnswer::kAnswered;
  if (decoder.device_attributes_reply) return PaletteAnswer::kNone;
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
