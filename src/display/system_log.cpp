// The system's log: the test hook, then each system's writer.
#include "display/system_log.h"

namespace {

void (*log_hook)(std::string_view line) = nullptr;

}  // namespace

void LogToSystem(std::string_view line) {
  if (log_hook != nullptr)
    log_hook(line);
  else
    WriteSystemLogLine(line);
}

void SetSystemLogHook(void (*hook)(std::string_view line)) { log_hook = hook; }
