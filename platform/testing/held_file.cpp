/*
 * Forks a child that opens the path, takes the hold asked for, reports 'L' (held) or 'E' (failed)
 * over toParent_ and then blocks reading toChild_. The destructor writes a byte to toChild_ to let
 * the child exit, reaps it with waitpid and closes whichever pipe ends were opened.
 */
#include "platform/testing/held_file.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sys/prctl.h>
#endif

namespace platform::testing {

HeldByAnotherProcess::HeldByAnotherProcess(const std::string& path, Hold hold) {
  if (pipe(toChild_) != 0 || pipe(toParent_) != 0) return;
  child_ = fork();
  if (child_ == 0) {
#ifdef __linux__
    prctl(PR_SET_NAME, "holder");
#endif
    const bool reading = hold == Hold::OpenForReading;
    const int fd = open(path.c_str(), reading ? O_RDONLY : O_WRONLY | O_CREAT, 0644);
    bool held = fd >= 0;
    if (held && hold == Hold::FcntlLock) {
      struct flock lock {};
      lock.l_type = F_WRLCK;
      lock.l_whence = SEEK_SET;
      held = fcntl(fd, F_SETLK, &lock) == 0;
    } else if (held && hold == Hold::Flock) {
      held = flock(fd, LOCK_EX | LOCK_NB) == 0;
    }
    char c = held ? 'L' : 'E';
    (void)!write(toParent_[1], &c, 1);
    (void)!read(toChild_[0], &c, 1);
    _exit(0);
  }
  char c = 0;
  // The read waits for the child's report, so the file is already held when the constructor
  // returns; a failed fork (child_ negative) leaves held_ false.
  held_ = child_ > 0 && read(toParent_[0], &c, 1) == 1 && c == 'L';
}

HeldByAnotherProcess::~HeldByAnotherProcess() {
  if (child_ > 0) {
    (void)!write(toChild_[1], "x", 1);
    int status = 0;
    waitpid(child_, &status, 0);
  }
  for (int fd : {toChild_[0], toChild_[1], toParent_[0], toParent_[1]}) {
    if (fd >= 0) close(fd);
  }
}

}  // namespace platform::testing
#endif
