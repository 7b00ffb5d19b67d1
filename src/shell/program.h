// The program: start-up, the menu loop and the exit sequence, on the given console backend.
#pragma once

#include "display/console_backend.h"

[[noreturn]] void RunProgram(ConsoleBackend& backend);
