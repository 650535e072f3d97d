#include "conversion/month_verify.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <utility>

#include "conversion/word_bytes.h"
#include "conversion/written_number.h"

namespace {

// Whether the n bytes at a and at b are the same, without a call: eight at
// a time where there are eight (the last eight may overlap the eight before).
bool SameBytes(const char* a, const char* b, std::size_t n) {
  if (n < 8) {
    for (std::size_t i = 0; i < n; ++i) {
      if (a[i] != b[i]) return false;
    }
    return true;
  }
  for (std::size_t at = 0; at + 8 < n; at += 8) {
    if (EightBytes(a + at) != EightBytes(b + at)) return false;
  }
  return EightBytes(a + n - 8) == EightBytes(b + n - 8);
}

// a == b for the few bytes of a field.
bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && SameBytes(a.data(), b.data(), a.size());
}

// The fields of a line cut at every list separator into fields, as many as
// it has room for; returns how many the line has.
std::size_t CutFields(std::string_view line, std::string_view listSep,
                      std::span<std::string_view> fields) {
  if (listSep.empty()) {
    fields[0] = line;
    return 1;
  }
  std::size_t count = 0;
  if (listSep.size() == 1) {
    const char sep = listSep[0];
    const char* start = line.data();
    const char* const end = start + line.size();
    for (const char* p = start;; ++p) {
      if (p == end || *p == sep) {
        if (count < fields.size()) fields[count] = {start, static_cast<std::size_t>(p - start)};
        ++count;
        if (p == end) return count;
        start = p + 1;
      }
    }
  }
  for (;;) {
    const std::size_t at = line.find(listSep);
    if (count < fields.size()) fields[count] = line.substr(0, at);
    ++count;
    if (at == std::string_view::npos) return count;
    line.remove_prefix(at + listSep.size());
  }
}

}  // namespace

// The text of a log, handed out line by line: a text in memory, or a file
// read in chunks into a buffer that grows only for a line longer than it.
class MonthVerification::ReadBack {
 public:
  explicit ReadBack(std::string_view text) : rest_(text) {}
  explicit ReadBack(std::unique_ptr<platform::InputFile> file) : file_(std::move(file)) {}

  // Whether nothing is left.
  bool AtEnd() {
    if (rest_.empty()) Fill();
    return rest_.empty();
  }

  // The next line without its CR LF; nothing when the text ends before a
  // CR LF.
  std::optional<std::string_view> NextLine() {
    std::size_t from = 0;
    for (;;) {
      const std::size_t end = rest_.find("\r\n", from);
      if (end != std::string_view::npos) {
        const std::string_view line = rest_.substr(0, end);
        rest_.remove_prefix(end + 2);
        return line;
      }
      from = rest_.empty() ? 0 : rest_.size() - 1;
      if (!Fill()) return std::nullopt;
    }
  }

  // Whether the text starts with prefix, which is then passed over.
  bool Skip(std::string_view prefix) {
    while (rest_.size() < prefix.size() && Fill()) {
    }
    if (!rest_.starts_with(prefix)) return false;
    rest_.remove_prefix(prefix.size());
    return true;
  }

  // Reads what is left of the file, so that a failure to read it is found.
  void Drain() {
    rest_ = {};
    while (Fill()) rest_ = {};
  }

 private:
  static constexpr std::size_t kChunk = 64 * 1024;

  // Adds a chunk after the text not yet handed out; false at the end.
  bool Fill() {
    if (!file_ || ended_) return false;
    if (buffer_.empty()) buffer_.resize(kChunk);
    const std::size_t kept = rest_.size();
    if (kept != 0 && rest_.data() != buffer_.data())
      std::memmove(buffer_.data(), rest_.data(), kept);
    if (buffer_.size() - kept < kChunk) buffer_.resize(kept + kChunk);
    const std::size_t got = file_->Read(buffer_.data() + kept, kChunk);
    ended_ = got == 0;
    rest_ = std::string_view(buffer_.data(), kept + got);
    return !ended_;
  }

