// The applications `watch` still has to announce, in the order they arrived, and when each may be
// tried again after its command failed: 10 s, then twice as long each time, up to 10 minutes
// (those for the default first wait; any first wait doubles up to 60 times itself). Pure: the
// clock comes in as milliseconds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class WatchQueue {
 public:
  static constexpr std::int64_t kDefaultFirstRetryMs = 10'000;
  static constexpr int kLongestRetryFactor = 60;

  explicit WatchQueue(std::int64_t first_retry_ms = kDefaultFirstRetryMs)
      : first_retry_ms_(first_retry_ms) {}

  // A name that arrived; one already waiting keeps its place.
  void Add(const std::string& name);
  // A name that left the directory before its turn.
  void Remove(const std::string& name);
  bool Contains(const std::string& name) const;
  bool Empty() const { return waiting_.empty(); }

  // The first name in arrival order whose time has come, or nullptr.
  const std::string* Next(std::int64_t now_ms) const;
  // The earliest time a waiting name may be tried, or -1 when none waits.
  std::int64_t NextDue() const;

  // The name's command ended with 0: it leaves the queue.
  void Done(const std::string& name) { Remove(name); }
  // The name's command failed: it keeps its place and waits; returns how long, in milliseconds.
  std::int64_t Failed(const std::string& name, std::int64_t now_ms);

 private:
  struct Waiting {
    std::string name;
    int failures = 0;
    std::int64_t due_ms = 0;
  };
  std::int64_t first_retry_ms_;
  std::vector<Waiting> waiting_;  // in arrival order
};
