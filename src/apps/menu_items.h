// The three menu items' texts, each exactly 22 characters; menu_screen.h says where they stand.
// The menu draws them and the selection and return animations move them.
#pragma once

#include <array>

#include "apps/menu_screen.h"
#include "display/cp437.h"

// Index 0 is item 1 (artist), 1 is item 2 (coder), 2 is item 3 (distro).
inline constexpr std::array MenuItems = {
    Cp437("  apply as an artist  "),
    Cp437("   apply as a coder   "),
    Cp437("  apply for a distro  "),
};

static_assert(MenuItems[0].size() == kMenuItemLength && MenuItems[1].size() == kMenuItemLength &&
              MenuItems[2].size() == kMenuItemLength);
