// The watch loop: what arrived while the watcher was not running first, then each new name as
// inotify tells it; one command at a time; a failed one tried again later without holding up the
// others; the state file written after each command that ended with 0; SIGTERM waited out for the
// command running, 30 s at most.
#include "inbox/watch.h"

#include <sys/wait.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "inbox/application_reader.h"
#include "inbox/child_process.h"
#include "inbox/command_line.h"
#include "inbox/state_file.h"
#include "inbox/watch_events.h"
#include "inbox/watch_queue.h"

namespace {

constexpr long long kStopWaitMs = 30'000;  // how long SIGTERM waits for the command running

struct WatchOptions {
  std::string state;
  long long first_retry_ms = WatchQueue::kDefaultFirstRetryMs;
  std::string directory;
  std::vector<std::string> command;
};

void Log(const std::string& line) {
  std::fprintf(stderr, "quindle-inbox watch: %s\n", line.c_str());
}

// Seconds as a number with a fraction, at least a millisecond.
bool ParseSeconds(std::string_view text, long long& ms) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(seconds) ||
      seconds < 0.001 || seconds > 86400) {
    return false;
  }
  ms = std::llround(seconds * 1000);
  return true;
}

// Parses the arguments after `watch`; a mistake ends the program with 2.
void ParseWatchOptions(int argc, char** argv, WatchOptions& options) {
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--") break;
    if (argument == "--help" || argument == "-h") PrintUsage();
    if (argument == "--state" || argument == "--retry-delay") {
      if (i + 1 >= argc) UsageMistake("a value is missing after", argument);
      const std::string_view value = argv[++i];
      if (argument == "--state") {
        if (value.empty()) UsageMistake("--state needs a file name", "");
        options.state = value;
      } else if (!ParseSeconds(value, options.first_retry_ms)) {
        UsageMistake("--retry-delay takes seconds, not", value);
      }
    } else if (argument.starts_with("-") && argument != "-") {
      UsageMistake("watch: unknown option", argument);
    } else if (options.directory.empty()) {
      options.directory = argument;
    } else {
      UsageMistake("one directory only; the command follows '--', not", argument);
    }
  }
  if (options.directory.empty()) UsageMistake("watch needs a directory", "");
  if (i + 1 >= argc) UsageMistake("watch needs '--' and a command after it", "");
  options.command.assign(argv + i + 1, argv + argc);
}

// The names the watcher announces: the applications', but for one holding a line end, which the
// state file's lines cannot keep (the program never gives such a name).
bool IsWatchedName(const std::string& name) {
  return IsApplicationName(name) && name.find('\n') == std::string::npos;
}

std::string Seconds(long long ms) {
  char text[32];
  if (ms % 1000 == 0) {
    std::snprintf(text, sizeof text, "%lld s", ms / 1000);
  } else {
    std::snprintf(text, sizeof text, "%.3g s", static_cast<double>(ms) / 1000);
  }
  return text;
}

class Watcher {
 public:
  explicit Watcher(WatchOptions options)
      : options_(std::move(options)), queue_(options_.first_retry_ms) {}

  int Run();

 private:
  std::string PathOf(const std::string& name) const { return options_.directory + '/' + name; }
  bool Start(std::string& error);
  bool CatchUp(bool compact, std::string& error);
  void Arrived(const std::string& name);
  void StartNext();
  void Ended(int status);
  void Failed(const std::string& why);
  void Handle(const WatchEvent& event);
  void BeginStop();
  void KillRunning();
  int WaitTimeout() const;

  WatchOptions options_;
  WatchQueue queue_;
  StateFile state_;
  WatchEvents events_;
  ChildProcess child_;
  std::string running_;           // the name whose command runs
  std::string running_identity_;  // and the identity of its file then
  std::string fatal_;             // why the watch must end with 1
  bool stopping_ = false;         // no command starts again; the watch ends when none runs
  long long stop_deadline_ = 0;   // and kills the one running then
};

// What is in the directory and not announced, oldest first; with `compact`, the state file keeps
// only names still there.
bool Watcher::CatchUp(bool compact, std::string& error) {
  std::vector<std::string> names;
  if (!ListDirectory(options_.directory, names, error)) return false;
  struct Found {
    std::string name;
    FileStamp stamp;
  };
  std::vector<Found> found;
  for (const std::string& name : names) {
    if (!IsWatchedName(name)) continue;
    FileStamp stamp = StampOf(PathOf(name));
    if (!stamp.identity.empty()) found.push_back({name, std::move(stamp)});
  }
  if (compact) {
    std::map<std::string, std::string> present;  // name -> identity
    for (const Found& file : found) present[file.name] = file.stamp.identity;
    const auto still_there = [&](const std::string& name, const std::string& identity) {
      const auto entry = present.find(name);
      return entry != present.end() && entry->second == identity;
    };
    if (!state_.Keep(still_there, error)) return false;
  }
  std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
    return a.stamp.modified_ns != b.stamp.modified_ns ? a.stamp.modified_ns < b.stamp.modified_ns
                                                      : a.name < b.name;
  });
  for (const Found& file : found) {
    if (!state_.Announced(file.name, file.stamp.identity) && file.name != running_) {
      queue_.Add(file.name);
    }
  }
  return true;
}

