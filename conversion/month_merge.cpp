#include "conversion/month_merge.h"

#include <algorithm>
#include <numeric>
#include <utility>

namespace {

constexpr std::size_t kMinutesOfMonth = 31 * 24 * 60;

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
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  byteOrderMark_ = bytes.starts_with(kByteOrderMark);
  std::int32_t number = 0;
  std::size_t start = byteOrderMark_ ? kByteOrderMark.size() : 0;
  // An empty line stays after the line before it: it takes that line's
  // minute (the first minute at the start).
  std::int32_t minute = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find_first_of("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    const std::string_view line(bytes.data() + start, end - start);
    ++number;
    start = end + (bytes.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    if (!line.empty()) {
      ReadLogLine read = ReadExistingLogLine(line, separators_, fields_, year_, month_);
      if (!read.minute) {
        if (auto hint = SeparatorHint(line, separators_, fields_, year_, month_)) {
          read.reason += "; " + *hint;
        }
        return Unreadable{number, std::move(read.reason)};
      }
      minute = *read.minute;
      ++existingKept_;
    }
    existing_.push_back({minute, std::string(line)});
  }
  return std::nullopt;
}

void MonthMerge::AddConverted(const Timestamp& timestamp, std::string text) {
  converted_.push_back({MinuteOfMonth(timestamp), std::move(text)});
}

void MonthMerge::Merge() {
  std::vector<bool> present(kMinutesOfMonth);
  for (const StampedLine& line : existing_) {
    if (!line.text.empty()) present[static_cast<std::size_t>(line.minute)] = true;
  }
  const std::vector<std::size_t> existing = ByMinute(existing_);
  std::vector<std::size_t> converted = ByMinute(converted_);
  const std::size_t before = converted.size();
  leftOut_.clear();
  std::erase_if(converted, [&](std::size_t i) {
    if (!present[static_cast<std::size_t>(converted_[i].minute)]) return false;
    leftOut_.push_back(i);
    return true;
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

std::vector<std::string_view> MonthMerge::ExistingLines() const {
  std::vector<std::string_view> lines;
  lines.reserve(existing_.size());
  for (const StampedLine& line : existing_) {
    if (!line.text.empty()) lines.push_back(line.text);
  }
  return lines;
}

std::vector<SharedMinute> MonthMerge::SharedMinutes() const {
  // The first existing line of each minute.
  std::vector<const std::string*> first(kMinutesOfMonth, nullptr);
  for (const StampedLine& line : existing_) {
    auto& slot = first[static_cast<std::size_t>(line.minute)];
    if (!line.text.empty() && !slot) slot = &line.text;
  }
  std::vector<SharedMinute> shared;
  shared.reserve(leftOut_.size());
  for (std::size_t i : leftOut_) {
    shared.push_back({*first[static_cast<std::size_t>(converted_[i].minute)], converted_[i].text});
  }
  return shared;
}
