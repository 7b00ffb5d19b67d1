// The fades: one write of the whole colour block per step, then the wait. The working palette
// carries over from call to call, so a fade-in cut short by a key leaves it partly raised and the
// next fade-out starts from there.
#include "display/palette_fade.h"

#include "display/console.h"

namespace {

Palette saved_palette{};
Palette working_palette{};
std::uint16_t target_sum = 0;

std::uint16_t Sum(const Palette& p) {
  std::uint16_t sum = 0;
  for (Byte component : p) sum = static_cast<std::uint16_t>(sum + component);
  return sum;
}

}  // namespace

const Palette& SavedPalette() { return saved_palette; }
const Palette& WorkingPalette() { return working_palette; }
std::uint16_t TargetSum() { return target_sum; }

void SavePalette() {
  ReadPalette(saved_palette);
  working_palette = saved_palette;
  target_sum = Sum(saved_palette);
}

void FadeOut(std::uint16_t ms) {
  std::uint16_t sum;
  do {
    sum = 0;
    for (Byte& component : working_palette) {
      if (component > 0) --component;
      sum = static_cast<std::uint16_t>(sum + component);
    }
    WritePalette(working_palette);
    Delay(ms);
  } while (sum != 0);
}

void FadeIn(std::uint16_t ms) {
  for (;;) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < working_palette.size(); ++i) {
      if (working_palette[i] < saved_palette[i]) ++working_palette[i];
      sum = static_cast<std::uint16_t>(sum + working_palette[i]);
    }
    WritePalette(working_palette);
    Delay(ms);
    if (sum == target_sum || KeyWaiting()) break;
  }
  WritePalette(saved_palette);
}
