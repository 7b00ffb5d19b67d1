// The command line: read once, before anything touches the terminal. Without arguments the
// program is the DOS program it always was.
#pragma once

#include <string_view>

struct Options {
  // Where applications are saved and never replace a file; empty for the current directory,
  // where a new application replaces one of the same name.
  std::string_view inbox;
  // Seconds without a key after which the session ends as a hang-up would; 0 for never.
  long idle_timeout_seconds = 0;
  // The key-code mode in place of the form: a line for each key pressed (not on Windows).
  bool keys = false;
  // The terminal speaks code page 437, whatever TERM says (not on Windows).
  bool cp437 = false;
};

// Exit statuses beyond the DOS program's own (0, a runtime error's number, 255).
inline constexpr int kExitCannotRun = 1;  // no terminal, or an inbox that cannot be used
inline constexpr int kExitUsage = 2;      // an unknown option, a stray argument, a bad value

// Parses argv. `--help` and `--version` print on standard output and end the program with 0; a
// mistake prints one line naming it and a hint to --help on standard error and ends it with 2.
Options ParseOptions(int argc, char** argv);

// The usage text that --help prints.
std::string_view UsageText();