void Watcher::Arrived(const std::string& name) {
  if (!IsWatchedName(name) || name == running_ || queue_.Contains(name)) return;
  const FileStamp stamp = StampOf(PathOf(name));
  if (!stamp.identity.empty() && !state_.Announced(name, stamp.identity)) queue_.Add(name);
}

void Watcher::StartNext() {
  const std::string* next = queue_.Next(MonotonicMs());
  if (next == nullptr) return;
  const std::string name = *next;
  const std::string path = PathOf(name);
  if (StampOf(path).identity.empty()) {  // gone before its turn
    queue_.Remove(name);
    return;
  }
  InboxApplication application;
  std::string error;
  if (!ReadInboxApplication(path, application, error)) {
    Log(VisibleName(name) + ": " + error + "; not announced until it is written again");
    queue_.Remove(name);
    return;
  }
  // Taken after the reading: a file still being written when it was read is newer than this.
  const FileStamp stamp = StampOf(path);
  std::vector<std::string> command = options_.command;
  command.push_back(path);
  const std::vector<std::string> variables = {
      "QUINDLE_KIND=" + std::string(KindName(application.kind)),
      std::string("QUINDLE_PARTIAL=") + (application.partial ? "1" : "0")};
  running_ = name;
  running_identity_ = stamp.identity;
  if (!StartChild(command, variables, -1, child_, error)) Failed("cannot be started: " + error);
}

void Watcher::Failed(const std::string& why) {
  const long long delay = queue_.Failed(running_, MonotonicMs());
  Log(VisibleName(running_) + ": " + VisibleName(options_.command[0]) + ' ' + why +
      (stopping_ ? "; to be run again at the next start" : "; trying again in " + Seconds(delay)));
  running_.clear();
}

void Watcher::Ended(int status) {
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    std::string error;
    if (!state_.Record(running_, running_identity_, error)) fatal_ = error;
    queue_.Done(running_);
    // A new file given the name while the command ran (the old one collected) waits its turn.
    const FileStamp now = StampOf(PathOf(running_));
    if (!now.identity.empty() && now.identity != running_identity_) queue_.Add(running_);
    running_.clear();
  } else {
    Failed("ended with " + DescribeStatus(status));
  }
}

// The state file's path, the directory watched and then read, so that nothing arriving in
// between is missed.
bool Watcher::Start(std::string& error) {
  if (options_.state.empty()) options_.state = DefaultStatePath(options_.directory, error);
  return !options_.state.empty() && events_.Open(options_.directory, error) &&
         state_.Open(options_.state, error) && CatchUp(true, error);
}

void Watcher::Handle(const WatchEvent& event) {
  std::string error;
  switch (event.kind) {
    case WatchEvent::kArrived:
      Arrived(event.name);
      break;
    case WatchEvent::kRemoved:
      if (event.name != running_) queue_.Remove(event.name);
      if (!state_.Forget(event.name, error)) fatal_ = error;
      break;
    case WatchEvent::kOverflow:
      if (!CatchUp(false, error)) fatal_ = error;
      break;
    case WatchEvent::kDirectoryGone:
      fatal_ = options_.directory + ": the directory was removed or moved";
      break;
    case WatchEvent::kChildEnded:
      break;
    case WatchEvent::kTerminate:
      BeginStop();
      break;
  }
}

void Watcher::BeginStop() {
  if (stopping_) return;
  stopping_ = true;
  stop_deadline_ = MonotonicMs() + kStopWaitMs;
}

void Watcher::KillRunning() {
  Log(VisibleName(running_) + ": " + VisibleName(options_.command[0]) + " still running after " +
      Seconds(kStopWaitMs) + ": killed, to be run again at the next start");
  KillChild(child_);
}

// Until the stop's deadline, the next retry's turn, or without end while a command runs.
int Watcher::WaitTimeout() const {
  const long long due = stopping_ ? stop_deadline_ : (running_.empty() ? queue_.NextDue() : -1);
  return due < 0 ? -1 : static_cast<int>(std::max(0LL, due - MonotonicMs()));
}

int Watcher::Run() {
  std::string error;
  if (!Start(error)) {
    Log(error);
    return 1;
  }
  std::vector<WatchEvent> events;
  for (;;) {
    if (!fatal_.empty()) BeginStop();
    if (stopping_ && running_.empty()) break;
    if (stopping_ && MonotonicMs() >= stop_deadline_) {
      KillRunning();
      break;
    }
    if (!stopping_ && running_.empty()) {
      StartNext();
      if (running_.empty() && queue_.Next(MonotonicMs()) != nullptr) continue;
    }
    events.clear();
    if (!events_.Wait(WaitTimeout(), events, error)) {
      fatal_ = error;
      continue;
    }
    for (const WatchEvent& event : events) Handle(event);
    int status;
    if (!running_.empty() && child_.pid >= 0 && ChildEnded(child_, false, status)) Ended(status);
  }
  if (!fatal_.empty()) {
    Log(fatal_);
    return 1;
  }
  return 0;
}

}  // namespace

int RunWatch(int argc, char** argv) {
  WatchOptions options;
  ParseWatchOptions(argc, argv, options);
  return Watcher(std::move(options)).Run();
}
