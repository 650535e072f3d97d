#include "conversion/month_merge.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <numeric>
#include <utility>

#include "conversion/written_number.h"

namespace {

constexpr std::size_t kMinutesOfMonth = 31 * 24 * 60;
constexpr std::uint32_t kNoLine = static_cast<std::uint32_t>(-1);

// The indexes of lines in the order of their minutes, stable.
template <typename Lines>
std::vector<std::size_t> ByMinute(const Lines& lines, bool inOrder) {
  std::vector<std::size_t> indexes(lines.size());
  std::iota(indexes.begin(), indexes.end(), std::size_t{0});
  if (!inOrder)
    std::ranges::stable_sort(indexes, {}, [&](std::size_t i) { return lines[i].minute; });
  return indexes;
}

// Whether a field from p on is the usual number of a log: an optional "-",
// digits and optionally the decimal separator and digits, at most 15 digits
// in all, which ReadWrittenNumber reads as it stands; sets p to its end,
// the list separator or the end of the line.
bool PlainNumber(const char*& p, const char* end, char list, char decimal) {
  if (p != end && *p == '-') ++p;
  if (std::endian::native == std::endian::little && end - p >= 8) {
    // A field of up to seven bytes is found in eight bytes at once: the
    // bytes that are not digits are marked, the first must end the whole
    // part, and when it is the decimal separator, the next must end the
    // fraction. Seven bytes hold fewer than 15 digits.
    constexpr std::uint64_t kEachByte = 0x0101010101010101;
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    const std::uint64_t fromZero = bytes ^ (kEachByte * '0');
    // A byte is a digit when it is below 10 from '0': adding 0x76 to its
    // low seven bits carries into the eighth bit from 10 on, and no byte
    // carries into the next.
    std::uint64_t others =
        (((fromZero & kEachByte * 0x7F) + kEachByte * 0x76) | fromZero) & (kEachByte * 0x80);
    if (others != 0) {
      const auto byteAt = [](std::uint64_t marks) {
        return static_cast<std::size_t>(std::countr_zero(marks)) / 8;
      };
      std::size_t at = byteAt(others);
      if (at == 0) return false;
      if (p[at] == decimal) {
        const std::size_t point = at;
        others &= others - 1;
        if (others != 0) {
          at = byteAt(others);
          if (at == point + 1) return false;
          p += at;
          return *p == list;
        }
      } else {
        p += at;
        return *p == list;
      }
    }
  }
  const char* const start = p;
  while (p != end && static_cast<unsigned char>(*p - '0') < 10) ++p;
  if (p == start) return false;
  std::ptrdiff_t digits = p - start;
  if (p != end && *p == decimal) {
    const char* const fraction = ++p;
    while (p != end && static_cast<unsigned char>(*p - '0') < 10) ++p;
    if (p == fraction) return false;
    digits += p - fraction;
  }
  return (p == end || *p == list) && digits <= 15;
}

// The date of the line read before, and the minute of month at which that
// day starts.
struct LastDay {
  std::string date;
  std::int32_t start = 0;
  bool valid = false;
};

// The minute of month of a line's date and time as ReadLogMinute reads it;
// a date read on the line before is not read again: its day start and the
// time of day give the minute.
std::optional<std::int32_t> ReadMinute(std::string_view date, std::string_view time,
                                       const LogSeparators& separators, int year, int month,
                                       LastDay& day) {
  if (day.valid && date == day.date) {
    const std::optional<std::int32_t> ofDay = ReadLogMinuteOfDay(time, separators.time);
    if (!ofDay) return std::nullopt;
    return day.start + *ofDay;
  }
  const std::optional<std::int32_t> minute = ReadLogMinute(date, time, separators, year, month);
  if (minute) {
    constexpr std::int32_t kMinutesOfDay = 24 * 60;
    day.date.assign(date);
    day.start = *minute - *minute % kMinutesOfDay;
    day.valid = true;
  }
  return minute;
}

// The minute of a line that ReadExistingLogLine reads, without allocating;
// nothing for every line it cannot read (ReadExistingLogLine then decides,
// and gives the reason). The numbers read as ReadLogNumber reads them
// (ReadWrittenNumber).
std::optional<std::int32_t> ReadableMinute(std::string_view line, const LogSeparators& separators,
                                           std::size_t fields, int year, int month, LastDay& day) {
  const std::string_view list = separators.list;
  if (list.empty() || std::memchr(line.data(), '\0', line.size()) != nullptr) return std::nullopt;
  if (list.size() == 1 && separators.decimal.size() == 1 && list != separators.decimal) {
    // One pass over the usual line; a field of any other form is read as
    // below.
    const char* const end = line.data() + line.size();
    const char* p = static_cast<const char*>(std::memchr(line.data(), list[0], line.size()));
    if (p == nullptr) return std::nullopt;
    const char* time = p + 1;
    p = static_cast<const char*>(std::memchr(time, list[0], static_cast<std::size_t>(end - time)));
    const std::optional<std::int32_t> minute = ReadMinute(
        {line.data(), static_cast<std::size_t>(time - 1 - line.data())},
        {time, static_cast<std::size_t>((p ? p : end) - time)}, separators, year, month, day);
    if (!minute) return std::nullopt;
    std::size_t count = 2;
    while (p != nullptr && p != end) {
      const char* field = ++p;
      ++count;
      if (!PlainNumber(p, end, list[0], separators.decimal[0])) {
        p = static_cast<const char*>(
            std::memchr(field, list[0], static_cast<std::size_t>(end - field)));
        if (!ReadWrittenNumber({field, static_cast<std::size_t>((p ? p : end) - field)},
                               separators.decimal)) {
          return std::nullopt;
        }
      }
    }
    if (count < fields) return std::nullopt;
    return minute;
  }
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

// A 64-bit hash of a line's bytes, eight at a time, as strong on 32-bit
// machines as on 64-bit ones (which std::hash is not). Each step is a
// bijection of the hash so far for a given word, so lines that differ in
// one word only never share a hash.
std::uint64_t LineHash(std::string_view line) {
  constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15;
  std::uint64_t hash = line.size() * kMultiplier;
  const auto mix = [&hash](std::uint64_t word) {
    hash = (hash ^ word) * kMultiplier;
    hash ^= hash >> 29;
  };
  // Whole words with a copy of fixed size, which compiles to one load; the
  // last few bytes, if any, padded with zeros.
  std::size_t at = 0;
  for (; line.size() - at >= 8; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, line.data() + at, 8);
    mix(word);
  }
  if (at < line.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, line.data() + at, line.size() - at);
    mix(word);
  }
  return hash;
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
  files_ = &files;
  existingText_.Open(files, path_);
  pass_ = Pass::Read;
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  std::size_t offset = 0;
  if (const auto first = existingText_.LineAt(0)) {
    byteOrderMark_ = first->line.starts_with(kByteOrderMark);
    if (byteOrderMark_) offset = kByteOrderMark.size();
  }
  std::int32_t number = 0;
  // An empty line stays after the line before it: it takes that line's
  // minute (the first minute at the start).
  std::int32_t minute = 0;
  LastDay day;
  while (const auto found = existingText_.LineAt(offset)) {
    const std::string_view line = found->line;
    ++number;
    crLfOnly_ = crLfOnly_ && found->ending == 2;
    if (!line.empty()) {
      std::optional<std::int32_t> read =
          ReadableMinute(line, separators_, fields_, year_, month_, day);
      if (!read) {
        // The one-pass check is a shortcut: the full reader decides, and
        // gives the reason.
        ReadLogLine full = ReadExistingLogLine(line, separators_, fields_, year_, month_);
        if (!full.minute) {
          if (auto hint = SeparatorHint(line, separators_, fields_, year_, month_)) {
            full.reason += "; " + *hint;
          }
          existingText_.Close();
          return Unreadable{number, std::move(full.reason)};
        }
        read = full.minute;
      }
      existingInOrder_ = existingInOrder_ && *read >= minute;
      minute = *read;
      ++existingKept_;
      if (onExisting_) onExisting_(line);
    }
    existing_.push_back({minute, static_cast<std::uint32_t>(line.size()), offset});
    existingHashes_.push_back(LineHash(line));
    offset += line.size() + found->ending;
  }
  existingText_.Close();
  firstOfMinute_.assign(kMinutesOfMonth, kNoLine);
  for (std::size_t i = 0; i < existing_.size(); ++i) {
    std::uint32_t& first = firstOfMinute_[static_cast<std::size_t>(existing_[i].minute)];
    if (existing_[i].length != 0 && first == kNoLine) first = static_cast<std::uint32_t>(i);
  }
  return std::nullopt;
}

