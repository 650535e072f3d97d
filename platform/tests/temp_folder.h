// A fresh folder for one test, under the system's temporary folder, removed
// with everything in it afterwards. Paths are UTF-8.
#pragma once

#include <filesystem>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

#include "platform/files.h"

namespace platform::testing {

// The path of UTF-8 text, whatever the platform's narrow encoding.
inline std::filesystem::path PathOf(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// The UTF-8 text of a path.
inline std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class TempFolder {
 public:
  // Tests may run in parallel processes: the name carries a random part,
  // and a name that exists already is not taken.
  TempFolder() {
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    std::random_device random;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate =
          base / ("wd2brevlo-platform-" + std::to_string(random()));
      if (std::filesystem::create_directory(candidate)) path_ = Utf8Of(candidate);
    }
    if (path_.empty()) throw std::runtime_error("Cannot create a temporary folder");
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(PathOf(path_), ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return JoinPath(path_, name); }

 private:
  std::string path_;
};

}  // namespace platform::testing
