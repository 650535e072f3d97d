/*
 * Makes a uniquely named folder under the system temporary folder, builds paths in it with
 * operator/ and JoinPath, and reads, writes, lists and removes its entries through std::filesystem
 * paths made from UTF-8 text. The destructor restores owner rights on the top folder and removes
 * it with all its contents, ignoring errors.
 */
#include "platform/testing/temp_folder.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <system_error>

#include "platform/files.h"

namespace fs = std::filesystem;

namespace platform::testing {

fs::path PathOf(const std::string& utf8) {
  // The bytes are taken as char8_t, so the path is built from UTF-8 rather than the narrow
  // encoding.
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string Utf8Of(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempFolder::TempFolder() {
  // Tests run in parallel processes: the name carries a random part, and a
  // name that exists already is not taken.
  const fs::path base = fs::temp_directory_path();
  std::random_device random;
  for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
    const fs::path candidate = base / ("wd2brevlo-test-" + std::to_string(random()));
    // create_directory returns false when the name exists, so a clash tries another random name;
    // other errors throw.
    if (fs::create_directory(candidate)) path_ = Utf8Of(candidate);
  }
  if (path_.empty()) throw std::runtime_error("Cannot create a temporary folder");
}

TempFolder::~TempFolder() {
  // Tests may take rights away; they come back so that everything goes.
  std::error_code ignored;
  // Rights are restored on the top folder only; both steps report failures through ignored instead
  // of throwing them.
  fs::permissions(PathOf(path_), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(PathOf(path_), ignored);
}

std::string TempFolder::operator/(const std::string& name) const { return JoinPath(path_, name); }

void TempFolder::Write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(PathOf(*this / name), std::ios::binary);
  out << bytes;
  if (!out) throw std::runtime_error("Cannot write " + (*this / name));
}

std::string TempFolder::Read(const std::string& name) const {
  std::ifstream in(PathOf(*this / name), std::ios::binary);
  if (!in) throw std::runtime_error("Cannot read " + (*this / name));
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool TempFolder::Exists(const std::string& name) const { return fs::exists(PathOf(*this / name)); }

void TempFolder::MakeFolder(const std::string& name) const {
  fs::create_directories(PathOf(*this / name));
}

void TempFolder::Remove(const std::string& name) const {
  std::error_code ignored;
  fs::remove(PathOf(*this / name), ignored);
}

std::vector<std::string> TempFolder::Files(const std::string& name) const {
  std::vector<std::string> names;
  // Throws filesystem_error when the folder cannot be opened; sorting makes the result independent
  // of the directory's own order.
  for (const auto& entry : fs::directory_iterator(PathOf(*this / name))) {
    names.push_back(Utf8Of(entry.path().filename()));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace platform::testing
