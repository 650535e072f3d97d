#include "test_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// A path from UTF-8 text, whatever the platform's narrow encoding.
fs::path ToPath(const std::string& utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

// UTF-8 text of a path. On Windows path::string() would give the ANSI code
// page, which loses the characters outside it.
std::string ToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

}  // namespace

TempFolder::TempFolder() {
#ifdef _WIN32
  // Tests run in parallel processes: a name of this process's own, and a
  // new one when a folder of that name is left over from an earlier run.
  static int counter = 0;
  const std::string prefix = "wd2brevlo-test-" + std::to_string(GetCurrentProcessId()) + "-";
  for (int attempt = 0; attempt < 1000 && path_.empty(); ++attempt) {
    const fs::path candidate = fs::temp_directory_path() / (prefix + std::to_string(++counter));
    if (fs::create_directory(candidate)) path_ = ToUtf8(candidate);
  }
  if (path_.empty()) throw std::runtime_error("Cannot create a temporary folder");
#else
  std::string pattern = ToUtf8(fs::temp_directory_path() / "wd2brevlo-test-XXXXXX");
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
#endif
}

TempFolder::~TempFolder() {
  std::error_code error;
  fs::permissions(ToPath(path_), fs::perms::owner_all, fs::perm_options::add, error);
  fs::remove_all(ToPath(path_), error);
}

std::string TempFolder::operator/(const std::string& name) const {
  return platform::JoinPath(path_, name);
}

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(ToPath(*this / name), std::ios::binary);
  out << bytes;
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(ToPath(*this / name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

bool TempFolder::Exists(const std::string& name) const { return fs::exists(ToPath(*this / name)); }

void TempFolder::MakeFolder(const std::string& name) const {
  fs::create_directories(ToPath(*this / name));
}

void TempFolder::Remove(const std::string& name) const {
  std::error_code error;
  fs::remove(ToPath(*this / name), error);
}

std::size_t StringInputFile::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
  std::copy_n(bytes_.data() + pos_, n, buffer);
  pos_ += n;
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}