  std::unique_ptr<platform::InputFile> file_;
  std::string buffer_;
  std::string_view rest_;  // the text not yet handed out
  bool ended_ = false;
};

MonthVerification::MonthVerification(LogKind kind, LogSeparators separators, int year, int month)
    : kind_(kind),
      separators_(std::move(separators)),
      year_(year),
      month_(month),
      expected_(kind) {}

std::optional<std::string> MonthVerification::CheckConverted(std::string_view line,
                                                             const Cursor& expected) const {
  std::array<std::string_view, kMostLogValues + 2> fields;
  const std::size_t count = CutFields(line, separators_.list, fields);
  if (count != FieldsOf(kind_)) {
    return "it has " + std::to_string(count) + " fields where " + std::to_string(FieldsOf(kind_)) +
           " were written";
  }
  const std::optional<std::int32_t> minute =
      ReadLogMinute(fields[0], fields[1], separators_, year_, month_);
  if (minute != expected.minute()) {
    const std::int32_t m = expected.minute();
    const Timestamp t{year_, month_, m / (24 * 60) + 1, m / 60 % 24, m % 60};
    return "its time stamp " +
           QuotedLogText(std::string(fields[0]) + separators_.list + std::string(fields[1])) +
           " is not the converted " + LogTimestampText(t, separators_);
  }
  const std::span<const LogColumn> columns = ColumnsOf(kind_);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::string_view text = fields[i + 2];
    const LogColumn& column = columns[i];
    const double value = expected.Value(column);
    const std::optional<LogNumber> number = ReadWrittenNumber(text, separators_.decimal);
    if (!number || !NumberMatches(*number, value, column.precision)) {
      char converted[64];
      std::snprintf(converted, sizeof converted, "%.9g", value);
      return "field " + std::to_string(i + 3) + " (" + column.name + ") reads " +
             QuotedLogText(text) + " where " + converted + " was converted";
    }
  }
  return std::nullopt;
}

// The last converted line found right. Most values of a log change seldom
// from one minute to the next, and a check depends on nothing but a field's
// text and its value: a field whose text and value are those of the line
// before is right without being read again, and one whose text alone is the
// same is not read again.
struct MonthVerification::LastLine {
  bool valid = false;
  std::size_t line = 0;                                 // its index among the converted lines
  std::string text;                                     // the line, and eight bytes 0 after it
  std::string date;                                     // the date of a line confirmed
  std::int32_t dayStart = 0;                            // the minute of month at which date starts
  std::string_view values;                              // in text: the fields after the time stamp
  std::array<std::string_view, kMostLogValues> fields;  // in text
  std::array<LogNumber, kMostLogValues> numbers;        // read from fields
  std::array<std::uint32_t, kMostLogValues> bits;       // the values recorded
  // Each field read eight bytes at a time, where every field has one to
  // seven bytes and values at least eight: the eight bytes from the field's
  // start or, near the end, the last eight of values; in them, the field's
  // bytes and the separator's after it.
  bool fieldsInWords = false;
  std::array<std::uint16_t, kMostLogValues> wordAt;
  std::array<std::uint8_t, kMostLogValues> shift;  // bits from the word's start to the field's
  std::array<std::uint64_t, kMostLogValues> fieldBytes;
  std::array<std::uint64_t, kMostLogValues> separatorByte;
  // The fields whose entry in numbers is not the number of their text: a
  // text found in matches is not read.
  std::uint64_t unread = 0;
  // Texts of up to seven bytes found to stand for a value, by the text,
  // the value's bits and the kind of its column: a log's values and their
  // texts come back again and again within a month, and whether a text
  // stands for a value depends on nothing else.
  struct Match {
    std::uint64_t text = 0;  // its bytes, the first the lowest
    std::uint32_t bits = 0;
    std::uint8_t size = 0;  // 0 for none
    std::uint8_t kind = 0;
  };
  static constexpr int kMatchSlotBits = 12;
  std::vector<Match> matches = std::vector<Match>(std::size_t{1} << kMatchSlotBits);
};

