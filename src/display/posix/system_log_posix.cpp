// The system's log through syslog(3): opened for the one line and closed again, so that nothing
// stays open for a program that logs once in its life, if at all. A static binary does this
// too: syslog(3) needs nothing but the socket /dev/log.
#include <syslog.h>

#include "display/system_log.h"

void WriteSystemLogLine(std::string_view line) {
  openlog("quindle-apply", LOG_PID, LOG_USER);
  syslog(LOG_ERR, "%.*s", static_cast<int>(line.size()), line.data());
  closelog();
}
