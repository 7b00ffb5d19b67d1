// The program's entry point: the command line and the inbox checked before the terminal is
// touched, then the terminal console, then the application itself.
#include <cstdio>
#include <string>

#include "apps/application_file.h"
#include "display/error_text.h"
#include "display/text_file.h"
#include "platform/terminal_backend.h"
#include "shell/options.h"
#include "shell/program.h"
#ifdef _WIN32
#include "platform/windows/command_line.h"
#include "platform/windows/console_modes.h"
#endif

int main(int argc, char** argv) {
#ifdef _WIN32
  argv = Utf8Arguments(argc, argv);
  // Opened by a double-click, the window would close with --help or a message unread.
  WaitAtExitBeforeTheConsoleIsTaken();
#endif
  const Options options = ParseOptions(argc, argv);
  int error = 0;
  if (!options.inbox.empty() && !UseInbox(options.inbox, error)) {
    const std::string message = "quindle-apply: cannot save into the inbox " +
                                std::string(options.inbox) + ": " + ErrorText(error) + "\n";
#ifdef _WIN32
    WriteStandardError(message);  // the name as typed, on a console of any code page
#else
    std::fputs(message.c_str(), stderr);
#endif
    return kExitCannotRun;
  }
  // What programs that died in the middle of a save left in the inbox gets its name now.
  if (!options.inbox.empty()) TakeOverLeftApplications();
  ConsoleBackend& backend = StartTerminal(options.idle_timeout_seconds, !options.inbox.empty());
  RunProgram(backend);
}
