// Work on several threads, released strictly in order: the order holds,
// an item waits for the one it names, and a release that fails or says stop
// ends the run with nothing started beyond what may run ahead.
#include "conversion/ordered_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// A release that throws ends the run with its exception, before the item
// is counted as released; one that returns false ends it after the item.
TEST(OrderedJobs, ReleasesInOrderAndStopsAtTheFirstFailureOrStop) {
  for (const bool throws : {true, false}) {
    for (const unsigned threads : {1u, 2u, 4u}) {
      SCOPED_TRACE(std::string(throws ? "throws" : "says stop") + ", threads " +
                   std::to_string(threads));
      std::vector<std::size_t> released;
      std::atomic<int> started = 0;
      OrderedJobs jobs;
      jobs.count = 40;
      jobs.threads = threads;
      jobs.ahead = 3;
      jobs.work = [&](std::size_t) { ++started; };
      jobs.release = [&](std::size_t item) {
        if (item == 20 && throws) throw std::runtime_error("ends here");
        released.push_back(item);
        return item != 20;
      };
      if (throws) {
        EXPECT_THROW(RunOrderedJobs(jobs), std::runtime_error);
      } else {
        RunOrderedJobs(jobs);
      }
      std::vector<std::size_t> expected(throws ? 20 : 21);
      for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
      EXPECT_EQ(released, expected);
      // Never more than `ahead` past the last release.
      EXPECT_LE(started.load(), 20 + 3);
    }
  }
}

TEST(OrderedJobs, AnItemWaitsForTheReleaseOfTheOneItNames) {
  std::mutex mutex;
  std::set<std::size_t> releasedSoFar;
  std::vector<std::string> violations;
  OrderedJobs jobs;
  jobs.count = 30;
  jobs.threads = 4;
  jobs.ahead = 30;
  jobs.waitFor.assign(jobs.count, kNoItem);
  for (std::size_t i = 10; i < jobs.count; ++i) jobs.waitFor[i] = i - 10;
  jobs.work = [&](std::size_t item) {
    const std::lock_guard lock(mutex);
    if (jobs.waitFor[item] != kNoItem && !releasedSoFar.count(jobs.waitFor[item])) {
      violations.push_back(std::to_string(item));
    }
  };
  jobs.release = [&](std::size_t item) {
    const std::lock_guard lock(mutex);
    releasedSoFar.insert(item);
    return true;
  };
  std::vector<std::size_t> progress;
  jobs.progress = [&](std::size_t done) { progress.push_back(done); };
  RunOrderedJobs(jobs);
  EXPECT_EQ(violations, std::vector<std::string>{});
  EXPECT_EQ(releasedSoFar.size(), jobs.count);
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), jobs.count);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

}  // namespace
