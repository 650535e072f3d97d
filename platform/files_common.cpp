#include "platform/files.h"

#include <exception>

namespace platform {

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

std::string CannotReplaceMessage(const std::string& to, const std::string& reason) {
  return "Cannot replace file \"" + to + "\". " + reason;
}

namespace {

std::size_t NameStart(const std::string& path) {
  std::size_t cut = path.size();
  while (cut > 0 && !IsPathSeparator(path[cut - 1])) --cut;
  return cut;
}

}  // namespace

std::string FileNameOf(const std::string& path) { return path.substr(NameStart(path)); }

std::string FolderOf(const std::string& path) {
  const std::size_t cut = NameStart(path);
  return cut == 0 ? std::string() : path.substr(0, cut - 1);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (IsPathSeparator(folder.back())) return folder + name;
  return folder + kPathSeparator + name;
}

namespace {

char FoldCase(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy wildcard matching with one backtrack point, linear in practice.
  std::size_t n = 0, m = 0;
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
  return m == mask.size();
}

std::string ReadWholeFile(FileSystem& files, const std::string& path) {
  const std::unique_ptr<InputFile> file = files.OpenRead(path);
  std::string bytes;
  char buffer[1 << 16];
  while (const std::size_t n = file->Read(buffer, sizeof buffer)) bytes.append(buffer, n);
  return bytes;
}

}  // namespace platform
