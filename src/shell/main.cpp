// The program's entry point: the command line and the inbox checked before the terminal is
// touched, then the terminal console, then the application itself.
#include <cstdio>
#include <cstring>
#include <string>

#include "apps/application_file.h"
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
  // What programs that died in the middle of a save left in the inbox gets its name now.
  if (!options.inbox.empty()) TakeOverLeftApplications();
  ConsoleBackend& backend = StartTerminal(options.idle_timeout_seconds);
  RunProgram(backend);
}
