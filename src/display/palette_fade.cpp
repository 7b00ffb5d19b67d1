// The fades: one write of the whole colour block per step, then the wait. The working palette
// carries over from call to call, so a fade-in cut short by a key leaves it partly raised and the
// next fade-out starts from there.
#include "display/palette_fade.h"

#include "display/console.h"

Palette SavedPalette{};
Palette WorkingPalette{};
std::uint16_t TargetSum = 0;

namespace {

std::uint16_t Sum(const Palette& p) {
  std::uint16_t sum = 0;
  for (Byte component : p) sum = static_cast<std::uint16_t>(sum + component);
  return sum;
}

}  // namespace

void SavePalette() {
  ReadPalette(SavedPalette);
  WorkingPalette = SavedPalette;
  TargetSum = Sum(SavedPalette);
}

void FadeOut(std::uint16_t ms) {
  std::uint16_t sum;
  do {
    sum = 0;
    for (Byte& component : WorkingPalette) {
      if (component > 0) --component;
      sum = static_cast<std::uint16_t>(sum + component);
    }
    WritePalette(WorkingPalette);
    Delay(ms);
  } while (sum != 0);
}

void FadeIn(std::uint16_t ms) {
  for (;;) {
    std::uint16_t sum = 0;
    for (std::size_t i = 0; i < WorkingPalette.size(); ++i) {
      if (WorkingPalette[i] < SavedPalette[i]) ++WorkingPalette[i];
      sum = static_cast<std::uint16_t>(sum + WorkingPalette[i]);
    }
    WritePalette(WorkingPalette);
    Delay(ms);
    if (sum == TargetSum || KeyWaiting()) break;
  }
  WritePalette(SavedPalette);
}