void MonthMerge::AddConverted(const Timestamp& timestamp, std::string_view text) {
  const std::int32_t minute = MinuteOfMonth(timestamp);
  const std::size_t number = convertedTaken_++;
  if (!firstOfMinute_.empty()) {
    const std::uint32_t first = firstOfMinute_[static_cast<std::size_t>(minute)];
    if (first != kNoLine) {
      ++alreadyPresent_;
      if (onShared_) {
        if (pass_ != Pass::Shared) {
          existingText_.Open(*files_, path_);
          pass_ = Pass::Shared;
        }
        const StampedLine& line = existing_[first];
        onShared_(existingText_.Bytes(line.offset, line.length), text);
      }
      return;
    }
  }
  if (!converted_.empty() && minute < converted_.back().minute) convertedInOrder_ = false;
  if (convertedBlocks_.empty() ||
      convertedBlocks_.back().size() + text.size() > convertedBlocks_.back().capacity()) {
    convertedBlocks_.emplace_back().reserve(std::max(kBlockBytes, text.size()));
  }
  std::string& block = convertedBlocks_.back();
  converted_.push_back({minute, static_cast<std::uint32_t>(text.size()), block.size()});
  taken_.push_back({number, convertedBlocks_.size() - 1});
  block.append(text);
}

void MonthMerge::Merge() {
  existingText_.Close();
  pass_ = Pass::None;
  const std::vector<std::size_t> existing = ByMinute(existing_, existingInOrder_);
  const std::vector<std::size_t> converted = ByMinute(converted_, convertedInOrder_);
  unchanged_ = existed_ && crLfOnly_ && existingInOrder_ && converted.empty() && !existing_.empty();

  order_.clear();
  order_.reserve(existing.size() + converted.size());
  auto e = existing.begin();
  auto c = converted.begin();
  while (e != existing.end() || c != converted.end()) {
    if (c == converted.end() ||
        (e != existing.end() && existing_[*e].minute <= converted_[*c].minute)) {
      order_.push_back(static_cast<std::uint32_t>(*e++) | kExisting);
    } else {
      order_.push_back(static_cast<std::uint32_t>(*c++));
    }
  }
}

