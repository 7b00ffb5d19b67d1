// quindle-inbox watch [--state FILE] DIR -- COMMAND [ARG...]: COMMAND run once for every
// application that arrives in DIR.
#pragma once

// argv[0] is "watch", the rest its arguments; returns the exit status.
int RunWatch(int argc, char** argv);
