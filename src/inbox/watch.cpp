// A stand-in until the watcher is built: it says so and ends with status 1.
#include "inbox/watch.h"

#include <cstdio>

int RunWatch(int, char**) {
  std::fputs("quindle-inbox: watch is not built yet\n", stderr);
  return 1;
}
