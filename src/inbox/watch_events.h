// What `watch` waits on, in one wait: names given to files in the directory (a file linked or
// renamed to its name, as an application arrives whole) and names taken away (a file removed or
// moved out), the inotify queue's overflow, the
// directory's own removal, a child's end, and SIGTERM or SIGINT. Linux's inotify and signalfd;
// elsewhere Open says it cannot.
#pragma once

#include <string>
#include <vector>

struct WatchEvent {
  enum Kind { kArrived, kRemoved, kOverflow, kDirectoryGone, kChildEnded, kTerminate };
  Kind kind;
  std::string name;  // for kArrived and kRemoved: the file's name in the directory
};

class WatchEvents {
 public:
  WatchEvents() = default;
  WatchEvents(const WatchEvents&) = delete;
  WatchEvents& operator=(const WatchEvents&) = delete;
  ~WatchEvents();

  // Starts watching the directory and takes SIGTERM, SIGINT and SIGCHLD as events (blocked as
  // signals: a child started after it gets them unblocked).
  bool Open(const std::string& directory, std::string& error);
  // Waits up to `timeout_ms` (-1: as long as it takes) and appends what happened.
  bool Wait(int timeout_ms, std::vector<WatchEvent>& events, std::string& error);

 private:
  int inotify_fd_ = -1;
  int signal_fd_ = -1;
};

// The names in the directory, in no order; false with the reason when it cannot be read.
bool ListDirectory(const std::string& directory, std::vector<std::string>& names,
                   std::string& error);

// The clock the retries are timed by, in milliseconds.
long long MonotonicMs();
