// What the Windows console backend decides from what it finds as it starts: why the program
// cannot run where it was started, and whether the window waits for a key before it closes.
// Pure, so tested on every system; the backend gathers the facts with the console API.
#pragma once

#include <string_view>

// Standard input and output as the program finds them.
struct ConsoleStart {
  bool input_console = false;  // standard input is a console
  bool input_pipe = false;     // ... or a pipe, as under mintty and Git Bash
  bool output_console = false;
  bool output_pipe = false;  // a pipe, as into `more`
  // The console takes escape sequences (virtual terminal processing): not the legacy console.
  bool escape_sequences = true;
  // The tests' harness says that its output pipe leads to a terminal that shows escape
  // sequences itself (kPipeToTerminalVariable set to 1): the program runs there too.
  bool pipe_to_terminal = false;
};

// The tests under wine run the program with its output into a pipe to their terminal, since
// wine's console mangles escape sequences; no user sets this.
inline constexpr const char* kPipeToTerminalVariable = "QUINDLE_TEST_PIPE_TO_TERMINAL";

// The line (ending in '\n') that says why the program cannot run in `start` and what to use
// instead; empty when it can run. Output into a pipe (`quindle-apply | more`) would draw nothing
// anyone sees: it is refused as output into a file is.
std::string_view ConsoleRefusal(const ConsoleStart& start);

// The console was made for the program alone, as on a double-click in Explorer: no other
// process shares it, and a Windows program started this one. A prompt's console is shared with
// the shell; under wine from a Unix shell no Windows program is the parent, and the terminal
// stays open anyway.
bool ConsoleIsOwnWindow(int processes_on_console, bool started_by_windows_program);

// Whether to write kCloseWindowPrompt and wait for a key once the program has ended, so that
// the window does not close with the last screen unread: only in a window of its own, after
// the exit picture (status 0) or a runtime error's report. After Ctrl-C, the idle timeout or the
// window's close the user has asked for the end, or is gone. (Before the console is taken every
// end is a text to read, and waits there.)
bool WaitsBeforeClosing(bool own_window, int exit_status, bool report);

inline constexpr std::string_view kCloseWindowPrompt = "press any key to close this window";
