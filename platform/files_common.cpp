/*
 * Holds the parts of the file interface that every platform shares. The default WriteLine is built
 * on Write, and the messages for failed opens, listings and replaces are built here, with
 * FileInUseError made from them. Paths are split and joined on the platform's separators, and "*"
 * masks are matched without regard to case. Whole files are read and compared through any
 * FileSystem's InputFile, and the default FindFileUsers calls FindFileUser once per path.
 */
#include "platform/files.h"

#include <cstring>
#include <exception>
#include <utility>

namespace platform {

// The ending is still written after text fails, and only the first failure is rethrown, so a
// failure of the ending alone surfaces only after both writes.
void OutputFile::WriteLine(std::string_view text, std::string_view ending) {
  std::exception_ptr failure;
  try {
    Write(text);
  } catch (const std::exception&) {
    failure = std::current_exception();
  }
  try {
    Write(ending);
  } catch (const std::exception&) {
    if (!failure) failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
}

std::string CannotOpenMessage(const std::string& path, const std::string& reason) {
  return "Cannot open file \"" + path + "\". " + reason;
}

std::string CannotListMessage(const std::string& folder, const std::string& reason) {
  return "Cannot list folder \"" + folder + "\". " + reason;
}

// A pid of zero or below means the holder is unknown; the name is added only when known, so {4711,
// ""} gives "process 4711".
std::string ProcessText(const FileUser& user) {
  if (user.pid <= 0) return "another process";
  std::string text = "process " + std::to_string(user.pid);
  if (!user.name.empty()) text += " (" + user.name + ")";
  return text;
}

FileInUseError::FileInUseError(const std::string& path, FileUser user)
    : FileError(CannotReplaceMessage(path, "The file is open in " + ProcessText(user) + ".")),
      user_(std::move(user)) {}

std::string CannotReplaceMessage(const std::string& to, const std::string& reason) {
  return "Cannot replace file \"" + to + "\". " + reason;
}

namespace {

// Index just past the last separator, or 0 for a bare name: "a/b.txt" gives 2.
std::size_t NameStart(const std::string& path) {
  std::size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  return cut;
}

}  // namespace

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderOf(const std::string& path) {
  const std::size_t cut = NameStart(path);
  // cut - 1 drops the separator itself: "a/b.txt" gives "a", "b.txt" gives "".
  return cut == 0 ? std::string() : path.substr(0, cut - 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  // A folder that already ends in a separator gets none added: "a/" and "b" give "a/b".
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + kPathSeparator + name;
}

namespace {

// Only ASCII letters are folded; bytes of multi-byte UTF-8 characters stay as they are and must
// match exactly.
char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy wildcard matching with one backtrack point, linear in practice.
  std::size_t n = 0, m = 0;
  // starMask is the last '*' seen and starName the name position where matching after it resumes;
  // on a mismatch the star takes one more name character. For "report.csv" against "*.csv", the
  // star grows until n reaches 6, where ".csv" matches.
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size() && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (m < mask.size() && FoldCase(mask[m]) == FoldCase(name[n])) {
      ++m;
      ++n;
    } else if (starMask != std::string_view::npos) {
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < mask.size() && mask[m] == '*') ++m;
  // Stars left at the end of the mask match nothing, so "a*" matches "a".
  return m == mask.size();
}

// Reads in 64 KiB chunks until Read returns 0.
std::string ReadWholeFile(FileSystem& files, const std::string& path) {
  const std::unique_ptr<InputFile> file = files.OpenRead(path);
  std::string bytes;
  char buffer[1 << 16];
  while (const std::size_t n = file->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

bool SameContents(FileSystem& files, const std::string& a, const std::string& b) {
  const std::unique_ptr<InputFile> first = files.OpenRead(a);
  const std::unique_ptr<InputFile> second = files.OpenRead(b);
  constexpr std::size_t kChunk = 1 << 16;
  const auto bufferA = std::make_unique<char[]>(kChunk);
  const auto bufferB = std::make_unique<char[]>(kChunk);
  for (;;) {
    // Reads may return less than asked: fill both chunks before comparing.
    const auto fill = [&](InputFile& file, char* buffer) {
      std::size_t got = 0;
      while (got < kChunk) {
        const std::size_t n = file.Read(buffer + got, kChunk - got);
        if (n == 0) break;
        got += n;
      }
      return got;
    };
    const std::size_t gotA = fill(*first, bufferA.get());
    const std::size_t gotB = fill(*second, bufferB.get());
    // Unequal counts mean one file ended before the other.
    if (gotA != gotB || std::memcmp(bufferA.get(), bufferB.get(), gotA) != 0) return false;
    // A short chunk means fill saw Read return 0 for both files, and all bytes so far were equal;
    // two files of exactly 64 KiB end on a second round that reads 0 from each.
    if (gotA < kChunk) return true;
  }
}

std::vector<std::optional<FileUser>> FileSystem::FindFileUsers(
    const std::vector<std::string>& paths) {
  std::vector<std::optional<FileUser>> users;
  for (const std::string& path : paths) users.push_back(FindFileUser(path));
  return users;
}

}  // namespace platform
