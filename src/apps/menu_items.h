// The three menu items: their texts, each exactly 22 characters, and where the menu shows them
// (from column 31, item 1 on row 17, item 2 on row 18, item 3 on row 19). The menu draws them and
// the selection and return animations move them.
#pragma once

#include <array>

#include "display/cp437.h"

inline constexpr int kMenuItemLength = 22;
inline constexpr int kMenuItemColumn = 31;
inline constexpr int kMenuItemFirstRow = 17;

// Index 0 is item 1 (artist), 1 is item 2 (coder), 2 is item 3 (distro).
inline constexpr std::array MenuItems = {
    Cp437("  apply as an artist  "),
    Cp437("   apply as a coder   "),
    Cp437("  apply for a distro  "),
};

static_assert(MenuItems[0].size() == kMenuItemLength && MenuItems[1].size() == kMenuItemLength &&
              MenuItems[2].size() == kMenuItemLength);
