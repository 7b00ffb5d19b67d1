// No system log on Windows: its event log shows a program's lines only once an installer has
// registered the program as a source, which a copied .exe never is; the report on the console
// is all there is.
#include "display/system_log.h"

void WriteSystemLogLine(std::string_view /*line*/) {}
