// Fading the display to black and back by stepping all 256 colour registers one intensity level
// per step. The text on the screen is never touched.
#pragma once

#include <cstdint>

#include "display/screen.h"

// The display's palette as found at start-up, the one the fades step, and the sum of the first;
// kept from call to call, read-only outside the fades.
const Palette& SavedPalette();
const Palette& WorkingPalette();
std::uint16_t TargetSum();

// Reads the display's palette once, at start-up.
void SavePalette();
// Fades the display to black, waiting ms after each step.
void FadeOut(std::uint16_t ms);
// Fades the display back to the saved palette, waiting ms after each step; a waiting key ends it
// after the current step with the saved palette shown, and stays unread.
void FadeIn(std::uint16_t ms);
