#include "conversion/month_merge.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

// The indexes of lines in the order of their minutes, stable.
template <typename Lines>
std::vector<std::size_t> ByMinute(const Lines& lines) {
  std::vector<std::size_t> indexes(lines.size());
  std::iota(indexes.begin(), indexes.end(), std::size_t{0});
  std::ranges::stable_sort(indexes, {}, [&](std::size_t i) { return lines[i].minute; });
  return indexes;
}

}  // namespace

MonthMerge::MonthMerge(std::string path, std::size_t fields, LogSeparators separators, int year,
                       int month)
    : path_(std::move(path)),
      fields_(fields),
      separators_(std::move(separators)),
      year_(year),
      month_(month) {}

std::optional<MonthMerge::Unreadable> MonthMerge::ReadExisting(platform::FileSystem& files) {
  existed_ = files.FileExists(path_);
  if (!existed_) return std::nullopt;
  const std::string bytes = platform::ReadWholeFile(files, path_);
  std::int32_t number = 0;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    ++number;
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (line.empty()) continue;
    ReadLogLine read = ReadExistingLogLine(line, separators_, fields_, year_, month_);
    if (!read.minute) return Unreadable{number, std::move(read.reason)};
    existing_.push_back({*read.minute, std::string(line)});
  }
  return std::nullopt;
}

void MonthMerge::AddConverted(const Timestamp& timestamp, std::string text) {
  converted_.push_back({MinuteOfMonth(timestamp), std::move(text)});
}

void MonthMerge::Merge() {
  constexpr std::size_t kMinutesOfMonth = 31 * 24 * 60;
  std::vector<bool> present(kMinutesOfMonth);
  for (const StampedLine& line : existing_) present[static_cast<std::size_t>(line.minute)] = true;
  const std::vector<std::size_t> existing = ByMinute(existing_);
  std::vector<std::size_t> converted = ByMinute(converted_);
  const std::size_t before = converted.size();
  std::erase_if(converted, [&](std::size_t i) {
    return present[static_cast<std::size_t>(converted_[i].minute)];
  });
  alreadyPresent_ = static_cast<std::int32_t>(before - converted.size());

  order_.clear();
  order_.reserve(existing.size() + converted.size());
  auto e = existing.begin();
  auto c = converted.begin();
  while (e != existing.end() || c != converted.end()) {
    if (c == converted.end() ||
        (e != existing.end() && existing_[*e].minute <= converted_[*c].minute)) {
      order_.push_back({true, *e++});
    } else {
      order_.push_back({false, *c++});
    }
  }
}
