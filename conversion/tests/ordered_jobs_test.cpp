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

TEST(OrderedJobs, ReleasesInOrderAndStopsAtTheFirstFailure) {
  for (const unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<std::size_t> released;
    std::atomic<int> started = 0;
    OrderedJobs jobs;
    jobs.count = 40;
    jobs.threads = threads;
    jobs.ahead = 3;
    jobs.work = [&](std::size_t) { ++started; };
    jobs.release = [&](std::size_t item) {
      if (item == 20) throw std::runtime_error("ends here");
      released.push_back(item);
      return true;
    };
    EXPECT_THROW(RunOrderedJobs(jobs), std::runtime_error);
    std::vector<std::size_t> expected(20);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(released, expected);
    // Never more than `ahead` past the last release.
    EXPECT_LE(started.load(), 20 + 3);
  }
}

TEST(OrderedJobs, AReleaseThatSaysStopEndsTheRunThere) {
  for (const unsigned threads : {1u, 2u, 4u}) {
    SCOPED_TRACE(threads);
    std::vector<std::size_t> released;
    std::atomic<int> started = 0;
    OrderedJobs jobs;
    jobs.count = 40;
    jobs.threads = threads;
    jobs.ahead = 3;
    jobs.work = [&](std::size_t) { ++started; };
    jobs.release = [&](std::size_t item) {
      released.push_back(item);
      return item != 20;
    };
    RunOrderedJobs(jobs);
    std::vector<std::size_t> expected(21);
    for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = i;
    EXPECT_EQ(released, expected);
    EXPECT_LE(started.load(), 20 + 3);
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