bool MonthVerification::Confirms(std::string_view line, const Cursor& expected,
                                 LastLine& last) const {
  const std::string_view sep = separators_.list;
  if (sep.empty()) return false;
  // Where the next list separator from at starts, npos when none does.
  const auto find = [&](std::size_t at) {
    if (sep.size() != 1) return line.find(sep, at);
    for (const char c = sep[0]; at < line.size(); ++at) {
      if (line[at] == c) return at;
    }
    return std::string_view::npos;
  };
  // A line mostly has the date of the line before: its bytes and the
  // separator after them are compared at once, before any search.
  const std::size_t lastDate = last.date.size();
  const bool sameDate = last.valid && line.size() > lastDate + sep.size() &&
                        SameBytes(line.data(), last.date.data(), lastDate) &&
                        line.substr(lastDate).starts_with(sep);
  const std::size_t date = sameDate ? lastDate : find(0);
  if (date == std::string_view::npos) return false;
  const std::size_t time = find(date + sep.size());
  if (time == std::string_view::npos) return false;
  const std::string_view dateText = line.substr(0, date);
  const std::string_view timeText = line.substr(date + sep.size(), time - date - sep.size());
  // A date read on the line before needs no reading again: the time of day
  // is added to the minute at which that day starts.
  std::optional<std::int32_t> minute;
  if (sameDate) {
    if (const std::optional<std::int32_t> ofDay = ReadLogMinuteOfDay(timeText, separators_.time)) {
      minute = last.dayStart + *ofDay;
    }
  } else {
    minute = ReadLogMinute(dateText, timeText, separators_, year_, month_);
  }
  if (minute != expected.minute()) return false;
  const std::size_t valuesAt = time + sep.size();
  const std::span<const LogColumn> columns = ColumnsOf(kind_);
  const auto sameValues = [&] {
    if (last.line + 1 == expected.line() && expected.Unchanged()) return true;
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (expected.Bits(columns[i]) != last.bits[i]) return false;
    }
    return true;
  };
  const auto confirmed = [&] {
    last.line = expected.line();
    if (!sameDate) {
      last.date.assign(dateText);
      last.dayStart = *minute - *minute % (24 * 60);
    }
    return true;
  };
  if (last.valid && line.substr(valuesAt) == last.values && sameValues()) return confirmed();
  if (kLittleEndian && last.valid && sep.size() == 1 && line.size() - valuesAt >= 8 &&
      line.size() - valuesAt == last.values.size() &&
      last.values.data() == last.text.data() + valuesAt) {
    if (const std::optional<bool> right =
            ConfirmsChangedFields(line.substr(valuesAt), expected, last)) {
      return *right && confirmed();
    }
  }

  const bool oneByte = sep.size() == 1;
  const std::uint64_t separators = kEachByte * static_cast<unsigned char>(sep[0]);
  std::array<std::string_view, kMostLogValues> fields;
  std::size_t at = valuesAt;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const bool lastColumn = i + 1 == columns.size();
    std::size_t end = std::string_view::npos;
    bool same = false;
    // A field of up to seven bytes and its one-byte separator found in eight
    // bytes at once, and compared with the field before (which the padding
    // of last.text lets eight bytes be read from).
    if (kLittleEndian && oneByte && line.size() - at >= 8) {
      const std::uint64_t bytes = EightBytes(line.data() + at);
      if (const std::uint64_t found = ZeroBytes(bytes ^ separators)) {
        if (lastColumn) return false;
        const std::size_t size = static_cast<std::size_t>(std::countr_zero(found)) / 8;
        end = at + size;
        same = last.valid && size == last.fields[i].size() &&
               ((bytes ^ EightBytes(last.fields[i].data())) & LowBytes(size)) == 0;
      }
    }
    if (end == std::string_view::npos) {
      end = find(at);
      if ((end == std::string_view::npos) != lastColumn) return false;
      if (lastColumn) end = line.size();
      same = last.valid && SameText(line.substr(at, end - at), last.fields[i]);
    }
    const std::string_view text = line.substr(at, end - at);
    fields[i] = text;
    at = end + sep.size();
    const LogColumn& column = columns[i];
    const std::uint32_t bits = expected.Bits(column);
    if (same && bits == last.bits[i]) continue;
    const std::uint64_t field = std::uint64_t{1} << i;
    if (!same || (last.unread & field) != 0) {
      const std::optional<LogNumber> number = ReadWrittenNumber(text, separators_.decimal);
      if (!number) return false;
      last.numbers[i] = *number;
      last.unread &= ~field;
    }
    if (!NumberMatches(last.numbers[i], expected.Value(column), column.precision)) return false;
    last.bits[i] = bits;
  }
  last.valid = true;
  last.text.assign(line).append(8, '\0');
  last.values = std::string_view(last.text).substr(valuesAt, line.size() - valuesAt);
  last.fieldsInWords = last.values.size() >= 8;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    last.fields[i] = {last.text.data() + (fields[i].data() - line.data()), fields[i].size()};
    const auto from = static_cast<std::size_t>(fields[i].data() - line.data()) - valuesAt;
    const std::size_t size = fields[i].size();
    if (size - 1 >= 7) {
      last.fieldsInWords = false;
      continue;
    }
    const std::size_t word = std::min(from, last.values.size() - 8);
    last.wordAt[i] = static_cast<std::uint16_t>(word);
    last.shift[i] = static_cast<std::uint8_t>(8 * (from - word));
    last.fieldBytes[i] = LowBytes(size) << last.shift[i];
    // The last field ends the line.
    last.separatorByte[i] =
        i + 1 == columns.size() ? 0 : std::uint64_t{0xFF} << (last.shift[i] + 8 * size);
  }
  return confirmed();
}

