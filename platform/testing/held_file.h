// Another process that holds a file, for tests of what a program does with
// a file in use: it opens the file and holds it until the object goes.
// POSIX only.
#pragma once

#ifndef _WIN32
#include <sys/types.h>

#include <string>

namespace platform::testing {

// How the other process holds the file.
enum class Hold {
  FcntlLock,       // open for writing, with an fcntl write lock
  Flock,           // open for writing, with an exclusive flock
  OpenForWriting,  // open for writing, without a lock
  OpenForReading,  // open for reading only
};

class HeldByAnotherProcess {
 public:
  // A child process named "holder" (on Linux) opens path, creating it when
  // it is held for writing, and holds it as asked.
  explicit HeldByAnotherProcess(const std::string& path, Hold hold = Hold::FcntlLock);
  // Lets the child go and waits for its end.
  ~HeldByAnotherProcess();
  HeldByAnotherProcess(const HeldByAnotherProcess&) = delete;
  HeldByAnotherProcess& operator=(const HeldByAnotherProcess&) = delete;

  // Whether the child holds the file as asked.
  bool held() const { return held_; }
  long pid() const { return static_cast<long>(child_); }

 private:
  int toChild_[2] = {-1, -1}, toParent_[2] = {-1, -1};
  pid_t child_ = -1;
  bool held_ = false;
};

}  // namespace platform::testing
#endif
