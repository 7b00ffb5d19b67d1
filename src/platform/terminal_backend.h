// The console on a real terminal: raw mode, the screen drawn with escape sequences, keys decoded
// into DOS form, and the terminal restored on every way out.
#pragma once

#include "display/console_backend.h"

// Takes over the terminal on standard input and output and returns the backend that drives it.
// When either is not a terminal, says so on standard error and ends the program with status 1.
ConsoleBackend& StartTerminal();
