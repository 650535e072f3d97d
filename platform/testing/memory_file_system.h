// A file system held in memory, for tests and fuzz targets: fast, free of
// the machine's state, and able to fail on purpose where the operating
// system would (an open that is refused, a read that fails part-way, a full
// disk, a close that fails, a rename that fails). It counts the files it
// opens and closes, so that a test can show that every file was closed
// again. Its operations may be called from several threads at once; the
// fault settings are set before.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/files.h"

namespace platform {

class MemoryFileSystem final : public FileSystem {
 public:
  MemoryFileSystem() = default;
  MemoryFileSystem(const MemoryFileSystem&) = delete;
  MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

  // Contents. Paths are used as given (on Windows with "\\" read as "/"); a
  // folder path may end with a separator. Adding a file adds its folders.
  void AddFile(const std::string& path, std::string bytes);
  void AddFolder(const std::string& path);
  // The bytes of a file; empty when there is none.
  std::string Contents(const std::string& path) const;
  bool Has(const std::string& path) const {
    const std::lock_guard lock(mutex_);
    return files_.count(Key(path)) != 0;
  }

  // Faults, each by path. An open of an unopenable path fails with
  // CannotOpenMessage and "Permission denied"; a file that is locked cannot
  // be opened for appending ("The file is in use by another program.").
  std::set<std::string> unopenable;
  std::set<std::string> locked;
  // Files that another process holds: FindFileUser names it, and replacing
  // the file fails with FileInUseError.
  std::map<std::string, FileUser> users;
  // Reads of the file fail once this many of its bytes have been handed out
  // ("Read error: Input/output error"), and again at every later read.
  std::map<std::string, std::size_t> readFailsAfter;
  // The same, but only once: the read after the failing one goes on at the
  // same place, as after a passing fault of the storage.
  std::map<std::string, std::size_t> readFailsOnceAt;
  // Closing the file fails ("Close error: Input/output error"); it is closed
  // all the same.
  std::set<std::string> closeFails;
  // Replacing the file at this path fails ("Input/output error"); both
  // files stay as they were.
  std::set<std::string> replaceFails;
  // Listing this folder (without a closing separator) fails part-way
  // (CannotListMessage with "Input/output error").
  std::set<std::string> listFails;
  // The bytes all files together may hold. A write that does not fit takes
  // what fits and fails with "Write error: No space left on device".
  std::optional<std::size_t> capacity;
  // At most this many bytes per read, to reach a reader's buffer boundaries.
  std::size_t readChunk = static_cast<std::size_t>(-1);

  // Accounting: files open now, and files ever opened.
  int openFiles() const {
    const std::lock_guard lock(mutex_);
    return open_;
  }
  int opened() const {
    const std::lock_guard lock(mutex_);
    return opened_;
  }
  std::size_t usedBytes() const;

  bool FileExists(const std::string& path) override;
  bool FolderExists(const std::string& path) override;
  bool RemoveFile(const std::string& path) override;
  void CreateFolder(const std::string& path) override;
  std::vector<std::string> ListFiles(const std::string& folder) override;
  std::unique_ptr<InputFile> OpenRead(const std::string& path) override;
  std::unique_ptr<OutputFile> OpenAppend(const std::string& path) override;
  std::unique_ptr<OutputFile> OpenNew(const std::string& path) override;
  void ReplaceFile(const std::string& from, const std::string& to) override;
  // Holds no symbolic links: path itself.
  std::string FinalPath(const std::string& path) override { return path; }
  std::optional<FileUser> FindFileUser(const std::string& path) override;

 private:
  static std::string Key(const std::string& path);
  std::shared_ptr<std::string> OpenForWriting(const std::string& path);

  class Reader;
  class Writer;

  // An open file's contents are shared with it, so that deleting the file
  // meanwhile behaves as on POSIX. Open files must not outlive the file
  // system.
  mutable std::recursive_mutex mutex_;
  int open_ = 0;
  int opened_ = 0;
  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::set<std::string> folders_;
};

}  // namespace platform
