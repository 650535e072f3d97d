#include "conversion/existing_line.h"

#include <bit>
#include <cstring>

#include "conversion/word_bytes.h"
#include "conversion/written_number.h"

namespace {

// Whether a field from p on is the usual number of a log: an optional "-",
// digits and optionally the decimal separator and digits, at most 15 digits
// in all, which ReadWrittenNumber reads as it stands; sets p to its end,
// the list separator or the end of the line.
bool PlainNumber(const char*& p, const char* end, char list, char decimal) {
  if (p != end && *p == '-') ++p;
  if (kLittleEndian && end - p >= 8) {
    // A field of up to seven bytes is found in eight bytes at once: the
    // bytes that are not digits are marked, the first must end the whole
    // part, and when it is the decimal separator, the next must end the
    // fraction. Seven bytes hold fewer than 15 digits.
    const std::uint64_t fromZero = EightBytes(p) ^ (kEachByte * '0');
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

// Whether the field of line from field on, which ends at the next list
// separator or the line's end, reads as a number; p is set past the plain
// number or, for another form, to the field's end (nullptr at the end of
// the line).
bool NumberField(const char*& p, const char* end, char list, const std::string& decimal) {
  const char* const field = p;
  if (PlainNumber(p, end, list, decimal[0])) return true;
  p = static_cast<const char*>(std::memchr(field, list, static_cast<std::size_t>(end - field)));
  return ReadWrittenNumber({field, static_cast<std::size_t>((p ? p : end) - field)}, decimal)
      .has_value();
}

}  // namespace

ExistingLineReader::ExistingLineReader(const LogSeparators& separators, std::size_t fields,
                                       int year, int month)
    : separators_(separators),
      fields_(fields),
      year_(year),
      month_(month),
      onePass_(separators.list.size() == 1 && separators.decimal.size() == 1 &&
               separators.list != separators.decimal) {}

std::optional<std::int32_t> ExistingLineReader::Minute(std::string_view line) {
  if (separators_.list.empty()) return std::nullopt;
  if (kLittleEndian && lastKnown_ && line.size() == lastSize_) {
    if (const std::optional<std::int32_t> minute = MinuteLikeLast(line)) return minute;
  }
  const std::optional<std::int32_t> minute = MinuteOfLine(line);
  if (minute && onePass_) Remember(line, *minute);
  return minute;
}

std::optional<std::int32_t> ExistingLineReader::MinuteLikeLast(std::string_view line) {
  // The bytes that differ from the last line's, eight at a time (the last
  // eight may overlap the eight before), give the fields that changed. A
  // byte that is or was a list separator would move the fields; a 0 byte
  // belongs to no number.
  const char list = separators_.list[0];
  std::uint64_t changed = 0;
  const auto compare = [&](std::size_t at) {
    std::uint64_t differ =
        NonZeroBytes(EightBytes(line.data() + at) ^ EightBytes(last_.data() + at));
    for (; differ != 0; differ &= differ - 1) {
      const std::size_t byte = at + static_cast<std::size_t>(std::countr_zero(differ)) / 8;
      const std::uint8_t field = fieldOf_[byte];
      if (field == kSeparator || line[byte] == list || line[byte] == '\0') return false;
      changed |= std::uint64_t{1} << field;
    }
    return true;
  };
  std::size_t at = 0;
  for (; line.size() - at >= 8; at += 8) {
    if (!compare(at)) return std::nullopt;
  }
  if (at != line.size() && !compare(line.size() - 8)) return std::nullopt;

  const auto field = [&](std::size_t i) {
    return line.substr(fieldAt_[i], fieldEnd_[i] - fieldAt_[i]);
  };
  std::optional<std::int32_t> minute = lastMinute_;
  if ((changed & 3) != 0) minute = MinuteOf(field(0), field(1));
  if (!minute) return std::nullopt;
  const char* const end = line.data() + line.size();
  for (std::uint64_t numbers = changed & ~std::uint64_t{3}; numbers != 0; numbers &= numbers - 1) {
    const char* p = line.data() + fieldAt_[static_cast<std::size_t>(std::countr_zero(numbers))];
    if (!NumberField(p, end, list, separators_.decimal)) return std::nullopt;
  }
  // The fields stay where they were: only the bytes are taken.
  std::memcpy(last_.data(), line.data(), line.size());
  lastMinute_ = *minute;
  return minute;
}

std::optional<std::int32_t> ExistingLineReader::MinuteOfLine(std::string_view line) {
  const std::string_view list = separators_.list;
  if (std::memchr(line.data(), '\0', line.size()) != nullptr) return std::nullopt;
  if (onePass_) {
    // One pass over the usual line; a field of any other form is read as
    // below.
    const char* const end = line.data() + line.size();
    const char* p = static_cast<const char*>(std::memchr(line.data(), list[0], line.size()));
    if (p == nullptr) return std::nullopt;
    const char* time = p + 1;
    p = static_cast<const char*>(std::memchr(time, list[0], static_cast<std::size_t>(end - time)));
    const std::optional<std::int32_t> minute =
        MinuteOf({line.data(), static_cast<std::size_t>(time - 1 - line.data())},
                 {time, static_cast<std::size_t>((p ? p : end) - time)});
    if (!minute) return std::nullopt;
    std::size_t count = 2;
    while (p != nullptr && p != end) {
      ++p;
      ++count;
      if (!NumberField(p, end, list[0], separators_.decimal)) return std::nullopt;
    }
    if (count < fields_) return std::nullopt;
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
      minute = ReadLogMinute(date, field, separators_, year_, month_);
      if (!minute) return std::nullopt;
    } else if (!ReadWrittenNumber(field, separators_.decimal)) {
      return std::nullopt;
    }
    if (at == std::string_view::npos) break;
    start = at + list.size();
  }
  if (count + 1 < fields_) return std::nullopt;
  return minute;
}

std::optional<std::int32_t> ExistingLineReader::MinuteOf(std::string_view date,
                                                         std::string_view time) {
  if (dayKnown_ && date == date_) {
    const std::optional<std::int32_t> ofDay = ReadLogMinuteOfDay(time, separators_.time);
    if (!ofDay) return std::nullopt;
    return dayStart_ + *ofDay;
  }
  const std::optional<std::int32_t> minute = ReadLogMinute(date, time, separators_, year_, month_);
  if (minute) {
    constexpr std::int32_t kMinutesOfDay = 24 * 60;
    date_.assign(date);
    dayStart_ = *minute - *minute % kMinutesOfDay;
    dayKnown_ = true;
  }
  return minute;
}

void ExistingLineReader::Remember(std::string_view line, std::int32_t minute) {
  lastKnown_ = false;
  if (line.size() < 8) return;
  fieldOf_.assign(line.size(), kSeparator);
  std::size_t field = 0;
  std::size_t start = 0;
  for (std::size_t at = 0;; ++at) {
    if (at != line.size() && line[at] != separators_.list[0]) {
      fieldOf_[at] = static_cast<std::uint8_t>(field);
      continue;
    }
    fieldAt_[field] = static_cast<std::uint32_t>(start);
    fieldEnd_[field] = static_cast<std::uint32_t>(at);
    if (at == line.size()) break;
    if (++field == kMostFields) return;
    start = at + 1;
  }
  last_.assign(line).append(8, '\0');
  lastSize_ = line.size();
  lastMinute_ = minute;
  lastKnown_ = true;
}