std::string_view MonthMerge::Line(std::size_t i) {
  const std::uint32_t placed = order_[i];
  const std::size_t slot = placed & ~kExisting;
  if ((placed & kExisting) == 0) {
    const StampedLine& line = converted_[slot];
    return {convertedBlocks_[taken_[slot].block].data() + line.offset, line.length};
  }
  if (pass_ != Pass::Lines) {
    existingText_.Open(*files_, path_);
    pass_ = Pass::Lines;
  }
  const StampedLine& line = existing_[slot];
  return existingText_.Bytes(line.offset, line.length);
}

void MonthMerge::ForgetText() {
  existingText_.Close();
  existingText_ = Window();
  std::vector<std::string>().swap(convertedBlocks_);
}

bool MonthMerge::KeptAsItWas(std::size_t i, std::string_view text) const {
  const std::size_t slot = order_[i] & ~kExisting;
  return existing_[slot].length == text.size() && existingHashes_[slot] == LineHash(text);
}

void MonthMerge::Window::Open(platform::FileSystem& files, const std::string& path) {
  files_ = &files;
  path_ = path;
  file_ = files.OpenRead(path);
  bytes_.clear();
  start_ = 0;
  ended_ = whole_ = false;
  lf_ = cr_ = Search();
}

void MonthMerge::Window::Close() { file_.reset(); }

