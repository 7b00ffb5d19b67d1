// The watcher's queue: arrival order, a name never waiting twice, and the retries of a failed
// command: doubling from the first wait up to sixty times it, the others going first meanwhile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inbox/watch_queue.h"

namespace {

std::string NextName(const WatchQueue& queue, long long now) {
  const std::string* next = queue.Next(now);
  return next == nullptr ? "(none)" : *next;
}

TEST(WatchQueue, NamesComeInArrivalOrderAndOnceEach) {
  WatchQueue queue;
  queue.Add("b.app");
  queue.Add("a.app");
  queue.Add("b.app");
  EXPECT_EQ(NextName(queue, 0), "b.app");
  queue.Done("b.app");
  EXPECT_EQ(NextName(queue, 0), "a.app");
  queue.Remove("a.app");
  EXPECT_TRUE(queue.Empty());
  EXPECT_EQ(queue.NextDue(), -1);
}

TEST(WatchQueue, AFailedNameWaitsTwiceAsLongEachTimeUpToTenMinutes) {
  WatchQueue queue;
  queue.Add("x.app");
  std::vector<long long> delays;
  long long now = 0;
  for (int attempt = 0; attempt < 9; ++attempt) {
    ASSERT_EQ(NextName(queue, now), "x.app") << attempt;
    const long long delay = queue.Failed("x.app", now);
    delays.push_back(delay / 1000);
    EXPECT_EQ(NextName(queue, now + delay - 1), "(none)");
    EXPECT_EQ(queue.NextDue(), now + delay);
    now += delay;
  }
  EXPECT_EQ(delays, (std::vector<long long>{10, 20, 40, 80, 160, 320, 600, 600, 600}));
}

TEST(WatchQueue, TheFirstWaitIsTheTestsToChooseAndTheLongestSixtyTimesIt) {
  WatchQueue queue(200);
  queue.Add("x.app");
  std::vector<long long> delays;
  for (int attempt = 0; attempt < 8; ++attempt) delays.push_back(queue.Failed("x.app", 0));
  EXPECT_EQ(delays, (std::vector<long long>{200, 400, 800, 1600, 3200, 6400, 12000, 12000}));
}

TEST(WatchQueue, TheOthersGoWhileAFailedOneWaits) {
  WatchQueue queue;
  queue.Add("first.app");
  queue.Add("second.app");
  queue.Add("third.app");
  queue.Failed("first.app", 0);
  EXPECT_EQ(NextName(queue, 1), "second.app");
  queue.Done("second.app");
  EXPECT_EQ(NextName(queue, 1), "third.app");
  queue.Done("third.app");
  EXPECT_EQ(NextName(queue, 9'999), "(none)");
  // Its turn again, it keeps its place before one that arrived later.
  queue.Add("fourth.app");
  EXPECT_EQ(NextName(queue, 10'000), "first.app");
}

}  // namespace
