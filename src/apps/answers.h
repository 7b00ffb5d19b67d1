// The answers of the form being filled in: 19 slots, of which the forms use 0 to 13. The shell
// empties them every time the menu is drawn.
#pragma once

#include <array>

#include "display/short_string.h"

inline constexpr int kAnswerSlots = 19;
// The artist's and coder's two-letter abbreviation, which names their file.
inline constexpr int kAbbreviationSlot = 4;
extern std::array<ShortString, kAnswerSlots> Answers;

// 1 artist, 2 coder, 3 distro: also the number of the menu item.
enum ApplicationKind { kArtist = 1, kCoder = 2, kDistro = 3 };