bool MonthMerge::Window::ReadMore(std::size_t offset) {
  if (ended_) return false;
  if (!file_) throw platform::FileError(path_ + " could not be read again");
  if (!whole_ && offset > start_) {
    const std::size_t drop = std::min(offset - start_, bytes_.size());
    bytes_.DropFront(drop);
    start_ += drop;
  }
  const std::size_t kept = bytes_.size();
  bytes_.Resize(kept + kChunkBytes);
  const std::size_t read = file_->Read(bytes_.data() + kept, kChunkBytes);
  bytes_.Resize(kept + read);
  ended_ = read == 0;
  return !ended_;
}

void MonthMerge::Window::Buffer::DropFront(std::size_t count) {
  std::memmove(data_.get(), data_.get() + count, size_ - count);
  size_ -= count;
}

void MonthMerge::Window::Buffer::Resize(std::size_t size) {
  if (size > room_) {
    const std::size_t room = std::max(size, 2 * room_);
    std::unique_ptr<char[]> data = std::make_unique_for_overwrite<char[]>(room);
    if (size_ != 0) std::memcpy(data.get(), data_.get(), size_);
    data_ = std::move(data);
    room_ = room;
  }
  size_ = size;
}

void MonthMerge::Window::ReadWhole() {
  Open(*files_, path_);
  whole_ = true;
  while (ReadMore(0)) {
  }
}

std::size_t MonthMerge::Window::Next(Search& search, char c, std::size_t offset) {
  const std::size_t end = start_ + bytes_.size();
  if (search.valid && search.from <= offset &&
      (search.at != std::string::npos ? search.at >= offset : search.to == end)) {
    return search.at;
  }
  // Where no c was found before, it is not looked for again.
  std::size_t from = offset;
  if (search.valid && search.at == std::string::npos && search.from <= offset &&
      search.to > offset) {
    from = search.to;
  }
  const void* found = std::memchr(bytes_.data() + (from - start_), c, end - from);
  search = {offset,
            found
                ? start_ + static_cast<std::size_t>(static_cast<const char*>(found) - bytes_.data())
                : std::string::npos,
            end, true};
  return search.at;
}

std::optional<MonthMerge::Window::Found> MonthMerge::Window::LineAt(std::size_t offset) {
  if (offset < start_) ReadWhole();
  for (;;) {
    const std::size_t end = start_ + bytes_.size();
    if (offset < end) {
      const std::size_t at = std::min(Next(lf_, '\n', offset), Next(cr_, '\r', offset));
      const char* const base = bytes_.data() - start_;
      if (at != std::string::npos && (at + 1 < end || base[at] == '\n' || ended_)) {
        const std::size_t ending = base[at] == '\r' && at + 1 < end && base[at + 1] == '\n' ? 2 : 1;
        return Found{{base + offset, at - offset}, ending};
      }
      if (ended_) return Found{{base + offset, end - offset}, 0};
    } else if (ended_) {
      return std::nullopt;
    }
    ReadMore(offset);
  }
}

std::string_view MonthMerge::Window::Bytes(std::size_t offset, std::size_t length) {
  if (offset < start_) ReadWhole();
  while (start_ + bytes_.size() < offset + length) {
    if (!ReadMore(offset)) throw platform::FileError(path_ + " became shorter while it was read");
  }
  return {bytes_.data() + (offset - start_), length};
}
