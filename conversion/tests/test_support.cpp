#include "test_support.h"

#include <algorithm>
#include <cstdio>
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

const char* const kHeader =
    "day month year hour minute temperature humidity dewpoint barometer windspeed gustspeed "
    "direction rainlastmin dailyrain monthlyrain yearlyrain heatindex\r\n";

std::string MainLine(int day, int hour, int minute, const std::string& temp, const std::string& hum,
                     const std::string& dew, const std::string& press, const std::string& wind) {
  char line[200];
  std::snprintf(line, sizeof line,
                "%2d  1 2013 %2d %2d %s  %s %s %s %s 20.0 270  0.000 0.100 0.500 1.000 50.0\r\n",
                day, hour, minute, temp.c_str(), hum.c_str(), dew.c_str(), press.c_str(),
                wind.c_str());
  return line;
}

std::string IndoorLine(const std::string& temp, const std::string& hum) {
  return " 1  1 2013  0  0 " + temp + "  " + hum + "\r\n";
}

std::string VantageLine(const std::string& solar, const std::string& uv, const std::string& et,
                        const std::string& moisture, const std::string& soilTemp) {
  return " 1  1 2013  0  0 " + solar + " " + uv + " " + et + " " + moisture + " " + soilTemp +
         "\r\n";
}

std::vector<std::string> FilesOpenUnder(const std::string& folder) {
  std::vector<std::string> open;
  std::error_code error;
#ifdef _WIN32
  // A file that any handle holds refuses an open that shares nothing.
  for (fs::recursive_directory_iterator entry(ToPath(folder), error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    const HANDLE handle = CreateFileW(entry->path().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      open.push_back(ToUtf8(entry->path()));
    }
  }
#else
  const std::string prefix = ToUtf8(fs::weakly_canonical(ToPath(folder), error)) + "/";
  for (fs::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code unreadable;  // the iterator's own descriptor is gone by now
    const std::string target = ToUtf8(fs::read_symlink(entry->path(), unreadable));
    if (!unreadable && target.starts_with(prefix)) open.push_back(target);
  }
#endif
  if (error) open.push_back("(cannot list open files: " + error.message() + ")");
  return open;
}

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    columns.push_back(line.substr(start, comma - start));
  }
  columns.push_back(line.substr(start));
  return columns;
}
