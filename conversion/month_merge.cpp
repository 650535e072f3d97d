#include "conversion/month_merge.h"

#include <algorithm>
#include <cstring>
#include <numeric>
#include <utility>

#include "conversion/written_number.h"

namespace {

constexpr std::size_t kMinutesOfMonth = 31 * 24 * 60;

// The indexes of lines in the order of their minutes, stable.
template <typename Lines>
std::vector<std::size_t> ByMinute(const Lines& lines, bool inOrder) {
  std::vector<std::size_t> indexes(lines.size());
  std::iota(indexes.begin(), indexes.end(), std::size_t{0});
  if (!inOrder)
    std::ranges::stable_sort(indexes, {}, [&](std::size_t i) { return lines[i].minute; });
  return indexes;
}

// The minute of a line that ReadExistingLogLine reads, without allocating;
// nothing for every line it cannot read, whose reason it then gives. The
// numbers read as ReadLogNumber reads them (ReadWrittenNumber).
std::optional<std::int32_t> ReadableMinute(std::string_view line, const LogSeparators& separators,
                                           std::size_t fields, int year, int month) {
  const std::string_view list = separators.list;
  if (list.empty() || std::memchr(line.data(), '\0', line.size()) != nullptr) return std::nullopt;
  std::string_view date;
  std::optional<std::int32_t> minute;
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    std::size_t at = line.find(list, start);
    const std::string_view field =
        line.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
    if (count == 0) {
      date = field;
    } else if (count == 1) {
      minute = ReadLogMinute(date, field, separators, year, month);
      if (!minute) return std::nullopt;
    } else if (!ReadWrittenNumber(field, separators.decimal)) {
      return std::nullopt;
    }
    if (at == std::string_view::npos) break;
    start = at + list.size();
  }
  if (count + 1 < fields) return std::nullopt;
  return minute;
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
  existingBytes_ = platform::ReadWholeFile(files, path_);
  const std::string_view bytes = existingBytes_;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  byteOrderMark_ = bytes.starts_with(kByteOrderMark);
  std::int32_t number = 0;
  std::size_t start = byteOrderMark_ ? kByteOrderMark.size() : 0;
  // An empty line stays after the line before it: it takes that line's
  // minute (the first minute at the start).
  std::int32_t minute = 0;
  while (start < bytes.size()) {
    std::size_t end = start;
    while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r') ++end;
    const std::string_view line = bytes.substr(start, end - start);
    ++number;
    const bool crLf = bytes.compare(end, 2, "\r\n") == 0;
    crLfOnly_ = crLfOnly_ && crLf;
    const std::size_t offset = start;
    start = end + (crLf ? 2 : 1);
    if (!line.empty()) {
      const std::optional<std::int32_t> read =
          ReadableMinute(line, separators_, fields_, year_, month_);
      if (!read) {
        std::string reason = ReadExistingLogLine(line, separators_, fields_, year_, month_).reason;
        if (auto hint = SeparatorHint(line, separators_, fields_, year_, month_)) {
          reason += "; " + *hint;
        }
        return Unreadable{number, std::move(reason)};
      }
      existingInOrder_ = existingInOrder_ && *read >= minute;
      minute = *read;
      ++existingKept_;
    }
    existing_.push_back({minute, static_cast<std::uint32_t>(line.size()), offset});
  }
  return std::nullopt;
}

void MonthMerge::AddConverted(const Timestamp& timestamp, std::string_view text) {
  const std::int32_t minute = MinuteOfMonth(timestamp);
  if (!converted_.empty() && minute < converted_.back().minute) convertedInOrder_ = false;
  converted_.push_back({minute, static_cast<std::uint32_t>(text.size()), convertedBytes_.size()});
  convertedBytes_.append(text);
}

void MonthMerge::Merge() {
  std::vector<bool> present(kMinutesOfMonth);
  for (const StampedLine& line : existing_) {
    if (line.length != 0) present[static_cast<std::size_t>(line.minute)] = true;
  }
  const std::vector<std::size_t> existing = ByMinute(existing_, existingInOrder_);
  std::vector<std::size_t> converted = ByMinute(converted_, convertedInOrder_);
  const std::size_t before = converted.size();
  leftOut_.clear();
  std::erase_if(converted, [&](std::size_t i) {
    if (!present[static_cast<std::size_t>(converted_[i].minute)]) return false;
    leftOut_.push_back(i);
    return true;
  });
  alreadyPresent_ = static_cast<std::int32_t>(before - converted.size());
  unchanged_ = existed_ && crLfOnly_ && existingInOrder_ && converted.empty() && !existing_.empty();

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

void MonthMerge::ForgetConvertedText() {
  std::string().swap(convertedBytes_);
  std::vector<StampedLine>().swap(converted_);
  std::vector<std::size_t>().swap(leftOut_);
}

std::vector<std::string_view> MonthMerge::ExistingLines() const {
  std::vector<std::string_view> lines;
  lines.reserve(existing_.size());
  for (const StampedLine& line : existing_) {
    if (line.length != 0) lines.push_back(Text(existingBytes_, line));
  }
  return lines;
}

std::vector<SharedMinute> MonthMerge::SharedMinutes() const {
  // The first existing line of each minute.
  constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::vector<std::size_t> first(kMinutesOfMonth, kNone);
  for (std::size_t i = 0; i < existing_.size(); ++i) {
    auto& slot = first[static_cast<std::size_t>(existing_[i].minute)];
    if (existing_[i].length != 0 && slot == kNone) slot = i;
  }
  std::vector<SharedMinute> shared;
  shared.reserve(leftOut_.size());
  for (std::size_t i : leftOut_) {
    shared.push_back(
        {Text(existingBytes_, existing_[first[static_cast<std::size_t>(converted_[i].minute)]]),
         Text(convertedBytes_, converted_[i])});
  }
  return shared;
}
