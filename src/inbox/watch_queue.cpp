// The applications waiting to be announced, and their retries.
#include "inbox/watch_queue.h"

#include <algorithm>

// Holds one entry a name, in arrival order: a failure moves an entry's due time, not its place. A
// new entry is due at 0, so at once, and adding a waiting name again keeps its failure count.
void WatchQueue::Add(const std::string& name) {
  if (!Contains(name)) waiting_.push_back({name});
}

void WatchQueue::Remove(const std::string& name) {
  std::erase_if(waiting_, [&](const Waiting& waiting) { return waiting.name == name; });
}

bool WatchQueue::Contains(const std::string& name) const {
  return std::any_of(waiting_.begin(), waiting_.end(),
                     [&](const Waiting& waiting) { return waiting.name == name; });
}

// The pointer is into `waiting_`: copy the name before adding or removing.
const std::string* WatchQueue::Next(std::int64_t now_ms) const {
  for (const Waiting& waiting : waiting_) {
    if (waiting.due_ms <= now_ms) return &waiting.name;
  }
  return nullptr;
}

std::int64_t WatchQueue::NextDue() const {
  std::int64_t due = -1;
  for (const Waiting& waiting : waiting_) {
    if (due < 0 || waiting.due_ms < due) due = waiting.due_ms;
  }
  return due;
}

std::int64_t WatchQueue::Failed(const std::string& name, std::int64_t now_ms) {
  for (Waiting& waiting : waiting_) {
    if (waiting.name != name) continue;
    const std::int64_t longest = first_retry_ms_ * kLongestRetryFactor;
    std::int64_t delay = first_retry_ms_;
    // From 10 s the waits run 20, 40, 80, 160, 320, then 640 cut to 600; stopping at `longest`
    // keeps many failures from overflowing.
    for (int i = 0; i < waiting.failures && delay < longest; ++i) delay *= 2;
    delay = std::min(delay, longest);
    ++waiting.failures;
    waiting.due_ms = now_ms + delay;
    return delay;
  }
  return 0;
}
