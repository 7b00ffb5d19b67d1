// The system's log, for what the operator must learn of though nobody is at the terminal: on
// Linux and other POSIX systems syslog(3) (/dev/log, which journald or rsyslog reads), under the
// identifier quindle-apply; on Windows nothing is logged.
#pragma once

#include <string_view>

// One line, logged as an error.
void LogToSystem(std::string_view line);

// For tests: lines go to `hook` instead of the system's log (nullptr: to the log again).
void SetSystemLogHook(void (*hook)(std::string_view line));

// Each system's own writer (posix/, windows/), beneath LogToSystem.
void WriteSystemLogLine(std::string_view line);
