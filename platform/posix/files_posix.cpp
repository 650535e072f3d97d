#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <system_error>

#include "platform/files.h"

namespace platform {
namespace {

std::string ErrorText(int error) { return std::strerror(error); }

class PosixInputFile final : public InputFile {
 public:
  explicit PosixInputFile(int fd) : fd_(fd) {}
  ~PosixInputFile() override { ::close(fd_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    for (;;) {
      const ssize_t got = ::read(fd_, buffer, size);
      if (got >= 0) return static_cast<std::size_t>(got);
      if (errno != EINTR) throw FileError("Read error: " + ErrorText(errno));
    }
  }

 private:
  int fd_;
};

class PosixOutputFile final : public OutputFile {
 public:
  // start: the file's length when opened.
  PosixOutputFile(int fd, off_t start) : fd_(fd), start_(start) {}
  ~PosixOutputFile() override {
    if (fd_ >= 0) ::close(fd_);
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t put = ::write(fd_, bytes.data(), bytes.size());
      if (put < 0) {
        if (errno == EINTR) continue;
        throw FileError("Write error: " + ErrorText(errno));
      }
      if (put == 0) throw FileError("Write error: the storage took no more bytes");
      bytes.remove_prefix(static_cast<std::size_t>(put));
    }
  }

  void WriteLine(std::string_view text, std::string_view ending) override {
    if (text.empty() || ending.empty()) return OutputFile::WriteLine(text, ending);
    // A line of the usual length goes out joined in one plain write, which
    // costs the kernel less than gathering its two parts.
    char joined[1024];
    const bool join = text.size() + ending.size() <= sizeof joined;
    if (join) {
      std::memcpy(joined, text.data(), text.size());
      std::memcpy(joined + text.size(), ending.data(), ending.size());
    }
    iovec parts[2] = {{const_cast<char*>(text.data()), text.size()},
                      {const_cast<char*>(ending.data()), ending.size()}};
    ssize_t put;
    do {
      put = join ? ::write(fd_, joined, text.size() + ending.size()) : ::writev(fd_, parts, 2);
    } while (put < 0 && errno == EINTR);
    if (put >= 0 && static_cast<std::size_t>(put) == text.size() + ending.size()) return;
    if (put < 0) {
      // What Write(text) would have thrown; the ending is still tried.
      const FileError failure("Write error: " + ErrorText(errno));
      try {
        Write(ending);
      } catch (const FileError&) {
      }
      throw failure;
    }
    // The storage took only part: go on from there as the two writes would.
    const auto taken = static_cast<std::size_t>(put);
    if (taken < text.size()) return OutputFile::WriteLine(text.substr(taken), ending);
    Write(ending.substr(taken - text.size()));
  }

  bool TakeBack() override {
    if (fd_ < 0) return false;
    int done;
    do {
      done = ::ftruncate(fd_, start_);
    } while (done != 0 && errno == EINTR);
    return done == 0;
  }

  void Close() override {
    const int fd = fd_;
    fd_ = -1;
    // Closing releases the write lock as well.
    if (fd >= 0 && ::close(fd) != 0) throw FileError("Close error: " + ErrorText(errno));
  }

 private:
  int fd_;
  off_t start_;
};

class PosixFileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
  }

  bool FolderExists(const std::string& path) override {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }

  bool RemoveFile(const std::string& path) override { return ::unlink(path.c_str()) == 0; }

