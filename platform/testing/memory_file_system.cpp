/*
 * Keeps each file as a shared string in files_ and each known folder in folders_, all guarded by
 * one recursive mutex so that public methods may call each other while holding it. Opening hands
 * out a Reader or Writer that shares the file's string and counts itself in open_ and opened_,
 * leaving open_ when closed or destroyed. The public fault sets and maps are looked up by keyed
 * path when opening, reading, writing, closing, listing and replacing, to fail where a real system
 * could.
 */
#include "platform/testing/memory_file_system.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

constexpr const char* kNoSuchFile = "No such file or directory";

}  // namespace

class MemoryFileSystem::Reader final : public InputFile {
 public:
  Reader(MemoryFileSystem& owner, std::shared_ptr<std::string> bytes,
         std::optional<std::size_t> failAfter, std::optional<std::size_t> failOnceAt)
      : owner_(owner), bytes_(std::move(bytes)), failAfter_(failAfter), failOnceAt_(failOnceAt) {
    // Made only while OpenRead holds owner_.mutex_, so the counters need no lock of their own
    // here.
    ++owner_.open_;
    ++owner_.opened_;
  }
  ~Reader() override {
    const std::lock_guard lock(owner_.mutex_);
    --owner_.open_;
  }

  std::size_t Read(char* buffer, std::size_t size) override {
    const std::lock_guard lock(owner_.mutex_);
    // Caps the count at the request, readChunk and the bytes left; e.g. 10 bytes, pos_ 4, size 100
    // and readChunk 3 give 3, and pos_ at the end gives 0.
    std::size_t n =
        std::min({size, owner_.readChunk, bytes_->size() - std::min(pos_, bytes_->size())});
    if (failAfter_) {
      if (pos_ >= *failAfter_) throw FileError("Read error: Input/output error");
      // Reads stop just short of the fault: with failAfter_ 5 at pos_ 4 only 1 byte is returned,
      // and every read from pos_ 5 on throws.
      n = std::min(n, *failAfter_ - pos_);
    }
    if (failOnceAt_) {
      if (pos_ >= *failOnceAt_) {
        // Cleared before throwing, so the next read goes on from the same pos_ with no limit.
        failOnceAt_.reset();
        throw FileError("Read error: Input/output error");
      }
      n = std::min(n, *failOnceAt_ - pos_);
    }
    std::memcpy(buffer, bytes_->data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  MemoryFileSystem& owner_;
  std::shared_ptr<std::string> bytes_;
  std::optional<std::size_t> failAfter_;
  std::optional<std::size_t> failOnceAt_;
  std::size_t pos_ = 0;
};

class MemoryFileSystem::Writer final : public OutputFile {
 public:
  Writer(MemoryFileSystem& owner, std::shared_ptr<std::string> bytes, bool closeFails)
      : owner_(owner), bytes_(std::move(bytes)), start_(bytes_->size()), closeFails_(closeFails) {
    ++owner_.open_;
    ++owner_.opened_;
  }
  ~Writer() override {
    const std::lock_guard lock(owner_.mutex_);
    if (open_) --owner_.open_;
  }

  void Write(std::string_view bytes) override {
    const std::lock_guard lock(owner_.mutex_);
    if (!open_) throw FileError("Write error: Bad file descriptor");
    std::size_t room = bytes.size();
    if (owner_.capacity) {
      const std::size_t used = owner_.usedBytes();
      // used already includes this file's bytes; with capacity 10 and 8 used, a 5-byte write
      // appends 2 bytes and then throws. usedBytes locks the mutex again, which the recursive
      // mutex allows.
      room = used >= *owner_.capacity ? 0 : std::min(room, *owner_.capacity - used);
    }
    bytes_->append(bytes.substr(0, room));
    if (room < bytes.size()) throw FileError("Write error: No space left on device");
  }

  bool TakeBack() override {
    const std::lock_guard lock(owner_.mutex_);
    if (!open_) return false;
    // Cuts back to start_, dropping everything appended since this writer was opened, by it or by
    // any other writer.
    bytes_->resize(start_);
    return true;
  }

  void Close() override {
    const std::lock_guard lock(owner_.mutex_);
    if (!open_) return;
    // Marked closed and uncounted before the fault is thrown, so a failing close still closes the
    // file and the destructor does not count it again.
    open_ = false;
    --owner_.open_;
    if (closeFails_) throw FileError("Close error: Input/output error");
  }

 private:
  MemoryFileSystem& owner_;
  std::shared_ptr<std::string> bytes_;
  std::size_t start_;  // the length when opened
  bool closeFails_;
  bool open_ = true;
};

std::string MemoryFileSystem::Key(const std::string& path) {
#ifdef _WIN32
  // The converter joins with "\\" here, tests name paths with "/".
  std::string key = path;
  for (char& c : key) {
    if (c == '\\') c = '/';
  }
  return key;
#else
  return path;
#endif
}

void MemoryFileSystem::AddFile(const std::string& given, std::string bytes) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  files_[path] = std::make_shared<std::string>(std::move(bytes));
  const std::string folder = FolderOf(path);
  if (!folder.empty()) AddFolder(folder);
}

void MemoryFileSystem::AddFolder(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  std::string folder = path;
  while (!folder.empty() && IsPathSeparator(folder.back())) folder.pop_back();
  while (!folder.empty()) {
    folders_.insert(folder);
    folder = FolderOf(folder);
  }
}

std::string MemoryFileSystem::Contents(const std::string& given) const {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  const auto file = files_.find(path);
  return file == files_.end() ? std::string() : *file->second;
}

std::size_t MemoryFileSystem::usedBytes() const {
  const std::lock_guard lock(mutex_);
  std::size_t used = 0;
  for (const auto& [path, bytes] : files_) used += bytes->size();
  return used;
}

bool MemoryFileSystem::FileExists(const std::string& path) {
  const std::lock_guard lock(mutex_);
  return Has(path);
}

bool MemoryFileSystem::FolderExists(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  std::string folder = path;
  while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
  return folders_.count(folder) != 0;
}

bool MemoryFileSystem::RemoveFile(const std::string& path) {
  const std::lock_guard lock(mutex_);
  return files_.erase(Key(path)) != 0;
}

void MemoryFileSystem::CreateFolder(const std::string& path) { AddFolder(path); }

std::vector<std::string> MemoryFileSystem::ListFiles(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string folder = Key(given);
  std::string wanted = folder;
  while (wanted.size() > 1 && IsPathSeparator(wanted.back())) wanted.pop_back();
  // An empty folder skips the existence check and lists the files whose FolderOf is empty.
  if (!wanted.empty() && !FolderExists(wanted)) {
    throw FileError(CannotListMessage(folder, kNoSuchFile));
  }
  if (listFails.count(wanted)) throw FileError(CannotListMessage(folder, "Input/output error"));
  std::vector<std::string> names;
  // Only files directly in the folder are listed, never subfolders, in the map's order of full
  // paths.
  for (const auto& [path, bytes] : files_) {
    if (FolderOf(path) == wanted) names.push_back(FileNameOf(path));
  }
  return names;
}

std::unique_ptr<InputFile> MemoryFileSystem::OpenRead(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  // Checks run in this order, so an unopenable path reports Permission denied even when it is a
  // folder or missing.
  if (unopenable.count(path)) throw FileError(CannotOpenMessage(path, "Permission denied"));
  if (FolderExists(path)) throw FileError(CannotOpenMessage(path, "Is a directory"));
  const auto file = files_.find(path);
  if (file == files_.end()) throw FileError(CannotOpenMessage(path, kNoSuchFile));
  std::optional<std::size_t> failAfter, failOnceAt;
  if (const auto fault = readFailsAfter.find(path); fault != readFailsAfter.end()) {
    failAfter = fault->second;
  }
  if (const auto fault = readFailsOnceAt.find(path); fault != readFailsOnceAt.end()) {
    failOnceAt = fault->second;
  }
  // The reader shares the string: after RemoveFile it still reads the old bytes, and an OpenNew of
  // the same path empties them under it.
  return std::make_unique<Reader>(*this, file->second, failAfter, failOnceAt);
}

// Callers hold mutex_ and pass a keyed path. A missing file is created empty only when its folder
// is known; an existing one keeps its shared string.
std::shared_ptr<std::string> MemoryFileSystem::OpenForWriting(const std::string& path) {
  if (unopenable.count(path)) throw FileError(CannotOpenMessage(path, "Permission denied"));
  if (locked.count(path)) {
    throw FileError(CannotOpenMessage(path, "The file is in use by another program."));
  }
  if (FolderExists(path)) throw FileError(CannotOpenMessage(path, "Is a directory"));
  const std::string folder = FolderOf(path);
  if (!folder.empty() && !FolderExists(folder)) {
    throw FileError(CannotOpenMessage(path, kNoSuchFile));
  }
  auto& bytes = files_[path];
  if (!bytes) bytes = std::make_shared<std::string>();
  return bytes;
}

std::unique_ptr<OutputFile> MemoryFileSystem::OpenAppend(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  return std::make_unique<Writer>(*this, OpenForWriting(path), closeFails.count(path) != 0);
}

std::unique_ptr<OutputFile> MemoryFileSystem::OpenNew(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  std::shared_ptr<std::string> bytes = OpenForWriting(path);
  bytes->clear();
  return std::make_unique<Writer>(*this, std::move(bytes), closeFails.count(path) != 0);
}

void MemoryFileSystem::ReplaceFile(const std::string& givenFrom, const std::string& givenTo) {
  const std::lock_guard lock(mutex_);
  const std::string from = Key(givenFrom), to = Key(givenTo);
  // Every fault is checked before anything moves, so a failure leaves both files as they were; a
  // missing source is reported under the target path.
  if (replaceFails.count(to)) throw FileError(CannotReplaceMessage(to, "Input/output error"));
  if (locked.count(to)) {
    throw FileError(CannotReplaceMessage(to, "The file is in use by another program."));
  }
  if (const auto user = users.find(to); user != users.end()) {
    throw FileInUseError(to, user->second);
  }
  if (FolderExists(to)) throw FileError(CannotReplaceMessage(to, "Is a directory"));
  const auto source = files_.find(from);
  if (source == files_.end()) throw FileError(CannotReplaceMessage(to, kNoSuchFile));
  std::shared_ptr<std::string> bytes = source->second;
  files_.erase(source);
  // The source's shared string moves to the target, so writers still open on the source now write
  // into the target, while handles on the old target keep its string.
  files_[to] = std::move(bytes);
}

std::optional<FileUser> MemoryFileSystem::FindFileUser(const std::string& given) {
  const std::lock_guard lock(mutex_);
  const std::string path = Key(given);
  const auto user = users.find(path);
  // A registered user counts only while the file exists.
  if (user == users.end() || files_.count(path) == 0) return std::nullopt;
  return user->second;
}

}  // namespace platform
