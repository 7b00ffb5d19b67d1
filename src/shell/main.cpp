// The program's entry point: the terminal console, then the application itself.
#include "platform/terminal_backend.h"
#include "shell/program.h"

int main() {
  ConsoleBackend& backend = StartTerminal();
  RunProgram(backend);
  return 0;
}
