// The messages name the cause the user can act on: a pipe is mostly mintty's (Git Bash, MSYS2,
// Cygwin), which has no console to give and needs winpty between; a console without escape
// sequences is Windows before 10, or the legacy console option.
#include "platform/windows_console_start.h"

namespace {

constexpr std::string_view kInputPipe =
    "quindle-apply: standard input is a pipe, not a console (as in mintty or Git Bash): start it "
    "there as winpty quindle-apply, or in Windows Terminal or a console window\n";
constexpr std::string_view kInputNotConsole =
    "quindle-apply: standard input is not a console: start it in Windows Terminal or a console "
    "window, with its input not redirected\n";
constexpr std::string_view kOutputNotConsole =
    "quindle-apply: standard output is not a console: start it in Windows Terminal or a console "
    "window, with its output not redirected\n";
constexpr std::string_view kLegacyConsole =
    "quindle-apply: this console does not take escape sequences (the legacy console, or Windows "
    "before 10): use Windows Terminal or the console of Windows 10 1809 or later\n";

}  // namespace

std::string_view ConsoleRefusal(const ConsoleStart& start) {
  if (!start.input_console) return start.input_pipe ? kInputPipe : kInputNotConsole;
  if (!start.output_console && !(start.output_pipe && start.pipe_to_terminal))
    return kOutputNotConsole;
  if (start.output_console && !start.escape_sequences) return kLegacyConsole;
  return {};
}

bool ConsoleIsOwnWindow(int processes_on_console, bool started_by_windows_program) {
  return processes_on_console == 1 && started_by_windows_program;
}

bool WaitsBeforeClosing(bool own_window, int exit_status, bool report) {
  return own_window && (exit_status == 0 || report);
}
