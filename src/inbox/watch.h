// `quindle-inbox watch [--state FILE] [--retry-delay SECONDS] DIR -- COMMAND [ARG...]`: runs
// COMMAND once for every application that arrives in DIR, one at a time in arrival order, with
// the file's path as its last argument and QUINDLE_KIND and QUINDLE_PARTIAL in its environment.
#pragma once

// argv[0] is the word `watch`. Returns the exit status: 0 after SIGTERM or SIGINT, 1 when the
// directory, the state file or inotify cannot be used, 2 for a usage mistake.
int RunWatch(int argc, char** argv);