std::optional<bool> MonthVerification::ConfirmsChangedFields(std::string_view values,
                                                             const Cursor& expected,
                                                             LastLine& last) const {
  if (!last.fieldsInWords) return std::nullopt;
  // The fields whose text changed, each with one look at its eight bytes.
  // Every separator in the same place as before and none in a changed field
  // leave every field where it was.
  const std::span<const LogColumn> columns = ColumnsOf(kind_);
  const std::uint64_t separators = kEachByte * static_cast<unsigned char>(separators_.list[0]);
  const auto word = [&](std::size_t i) { return EightBytes(values.data() + last.wordAt[i]); };
  // Without a branch for each field, as which fields change is no pattern.
  std::uint64_t changedText = 0;
  std::uint64_t moved = 0;
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const std::uint64_t differ = word(i) ^ EightBytes(last.values.data() + last.wordAt[i]);
    moved |= differ & last.separatorByte[i];
    changedText |= std::uint64_t{(differ & last.fieldBytes[i]) != 0} << i;
  }
  for (std::uint64_t changed = changedText; changed != 0; changed &= changed - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(changed));
    moved |= ZeroBytes((word(i) ^ separators) | ~last.fieldBytes[i]);
  }
  if (moved != 0) return std::nullopt;

  std::uint64_t changedValues = 0;
  if (last.line + 1 == expected.line()) {
    const ColumnsOfValues& showing = ColumnsShowing(kind_);
    for (std::uint64_t v = expected.ChangedValues(); v != 0; v &= v - 1) {
      changedValues |= showing[static_cast<std::size_t>(std::countr_zero(v))];
    }
  } else {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (expected.Bits(columns[i]) != last.bits[i]) changedValues |= std::uint64_t{1} << i;
    }
  }
  // A field whose text and value are those of the last line is right.
  for (std::uint64_t check = changedText | changedValues; check != 0; check &= check - 1) {
    const auto i = static_cast<std::size_t>(std::countr_zero(check));
    const std::uint64_t field = std::uint64_t{1} << i;
    const LogColumn& column = columns[i];
    const std::uint32_t bits = expected.Bits(column);
    // Reads the text where its number is not known, and compares.
    const auto matches = [&] {
      if ((changedText & field) != 0 || (last.unread & field) != 0) {
        const auto from = static_cast<std::size_t>(last.fields[i].data() - last.values.data());
        const std::string_view text(values.data() + from, last.fields[i].size());
        const std::optional<LogNumber> number = ReadWrittenNumber(text, separators_.decimal);
        if (!number) return false;
        last.numbers[i] = *number;
        last.unread &= ~field;
      }
      return NumberMatches(last.numbers[i], expected.Value(column), column.precision);
    };
    const std::uint64_t text = (word(i) & last.fieldBytes[i]) >> last.shift[i];
    const auto kind =
        static_cast<std::uint8_t>(column.precision * 2 + (column.stored == Stored::Integer));
    const std::uint64_t key = text ^ (std::uint64_t{bits} << 24) ^ kind;
    LastLine::Match& known =
        last.matches[key * 0x9E3779B97F4A7C15 >> (64 - LastLine::kMatchSlotBits)];
    const auto size = static_cast<std::uint8_t>(last.fields[i].size());
    if (known.text == text && known.bits == bits && known.size == size && known.kind == kind) {
      if ((changedText & field) != 0) last.unread |= field;
    } else {
      if (!matches()) return false;
      known = {text, bits, size, kind};
    }
    last.bits[i] = bits;
  }
  // The fields stay where they were: only their bytes are taken.
  std::memcpy(last.text.data() + (last.values.data() - last.text.data()), values.data(),
              values.size());
  return true;
}

