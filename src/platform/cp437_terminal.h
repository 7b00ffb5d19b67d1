// Terminals that speak code page 437, as the scene's own terminal programs do behind a telnet
// door (SyncTERM, NetRunner, mTelnet, and DOS's ANSI.SYS before them): each byte is one CP437
// character both ways, colours are ANSI.SYS's 16 (bright foregrounds as bold), and the cursor
// moves are ANSI.SYS's few. They know none of xterm's queries and modes: such a terminal shows
// the text of a query it does not know, and a UTF-8 character as two or three CP437 ones.
#pragma once

#include <string_view>

// Whether TERM names such a terminal: ansi, ansi-bbs, ansi.sys, pcansi (and its -25, 25, -33,
// ... forms), syncterm; in any case, as telnet clients send the terminal type in capitals.
bool NamesCp437Terminal(std::string_view term);
