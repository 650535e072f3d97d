// The file services on Windows: UTF-16 paths throughout, converted from and
// to the program's UTF-8 at this boundary.
#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

std::string LastErrorText() { return WindowsErrorText(GetLastError()); }

// ReadFile and WriteFile take at most a DWORD of bytes at a time.
DWORD ChunkSize(std::size_t size) {
  constexpr std::size_t kMaxChunk = 1u << 30;
  return static_cast<DWORD>(size < kMaxChunk ? size : kMaxChunk);
}

class WindowsInputFile final : public InputFile {
 public:
  explicit WindowsInputFile(HANDLE handle) : handle_(handle) {}
  ~WindowsInputFile() override { CloseHandle(handle_); }

  std::size_t Read(char* buffer, std::size_t size) override {
    DWORD got = 0;
    if (!ReadFile(handle_, buffer, ChunkSize(size), &got, nullptr)) {
      throw FileError("Read error: " + LastErrorText());
    }
    return got;
  }

 private:
  HANDLE handle_;
};

class WindowsOutputFile final : public OutputFile {
 public:
  // start: the file's length when opened.
  WindowsOutputFile(HANDLE handle, LARGE_INTEGER start) : handle_(handle), start_(start) {}
  ~WindowsOutputFile() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }

  void Write(std::string_view bytes) override {
    while (!bytes.empty()) {
      DWORD put = 0;
      if (!WriteFile(handle_, bytes.data(), ChunkSize(bytes.size()), &put, nullptr)) {
        throw FileError("Write error: " + LastErrorText());
      }
      if (put == 0) throw FileError("Write error: the storage took no more bytes");
      bytes.remove_prefix(put);
    }
  }

  bool TakeBack() override {
    return handle_ != INVALID_HANDLE_VALUE &&
           SetFilePointerEx(handle_, start_, nullptr, FILE_BEGIN) && SetEndOfFile(handle_);
  }

  void Close() override {
    const HANDLE handle = handle_;
    handle_ = INVALID_HANDLE_VALUE;
    if (handle != INVALID_HANDLE_VALUE && !CloseHandle(handle)) {
      throw FileError("Close error: " + LastErrorText());
    }
  }

 private:
  HANDLE handle_;
  LARGE_INTEGER start_;
};

DWORD Attributes(const std::string& path) { return GetFileAttributesW(Utf8ToWide(path).c_str()); }

// A path that names a drive or a share rather than a folder in it: "C:",
// "C:\", "\\server\share". Such a path is never created.
bool IsRoot(const std::string& path) {
  if (path.size() <= 3 && path.size() >= 2 && path[1] == ':') return true;
  if (path.size() > 2 && IsPathSeparator(path[0]) && IsPathSeparator(path[1])) {
    std::size_t separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i) separators += IsPathSeparator(path[i]);
    return separators <= 1;
  }
  return false;
}

class WindowsFileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

  bool FolderExists(const std::string& path) override {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  bool RemoveFile(const std::string& path) override {
    return DeleteFileW(Utf8ToWide(path).c_str()) != 0;
  }

  void CreateFolder(const std::string& path) override {
    std::string folder = path;
    while (folder.size() > 1 && IsPathSeparator(folder.back())) folder.pop_back();
    if (folder.empty() || IsRoot(folder) || FolderExists(folder)) return;
    const std::string parent = FolderOf(folder);
    if (!parent.empty() && parent != folder) CreateFolder(parent);
    if (!CreateDirectoryW(Utf8ToWide(folder).c_str(), nullptr)) {
      const DWORD error = GetLastError();
      // Another program may have created it meanwhile.
      if (error == ERROR_ALREADY_EXISTS && FolderExists(folder)) return;
      throw FileError("Cannot create folder \"" + path + "\". " + WindowsErrorText(error));
    }
  }

  std::vector<std::string> ListFiles(const std::string& folder) override {
    const std::wstring pattern = Utf8ToWide(JoinPath(folder.empty() ? "." : folder, "*"));
    WIN32_FIND_DATAW entry;
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    std::vector<std::string> names;
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD error = GetLastError();
      // The root of an empty drive has not even "." and "..".
      if (error == ERROR_FILE_NOT_FOUND && FolderExists(folder.empty() ? "." : folder)) {
        return names;
      }
      throw FileError(CannotListMessage(folder, WindowsErrorText(error)));
    }
    do {
      if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        names.push_back(WideToUtf8(entry.cFileName));
      }
    } while (FindNextFileW(find, &entry));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error != ERROR_NO_MORE_FILES) {
      throw FileError(CannotListMessage(folder, WindowsErrorText(error)));
    }
    return names;
  }

  std::unique_ptr<InputFile> OpenRead(const std::string& path) override {
    // Other programs may go on reading, writing, renaming or deleting it.
    const HANDLE handle =
        CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileError(CannotOpenMessage(path, LastErrorText()));
    return std::make_unique<WindowsInputFile>(handle);
  }

  std::unique_ptr<OutputFile> OpenAppend(const std::string& path) override {
    // Others may read but not write while it is open. Sharing decides at
    // the open: a program that holds the file for writing, or for reading
    // without letting others write, makes this open fail.
    const HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileError(CannotOpenMessage(path, LastErrorText()));
    // No other writer can move the end while the handle is held.
    LARGE_INTEGER none{}, end{};
    if (!SetFilePointerEx(handle, none, &end, FILE_END)) {
      const std::string reason = LastErrorText();
      CloseHandle(handle);
      throw FileError(CannotOpenMessage(path, reason));
    }
    return std::make_unique<WindowsOutputFile>(handle, end);
  }

  std::unique_ptr<OutputFile> OpenNew(const std::string& path) override {
    // The sharing check comes before the file is emptied: a file that
    // another program holds is left as it is.
    const HANDLE handle = CreateFileW(Utf8ToWide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                      nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) throw FileError(CannotOpenMessage(path, LastErrorText()));
    return std::make_unique<WindowsOutputFile>(handle, LARGE_INTEGER{});
  }

  void ReplaceFile(const std::string& from, const std::string& to) override {
    const std::wstring wideFrom = Utf8ToWide(from), wideTo = Utf8ToWide(to);
    // An existing file is replaced by ReplaceFileW, which gives the new file
    // the old one's attributes and security. Both fail while another
    // program has the old file open without letting others delete it, which
    // includes every writer.
    const DWORD attributes = GetFileAttributesW(wideTo.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    // A folder in the target's place is never replaced.
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
      throw FileError(CannotReplaceMessage(to, "It is a folder."));
    }
    const BOOL replaced =
        exists ? ::ReplaceFileW(wideTo.c_str(), wideFrom.c_str(), nullptr, 0, nullptr, nullptr)
               : MoveFileExW(wideFrom.c_str(), wideTo.c_str(), MOVEFILE_WRITE_THROUGH);
    if (!replaced) throw FileError(CannotReplaceMessage(to, LastErrorText()));
  }

  std::string FinalPath(const std::string& path) override {
    const std::wstring wide = Utf8ToWide(path);
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return path;
    }
    const HANDLE handle =
        CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return path;
    std::wstring resolved(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, resolved.data(),
                                             static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
    if (length >= resolved.size()) {
      resolved.resize(length);
      length = GetFinalPathNameByHandleW(handle, resolved.data(),
                                         static_cast<DWORD>(resolved.size()), VOLUME_NAME_DOS);
    }
    CloseHandle(handle);
    if (length == 0 || length >= resolved.size()) return path;
    resolved.resize(length);
    // The result starts with \\?\ or \\?\UNC\, which ordinary paths do without.
    if (resolved.starts_with(L"\\\\?\\UNC\\")) {
      resolved = L"\\\\" + resolved.substr(8);
    } else if (resolved.starts_with(L"\\\\?\\")) {
      resolved = resolved.substr(4);
    }
    return WideToUtf8(resolved);
  }

  // Windows refuses the replacing open of a held file by itself.
  std::optional<FileUser> FindFileUser(const std::string&) override { return std::nullopt; }
};

}  // namespace

FileSystem& RealFileSystem() {
  static WindowsFileSystem fileSystem;
  return fileSystem;
}

std::string AbsolutePath(const std::string& path) {
  const std::wstring wide = Utf8ToWide(path.empty() ? "." : path);
  std::wstring full(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
    if (length == 0) return path;
    if (length < full.size()) {
      full.resize(length);
      return WideToUtf8(full);
    }
    full.resize(length);
  }
}

std::string ExecutablePath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    // A full buffer means the path was cut: try again with more room.
    if (length < path.size()) {
      path.resize(length);
      return WideToUtf8(path);
    }
    path.resize(path.size() * 2);
  }
}

bool IsInTemporaryFolder(const std::string& path) {
  // Both in their long form: the temporary folder is often given in the
  // short (8.3) form of its names.
  auto longForm = [](const std::wstring& shortForm) {
    std::wstring result(MAX_PATH, L'\0');
    const DWORD length = GetLongPathNameW(shortForm.c_str(), result.data(), MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return shortForm;
    result.resize(length);
    return result;
  };
  std::wstring temporary(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(temporary.size()), temporary.data());
  if (length == 0 || length > temporary.size()) return false;
  temporary.resize(length);
  std::wstring folder = longForm(temporary);
  if (folder.empty()) return false;
  if (folder.back() != L'\\') folder += L'\\';
  const std::wstring file = longForm(Utf8ToWide(path));
  return file.size() > folder.size() &&
         CompareStringOrdinal(file.c_str(), static_cast<int>(folder.size()), folder.c_str(),
                              static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace platform
