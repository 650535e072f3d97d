// File services of the operating system behind one interface, so that the
// converter runs on POSIX and Windows alike and tests can inject failures.
// Paths are UTF-8 text.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// True for the characters that separate folders in a path on this platform.
constexpr bool IsPathSeparator(char c) {
#ifdef _WIN32
  return c == '\\' || c == '/';
#else
  return c == '/';
#endif
}

// A file that could not be opened, read, written or closed. what() is the
// full message, e.g. Cannot open file "/x/y.txt". No such file or directory
class FileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Message of a failed open: Cannot open file "<path>". <reason>
std::string CannotOpenMessage(const std::string& path, const std::string& reason);

// Message of a folder that cannot be listed, or not to its end:
// Cannot list folder "<folder>". <reason>
std::string CannotListMessage(const std::string& folder, const std::string& reason);

// Another process that holds a file: its id and name, or 0 and empty when
// the system does not say which process it is.
struct FileUser {
  long pid = 0;
  std::string name;

  friend bool operator==(const FileUser&, const FileUser&) = default;
};

// How a message names the process: "process 4711 (name)", or "another
// process" when it is not known.
std::string ProcessText(const FileUser& user);

// A file could not be replaced because another process holds it; what() is
// CannotReplaceMessage with "The file is open in <ProcessText>."
class FileInUseError : public FileError {
 public:
  FileInUseError(const std::string& path, FileUser user);
  const FileUser& user() const { return user_; }

 private:
  FileUser user_;
};

// A file opened read-only for sequential reading; other programs may read
// and write it meanwhile. Closed by the destructor.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  virtual ~InputFile() = default;

  // Reads up to size bytes into buffer; returns the count, 0 at the end of
  // the file. Throws FileError when the read fails.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
};

// A file opened for appending; other programs may read it but not write it
// while it is open. The destructor closes it without reporting failures.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  virtual ~OutputFile() = default;

  // Appends bytes at the end of the file. Throws FileError when the storage
  // takes fewer bytes than given; what it took stays in the file.
  virtual void Write(std::string_view bytes) = 0;
  // Appends text and then ending, as Write(text) followed by Write(ending)
  // would, ending also after a failure of text; throws FileError with the
  // first failure. Where the platform can, both go in one system call.
  virtual void WriteLine(std::string_view text, std::string_view ending);
  // Before Close: shortens the file to the length it had when opened, taking
  // back what was written through this object. Returns false when the
  // storage would not, or cannot, and the bytes stay.
  virtual bool TakeBack() { return false; }
  // Closes the file. Throws FileError when closing fails; the file is closed
  // either way.
  virtual void Close() = 0;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;

  // Whether an existing file, not a folder, has this path.
  virtual bool FileExists(const std::string& path) = 0;
  // Whether an existing folder has this path.
  virtual bool FolderExists(const std::string& path) = 0;
  // Deletes the file; returns false when that failed.
  virtual bool RemoveFile(const std::string& path) = 0;
  // Creates the folder and its missing parents. Throws FileError on failure.
  virtual void CreateFolder(const std::string& path) = 0;
  // Names of the entries of folder (not of its sub-folders) that are not
  // folders themselves, in the order in which the system lists them.
  // Throws FileError with CannotListMessage when the folder cannot be
  // listed, also when reading its entries fails part-way.
  virtual std::vector<std::string> ListFiles(const std::string& folder) = 0;
  // Opens a file for reading. Throws FileError with CannotOpenMessage.
  virtual std::unique_ptr<InputFile> OpenRead(const std::string& path) = 0;
  // Opens a file for appending, creating it empty when absent. Throws
  // FileError with CannotOpenMessage, also when another program holds the
  // file for writing.
  virtual std::unique_ptr<OutputFile> OpenAppend(const std::string& path) = 0;
  // Opens a file for writing from its start: creates it when absent, empties
  // it when present. Locked as OpenAppend: others may read but not write it
  // while it is open. Throws FileError with CannotOpenMessage, also when
  // another program holds the file for writing (nothing is emptied then).
  virtual std::unique_ptr<OutputFile> OpenNew(const std::string& path) = 0;
  // Puts the closed file at from in the place of the file at to (created
  // when absent), in one step: whoever opens to finds the old file or the
  // new one whole, never a mix, also after the program is killed at any
  // point (rename(2); on Windows MoveFileExW, replacing and writing
  // through). Nothing is flushed beforehand: after a crash of the machine
  // the file system's own rule for a file replaced by rename holds. from
  // and to lie in the same folder.
  // The new file takes the old one's owner, group and permission bits (on
  // Windows its attributes and security, through ReplaceFileW); when they
  // cannot be kept, nothing is replaced. to is no symbolic link: see
  // FinalPath.
  // Throws FileInUseError when FindFileUser names a holder of to, and
  // FileError "Cannot replace file "<to>". <reason>" on other failures;
  // both files are then as they were.
  virtual void ReplaceFile(const std::string& from, const std::string& to) = 0;

  // The path of the file that path reaches through symbolic links (each
  // link followed to the end); path itself when it is no link or does not
  // exist. Replacing the result leaves the links as they are.
  virtual std::string FinalPath(const std::string& path) = 0;

  // Another process that holds the existing file at path, so that replacing
  // it would lose what that process writes: on Linux a holder of an flock or
  // fcntl lock on it, or a process that has it open for writing (found in
  // /proc where this process may look). Nothing when no holder is found or
  // the file does not exist; on Windows always nothing, since the open that
  // replaces a held file fails there by itself.
  virtual std::optional<FileUser> FindFileUser(const std::string& path) = 0;
  // FindFileUser for each of paths, in their order; on Linux with one look
  // through /proc for all of them.
  virtual std::vector<std::optional<FileUser>> FindFileUsers(const std::vector<std::string>& paths);
};

// Whether the files at a and b hold the same bytes. Throws FileError when
// one of them cannot be read.
bool SameContents(FileSystem& files, const std::string& a, const std::string& b);

// Message of a failed ReplaceFile: Cannot replace file "<to>". <reason>
std::string CannotReplaceMessage(const std::string& to, const std::string& reason);

// The whole content of the file at path. Throws FileError when it cannot be
// opened or read.
std::string ReadWholeFile(FileSystem& files, const std::string& path);

// The operating system's file services.
FileSystem& RealFileSystem();

// Whether name matches mask, where "*" stands for any run of characters
// (none included) and letters match regardless of case.
bool MatchesMask(std::string_view name, std::string_view mask);

// Full path of the running executable.
std::string ExecutablePath();

// Whether path lies inside the current user's folder for temporary files,
// where Windows puts a program that is started from inside a zip without
// unpacking it. Always false elsewhere, where no such habit exists.
bool IsInTemporaryFolder(const std::string& path);

// The absolute form of path, relative to the current folder.
std::string AbsolutePath(const std::string& path);

// The last component of path (its name without folder).
std::string FileNameOf(const std::string& path);
// Path without its last component and without a closing separator; empty for
// a bare name.
std::string FolderOf(const std::string& path);
// folder, a separator and name; name alone when folder is empty.
std::string JoinPath(const std::string& folder, const std::string& name);

}  // namespace platform
