// The watcher's waiting on Linux: inotify for the directory, a signalfd for the signals, one poll
// over both.
#include "inbox/watch_events.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#ifdef __linux__
#include <sys/inotify.h>
#include <sys/signalfd.h>
#endif

namespace {

// Waits for changes in one directory and for signals together, and hands both on as a single list
// of WatchEvents. Open must succeed before Wait is called: it sets up the two descriptors that
// Wait polls and then empties. Outside Linux both calls fail, while the directory listing and the
// clock work without them.
std::string SystemError(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

WatchEvents::~WatchEvents() {
  if (inotify_fd_ >= 0) close(inotify_fd_);
  if (signal_fd_ >= 0) close(signal_fd_);
}

#ifdef __linux__

bool WatchEvents::Open(const std::string& directory, std::string& error) {
  // Non-blocking because Wait reads until nothing is left; a blocking descriptor would hang on the
  // read after the last event.
  inotify_fd_ = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (inotify_fd_ < 0) {
    error = SystemError("inotify");
    return false;
  }
  // A file saved whole is given its name by link(2) (IN_CREATE) or rename(2) (IN_MOVED_TO); one
  // written under its name (cp, a redirection) is whole when it is closed (IN_CLOSE_WRITE).
  if (inotify_add_watch(inotify_fd_, directory.c_str(),
                        IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE | IN_MOVED_FROM |
                            IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR) < 0) {
    error = SystemError(directory);
    return false;
  }
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGCHLD);
  // The signals have to be blocked to stay pending for the signalfd; otherwise SIGTERM or SIGINT
  // would end the program at once.
  if (sigprocmask(SIG_BLOCK, &signals, nullptr) != 0 ||
      (signal_fd_ = signalfd(-1, &signals, SFD_CLOEXEC | SFD_NONBLOCK)) < 0) {
    error = SystemError("signalfd");
    return false;
  }
  return true;
}

bool WatchEvents::Wait(int timeout_ms, std::vector<WatchEvent>& events, std::string& error) {
  pollfd fds[] = {{inotify_fd_, POLLIN, 0}, {signal_fd_, POLLIN, 0}};
  // A timeout is no failure: the reads below then usually find nothing and the call returns true
  // with no event added. An interrupted poll returns the same way, so a caller may get true before
  // its time is up.
  if (poll(fds, 2, timeout_ms) < 0) {
    if (errno == EINTR) return true;
    error = SystemError("poll");
    return false;
  }
  alignas(inotify_event) char buffer[16384];
  ssize_t got;
  while ((got = read(inotify_fd_, buffer, sizeof buffer)) > 0) {
    for (char* at = buffer; at < buffer + got;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->mask & IN_Q_OVERFLOW) {
        // The kernel's queue was full and events were dropped, so there is no name to give.
        events.push_back({WatchEvent::kOverflow, {}});
      } else if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
        // IN_IGNORED reports that the watch itself is gone, and it follows IN_DELETE_SELF, so one
        // deletion can add this event twice.
        events.push_back({WatchEvent::kDirectoryGone, {}});
      } else if (event->len > 0 && !(event->mask & IN_ISDIR)) {
        // A file copied in arrives twice: at its creation, when it may still be empty, and again
        // when it is closed.
        const bool arrived = event->mask & (IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE);
        events.push_back({arrived ? WatchEvent::kArrived : WatchEvent::kRemoved, event->name});
      }
      // `len` counts the name with its padding, so this step lands on the next record; a read
      // returns whole records only.
      at += sizeof(inotify_event) + event->len;
    }
  }
  signalfd_siginfo signal_info;
  // Pending signals of one kind merge, so a single kChildEnded may stand for several ended
  // children.
  while (read(signal_fd_, &signal_info, sizeof signal_info) == sizeof signal_info) {
    events.push_back(
        {signal_info.ssi_signo == SIGCHLD ? WatchEvent::kChildEnded : WatchEvent::kTerminate, {}});
  }
  return true;
}

#else

bool WatchEvents::Open(const std::string&, std::string& error) {
  error = "watching a directory needs Linux's inotify, which this system does not have";
  return false;
}

bool WatchEvents::Wait(int, std::vector<WatchEvent>&, std::string&) { return false; }

#endif

bool ListDirectory(const std::string& directory, std::vector<std::string>& names,
                   std::string& error) {
  DIR* folder = opendir(directory.c_str());
  if (folder == nullptr) {
    error = SystemError(directory);
    return false;
  }
  // readdir returns null both at the end and on an error, and only errno tells them apart. After
  // an error `names` keeps the entries read so far; "." and ".." are among the names.
  errno = 0;
  while (const dirent* entry = readdir(folder)) names.emplace_back(entry->d_name);
  const bool read_whole = errno == 0;
  if (!read_whole) error = SystemError(directory);
  closedir(folder);
  return read_whole;
}

// Counts on when the system's clock is set, so differences between two calls measure elapsed time;
// the value is no time of day.
long long MonotonicMs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}
