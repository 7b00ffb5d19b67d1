// The program's entry point: the command line and the inbox checked before the terminal is
// touched, then the terminal console, then the application itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "display/text_file.h"
#include "platform/terminal_backend.h"
#include "shell/options.h"
#include "shell/program.h"

int main(int argc, char** argv) {
  const Options options = ParseOptions(argc, argv);
  int error = 0;
  if (!options.inbox.empty() && !UseInbox(options.inbox, error)) {
    std::fprintf(stderr, "quindle-apply: cannot save into the inbox %s: %s\n",
                 std::string(options.inbox).c_str(), std::strerror(error));
    return kExitCannotRun;
  }
  ConsoleBackend& backend = StartTerminal(options.idle_timeout_seconds);
  RunProgram(backend);
}