  void CreateFolder(const std::string& path) override {
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path), error);
    if (error) {
      throw FileError("Cannot create folder \"" + path + "\". " + error.message());
    }
  }

  std::vector<std::string> ListFiles(const std::string& folder) override {
    const std::string dirPath = folder.empty() ? std::string(".") : folder;
    DIR* dir = ::opendir(dirPath.c_str());
    if (dir == nullptr) {
      throw FileError(CannotListMessage(folder, ErrorText(errno)));
    }
    const std::unique_ptr<DIR, int (*)(DIR*)> closer(dir, ::closedir);
    std::vector<std::string> names;
    for (;;) {
      // readdir gives NULL at the end and when reading fails (an I/O error,
      // a folder removed meanwhile); only a failure sets errno. A folder
      // listed in part is not taken for the whole of it.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (entry == nullptr) {
        if (errno != 0) throw FileError(CannotListMessage(folder, ErrorText(errno)));
        return names;
      }
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Entries whose type is unknown, or that are links, are looked at
      // through stat; a link that cannot be followed counts as a file.
      if (entry->d_type == DT_DIR) continue;
      if (entry->d_type != DT_REG && FolderExists(dirPath + "/" + name)) continue;
      names.push_back(name);
    }
  }

  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw FileError(CannotOpenMessage(path, ErrorText(errno)));
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      ::close(fd);
      throw FileError(CannotOpenMessage(path, ErrorText(EISDIR)));
    }
    return std::make_unique<PosixInputFile>(fd);
  }

  std::unique_ptr<OutputFile> OpenAppend(const std::string& path) override {
    const int fd = OpenLocked(path, O_APPEND);
    // The length once locked, which a writer that respects the lock leaves.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError(CannotOpenMessage(path, ErrorText(error)));
    }
    return std::make_unique<PosixOutputFile>(fd, st.st_size);
  }

  std::unique_ptr<OutputFile> OpenNew(const std::string& path) override {
    const int fd = OpenLocked(path, 0);
    // Emptied only once the lock shows that no other program writes it.
    if (::ftruncate(fd, 0) != 0) {
      const int error = errno;
      ::close(fd);
      throw FileError(CannotOpenMessage(path, ErrorText(error)));
    }
    return std::make_unique<PosixOutputFile>(fd, 0);
  }

  void ReplaceFile(const std::string& from, const std::string& to) override {
    if (std::optional<FileUser> user = FindFileUser(to)) throw FileInUseError(to, *user);
    // A program that holds the old file for writing keeps it: the rename
    // happens under our own lock on it, or not at all. A file that cannot
    // be opened for writing (no right to) is replaced as a deletion would.
    const int old = ::open(to.c_str(), O_WRONLY | O_CLOEXEC);
    if (old >= 0 && !Lock(old)) {
      const int error = errno;
      ::close(old);
      if (error == EACCES || error == EAGAIN) throw FileInUseError(to, FcntlHolder(to));
      throw FileError(CannotReplaceMessage(to, ErrorText(error)));
    }
    const auto closeOld = [&] {
      if (old >= 0) ::close(old);
    };
    struct stat before {};
    if (::stat(to.c_str(), &before) == 0) {
      if (const std::optional<std::string> failure = TakeOwnerAndMode(from, before)) {
        closeOld();
        throw FileError(CannotReplaceMessage(to, *failure));
      }
    }
    const bool renamed = ::rename(from.c_str(), to.c_str()) == 0;
    const int renameError = errno;
    closeOld();
    if (!renamed) throw FileError(CannotReplaceMessage(to, ErrorText(renameError)));
  }

  std::string FinalPath(const std::string& path) override {
    std::string current = path;
    // As many links as the system itself follows before it gives up.
    for (int hops = 0; hops < 40; ++hops) {
      struct stat st {};
      if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
      std::error_code error;
      const std::filesystem::path target = std::filesystem::read_symlink(current, error);
      if (error) return current;
      current = target.is_absolute()
                    ? target.string()
                    : (std::filesystem::path(current).parent_path() / target).string();
    }
    return current;
  }

  std::optional<FileUser> FindFileUser(const std::string& path) override {
    return FindFileUsers({path}).front();
  }

  std::vector<std::optional<FileUser>> FindFileUsers(
      const std::vector<std::string>& paths) override {
    std::vector<std::optional<FileUser>> users(paths.size());
    std::vector<Sought> sought;  // the files no lock shows a holder of
    for (std::size_t i = 0; i < paths.size(); ++i) {
      struct stat st {};
      if (::stat(paths[i].c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
      users[i] = LockHolderOf(paths[i], st);
      if (!users[i]) sought.push_back({st, &users[i]});
    }
    if (!sought.empty()) FindWriters(sought);
    return users;
  }

 private:
  // The holder of an fcntl or flock lock on the file at path (st), if any.
  static std::optional<FileUser> LockHolderOf(const std::string& path, const struct stat& st) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<FileUser> holder;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    if (::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK) {
      holder = probe.l_pid > 0 ? UserOf(probe.l_pid) : LockHolder(st, "POSIX");
    } else if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (errno == EWOULDBLOCK) holder = LockHolder(st, "FLOCK");
    } else {
      ::flock(fd, LOCK_UN);
    }
    // Closing drops this process's fcntl locks on the file: none are held
    // while looking.
    ::close(fd);
    return holder;
  }

  // A file looked for among the files other processes hold, and where the
  // first such process with it open for writing goes.
  struct Sought {
    struct stat st;
    std::optional<FileUser>* writer;
  };

  // Gives the new file at from the owner, group and permission bits of
  // before; the reason when that fails.
  static std::optional<std::string> TakeOwnerAndMode(const std::string& from,
                                                     const struct stat& before) {
    struct stat now {};
    if (::stat(from.c_str(), &now) != 0) return ErrorText(errno);
    if ((now.st_uid != before.st_uid || now.st_gid != before.st_gid) &&
        ::chown(from.c_str(), before.st_uid, before.st_gid) != 0) {
      return "Its owner and group cannot be kept: " + ErrorText(errno);
    }
    // After chown, which may clear the set-id bits.
    if (::chmod(from.c_str(), before.st_mode & 07777) != 0) {
      return "Its permissions cannot be kept: " + ErrorText(errno);
    }
    return std::nullopt;
  }

  // The holder of the fcntl lock that keeps us from locking path.
  static FileUser FcntlHolder(const std::string& path) {
    struct stat st {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool found = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    const bool stated = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (found && probe.l_pid > 0) return UserOf(probe.l_pid);
    return stated ? LockHolder(st, "POSIX") : FileUser{};
  }

  // The process of that id, with its name where /proc tells it.
  static FileUser UserOf(long pid) {
    FileUser user{pid, {}};
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::getline(comm, user.name);
    return user;
  }

  // The holder of a lock of the kind ("FLOCK", "POSIX") on the file st, as
  // /proc/locks lists it: "1: FLOCK  ADVISORY  WRITE 4711 08:01:1234 0 EOF".
  // Unknown when it is not listed there.
  static FileUser LockHolder(const struct stat& st, const std::string& kind) {
    std::ifstream locks("/proc/locks");
    std::string line;
    char device[64];
    std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                  static_cast<unsigned long long>(st.st_ino));
    while (std::getline(locks, line)) {
      std::istringstream fields(line);
      std::string number, type, mode, access, where;
      long pid = 0;
      if (!(fields >> number >> type) || type == "->") continue;  // a waiter, not the holder
      if (!(fields >> mode >> access >> pid >> where)) continue;
      if (type == kind && where == device && pid > 0) return UserOf(pid);
    }
    return {};
  }

  // For each sought file, the first process other than this one with it
  // open for writing, found through /proc/<pid>/fd and its fdinfo, all in
  // one look; none where none can be seen.
  static void FindWriters(std::vector<Sought>& sought) {
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) return;
    const long self = static_cast<long>(::getpid());
    std::size_t left = sought.size();
    while (left != 0) {
      const dirent* entry = ::readdir(proc);
      if (entry == nullptr) break;
      char* end = nullptr;
      const long pid = std::strtol(entry->d_name, &end, 10);
      if (*end != '\0' || pid <= 0 || pid == self) continue;
      const std::string base = "/proc/" + std::string(entry->d_name);
      DIR* fds = ::opendir((base + "/fd").c_str());
      if (fds == nullptr) continue;  // gone, or not ours to look at
      while (left != 0) {
        const dirent* fd = ::readdir(fds);
        if (fd == nullptr) break;
        if (fd->d_name[0] == '.') continue;
        // Each link followed from the folder already open, without a path
        // of its own: a desktop's processes hold tens of thousands of files.
        struct stat held {};
        if (::fstatat(::dirfd(fds), fd->d_name, &held, 0) != 0) continue;
        for (Sought& file : sought) {
          if (*file.writer || held.st_dev != file.st.st_dev || held.st_ino != file.st.st_ino) {
            continue;
          }
          if (OpenForWriting(base + "/fdinfo/" + fd->d_name)) {
            *file.writer = UserOf(pid);
            --left;
          }
        }
      }
      ::closedir(fds);
    }
    ::closedir(proc);
  }

  // Whether the file descriptor that fdinfo describes is open for writing.
  static bool OpenForWriting(const std::string& fdinfo) {
    std::ifstream info(fdinfo);
    std::string key;
    unsigned long flags = 0;
    while (info >> key) {
      if (key == "flags:") {
        info >> std::oct >> flags;
        break;
      }
    }
    return (flags & O_ACCMODE) != O_RDONLY;
  }

  // Others may read but not write while the file is open: an advisory write
  // lock, which a writer that holds one already makes fail.
  static bool Lock(int fd) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_SETLK, &lock) == 0;
  }

  static std::string LockFailureText(int error) {
    return (error == EACCES || error == EAGAIN) ? "The file is in use by another program."
                                                : ErrorText(error);
  }

  // Opens path for writing with flags, creating it when absent, and locks
  // it. Throws FileError with CannotOpenMessage.
  static int OpenLocked(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
    if (fd < 0) throw FileError(CannotOpenMessage(path, ErrorText(errno)));
    if (!Lock(fd)) {
      const int error = errno;
      ::close(fd);
      throw FileError(CannotOpenMessage(path, LockFailureText(error)));
    }
    return fd;
  }
};

}  // namespace

FileSystem& RealFileSystem() {
  static PosixFileSystem fileSystem;
  return fileSystem;
}

std::string AbsolutePath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  std::error_code error;
  const std::string cwd = std::filesystem::current_path(error).string();
  return path.empty() ? cwd : JoinPath(cwd, path);
}

std::string ExecutablePath() {
  std::error_code error;
  const auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

bool IsInTemporaryFolder(const std::string&) { return false; }

}  // namespace platform
