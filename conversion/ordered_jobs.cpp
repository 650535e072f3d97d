#include "conversion/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

void RunOrderedJobs(const OrderedJobs& jobs) {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t next = 0;      // the next item to start
  std::size_t released = 0;  // items 0 to released - 1 are released
  std::size_t doneCount = 0;
  std::vector<bool> done(jobs.count, false);
  bool stop = false;

  // Called with the mutex held.
  const auto mayStart = [&] {
    if (next >= jobs.count || next >= released + std::max<std::size_t>(jobs.ahead, 1)) return false;
    const std::size_t before = next < jobs.waitFor.size() ? jobs.waitFor[next] : kNoItem;
    return before == kNoItem || before < released;
  };
  const auto worker = [&] {
    std::unique_lock lock(mutex);
    for (;;) {
      changed.wait(lock, [&] { return stop || next >= jobs.count || mayStart(); });
      if (stop || next >= jobs.count) return;
      const std::size_t item = next++;
      lock.unlock();
      jobs.work(item);
      lock.lock();
      done[item] = true;
      ++doneCount;
      changed.notify_all();
    }
  };

  std::vector<std::thread> workers;
  const unsigned threads = static_cast<unsigned>(
      std::clamp<std::size_t>(jobs.threads, 1, std::max<std::size_t>(jobs.count, 1)));
  for (unsigned i = 0; i < threads; ++i) workers.emplace_back(worker);
  const auto finish = [&] {
    {
      const std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& thread : workers) thread.join();
  };

  try {
    std::size_t reported = 0;
    for (std::size_t item = 0; item < jobs.count; ++item) {
      for (;;) {
        std::size_t nowDone;
        bool ready;
        {
          std::unique_lock lock(mutex);
          changed.wait(lock, [&] { return done[item] || doneCount != reported; });
          nowDone = doneCount;
          ready = done[item];
        }
        if (nowDone != reported) {
          reported = nowDone;
          if (jobs.progress) jobs.progress(nowDone);
        }
        if (ready) break;
      }
      if (!jobs.release(item)) break;
      {
        const std::lock_guard lock(mutex);
        released = item + 1;
      }
      changed.notify_all();
    }
  } catch (...) {
    finish();
    throw;
  }
  finish();
}