std::optional<MonthVerification::Difference> MonthVerification::Compare(
    ReadBack& text, const MonthMerge* merge) const {
  const std::size_t lines = merge ? merge->lines() : expected_.lines();
  if (merge && merge->byteOrderMark() && lines != 0 && !text.Skip("\xEF\xBB\xBF")) {
    return Difference{1, "the byte order mark of the existing log is missing"};
  }
  Cursor expected(expected_);
  LastLine last;
  for (std::size_t i = 0; i < lines; ++i) {
    const LineOrigin origin = merge ? merge->Origin(i) : LineOrigin{false, i};
    const auto number = static_cast<std::int32_t>(i + 1);
    if (text.AtEnd()) {
      return Difference{number, "missing: the file ends after " + std::to_string(i) +
                                    " lines, where " + std::to_string(lines) + " were written"};
    }
    const std::optional<std::string_view> line = text.NextLine();
    if (!line) return Difference{number, "the line has no line end"};
    if (origin.existing) {
      if (!merge->KeptAsItWas(i, *line)) {
        return Difference{number, "the existing line kept there is not as it was"};
      }
      continue;
    }
    expected.Seek(origin.index);
    if (Confirms(*line, expected, last)) continue;
    if (auto what = CheckConverted(*line, expected)) return Difference{number, std::move(*what)};
    last.valid = false;
  }
  if (!text.AtEnd()) {
    return Difference{static_cast<std::int32_t>(lines + 1),
                      "more lines than the " + std::to_string(lines) + " written"};
  }
  return std::nullopt;
}

std::optional<MonthVerification::Difference> MonthVerification::Check(
    std::string_view text, const MonthMerge* merge) const {
  ReadBack readBack(text);
  return Compare(readBack, merge);
}

std::optional<MonthVerification::Difference> MonthVerification::CheckFile(
    platform::FileSystem& files, const std::string& path, const MonthMerge* merge) const {
  if (!files.FileExists(path)) return Check({}, merge);
  try {
    ReadBack readBack(files.OpenRead(path));
    std::optional<Difference> difference = Compare(readBack, merge);
    if (difference) readBack.Drain();
    return difference;
  } catch (const platform::FileError& error) {
    return Difference{0, error.what()};
  }
}
