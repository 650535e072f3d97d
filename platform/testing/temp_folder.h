// A fresh folder for one test, under the system's temporary folder, removed
// with everything in it afterwards. Paths and names are UTF-8.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace platform::testing {

// The path of UTF-8 text, whatever the platform's narrow encoding.
std::filesystem::path PathOf(const std::string& utf8);

// The UTF-8 text of a path. On Windows path::string() would give the ANSI
// code page, which loses the characters outside it.
std::string Utf8Of(const std::filesystem::path& path);

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& path() const { return path_; }
  // path()/name
  std::string operator/(const std::string& name) const;

  // The file name (relative to path()) with exactly these bytes.
  void Write(const std::string& name, const std::string& bytes) const;
  // The bytes of the file name; throws when it cannot be read.
  std::string Read(const std::string& name) const;
  bool Exists(const std::string& name) const;
  void MakeFolder(const std::string& name) const;
  // Removes the file name if it is there.
  void Remove(const std::string& name) const;
  // Names of the entries of the folder name, sorted.
  std::vector<std::string> Files(const std::string& name) const;

 private:
  std::string path_;
};

}  // namespace platform::testing
