// The terminal types taken for a terminal of code page 437: ANSI.SYS's descendants and
// SyncTERM, in capitals too as telnet clients send them; not xterm's, the Linux console's or
// others that merely begin alike.
#include <gtest/gtest.h>

#include <string_view>

#include "platform/cp437_terminal.h"

namespace {

TEST(Cp437Terminal, TheTerminalTypesOfCp437) {
  for (std::string_view term :
       {"ansi", "ANSI", "ansi-bbs", "ANSI-BBS", "ansi.sys", "pcansi", "pcansi-25", "pcansi25",
        "PCANSI33M", "syncterm", "SyncTERM", "syncterm-256"})
    EXPECT_TRUE(NamesCp437Terminal(term)) << term;
  for (std::string_view term : {"", "xterm", "xterm-256color", "linux", "ansi-m", "ansi80x25",
                                "ansis", "syncterm256", "vt100", "screen", "tmux-256color"})
    EXPECT_FALSE(NamesCp437Terminal(term)) << term;
}

}  // namespace
