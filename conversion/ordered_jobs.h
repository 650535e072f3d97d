// Work done on several threads at once and released strictly in order: the
// engine of months converted in parallel, whose results a user sees in the
// order of a run that converts them one after another.
#pragma once

#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

inline constexpr std::size_t kNoItem = std::numeric_limits<std::size_t>::max();

struct OrderedJobs {
  std::size_t count = 0;  // items 0 to count - 1
  unsigned threads = 1;   // worker threads, at most count
  // How far the work may run ahead of the releases: item i starts only once
  // every item before i - ahead is released. Bounds what waits in memory.
  std::size_t ahead = 1;
  // waitFor[i], when not kNoItem, is an earlier item that must be released
  // before item i may start (for instance one that writes the same files).
  // Empty: none.
  std::vector<std::size_t> waitFor;
  // The work of item i, on a worker thread; must not throw.
  std::function<void(std::size_t item)> work;
  // Releases item i on the calling thread, in order of i, once its work is
  // done. Returns whether to go on: after false, or when it throws, nothing
  // more is started or released.
  std::function<bool(std::size_t item)> release;
  // The number of items whose work is done, on the calling thread, whenever
  // it grows. Optional.
  std::function<void(std::size_t done)> progress;
};

// Runs the jobs and returns once every item is released or release has
// returned false, or passes on the first exception of release; either way
// after the workers have finished the work in hand (items not started then
// are never started).
void RunOrderedJobs(const OrderedJobs& jobs);
