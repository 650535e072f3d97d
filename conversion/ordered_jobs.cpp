#include "conversion/ordered_jobs.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// One run of the jobs: the workers and the state they share with the
// releasing thread.
class OrderedRun {
 public:
  explicit OrderedRun(const OrderedJobs& jobs) : jobs_(jobs), done_(jobs.count, false) {}

  void Run() {
    const unsigned threads = static_cast<unsigned>(
        std::clamp<std::size_t>(jobs_.threads, 1, std::max<std::size_t>(jobs_.count, 1)));
    for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
    try {
      ReleaseInOrder();
    } catch (...) {
      Finish();
      throw;
    }
    Finish();
  }

 private:
  // Called with the mutex held.
  bool MayStart() const {
    if (next_ >= jobs_.count || next_ >= released_ + std::max<std::size_t>(jobs_.ahead, 1)) {
      return false;
    }
    const std::size_t before = next_ < jobs_.waitFor.size() ? jobs_.waitFor[next_] : kNoItem;
    return before == kNoItem || before < released_;
  }

  // A worker: starts the next item whenever it may, until none is left or
  // the run stops.
  void Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [&] { return stop_ || next_ >= jobs_.count || MayStart(); });
      if (stop_ || next_ >= jobs_.count) return;
      const std::size_t item = next_++;
      lock.unlock();
      jobs_.work(item);
      lock.lock();
      done_[item] = true;
      ++doneCount_;
      changed_.notify_all();
    }
  }

  // Releases each item once its work is done, reporting progress meanwhile,
  // until every item is released or a release says stop.
  void ReleaseInOrder() {
    std::size_t reported = 0;
    for (std::size_t item = 0; item < jobs_.count; ++item) {
      for (;;) {
        std::size_t nowDone;
        bool ready;
        {
          std::unique_lock lock(mutex_);
          changed_.wait(lock, [&] { return done_[item] || doneCount_ != reported; });
          nowDone = doneCount_;
          ready = done_[item];
        }
        if (nowDone != reported) {
          reported = nowDone;
          if (jobs_.progress) jobs_.progress(nowDone);
        }
        if (ready) break;
      }
      if (!jobs_.release(item)) return;
      {
        const std::lock_guard lock(mutex_);
        released_ = item + 1;
      }
      changed_.notify_all();
    }
  }

  // Lets the workers finish the work in hand and start nothing more.
  void Finish() {
    {
      const std::lock_guard lock(mutex_);
      stop_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : workers_) thread.join();
  }

  const OrderedJobs& jobs_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::size_t next_ = 0;      // the next item to start
  std::size_t released_ = 0;  // items 0 to released_ - 1 are released
  std::size_t doneCount_ = 0;
  std::vector<bool> done_;
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace

void RunOrderedJobs(const OrderedJobs& jobs) { OrderedRun(jobs).Run(); }
