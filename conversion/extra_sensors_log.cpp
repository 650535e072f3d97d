#include "conversion/extra_sensors_log.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <tuple>

#include "conversion/companion_lines.h"
#include "conversion/csv_line.h"
#include "conversion/errors.h"
#include "conversion/main_line.h"
#include "conversion/numbers.h"
#include "conversion/units.h"
#include "platform/files.h"
#include "uWxUtils/uWxUtils.h"

namespace {

constexpr std::size_t kFirstTempField = 5;
constexpr std::size_t kFirstHumField = kFirstTempField + kExtraSensorChannels;

bool Earlier(const Timestamp& a, const Timestamp& b) {
  return std::tie(a.year, a.month, a.day, a.hour, a.minute) <
         std::tie(b.year, b.month, b.day, b.hour, b.minute);
}

}  // namespace

namespace {

void CheckTimestamp(const Timestamp& t, const UserLocaleFormat& locale) {
  if (!IsValidTimestamp(t)) throw ConversionError(InvalidDateMessage(t, locale));
}

[[noreturn]] void ThrowHumidity(std::int32_t hum, std::size_t channel) {
  throw ConversionError("Humidity " + std::to_string(hum) + " of sensor " +
                        std::to_string(channel + 1) + " is not between 0 and 255");
}

// The dew point's formula takes a humidity of one byte.
void CheckHumidity(std::int32_t hum, std::size_t channel) {
  if (hum < 0 || hum > 255) ThrowHumidity(hum, channel);
}

// Characters 1 to 32, which FieldList takes as separators and the
// comma-separated form drops around a field, but CR and LF: a line holds
// neither, and in the reader's buffer they end it.
bool IsBlank(char c) { return static_cast<unsigned char>(c - 1) < 32 && c != '\r' && c != '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Whether the usual line's reading below can serve: the field readers of
// the general path read its numbers alike with these decimal separators.
bool UsualDecimalSep(std::string_view decimalSep) { return decimalSep == "." || decimalSep == ","; }

// Reads the fields of the usual line at p in one pass, without splitting
// it: fields between commas, blanks only around a field; the time stamp and
// the humidities one to nine plain digits, the temperatures an optional "-"
// and one to fifteen digits with at most one "." among them. Returns where
// it stopped, past the blanks after the last humidity (at what follows: a
// comma before fields that are not looked at, or the line's end), or
// nullptr when the text up to there is not of that form. A NUL, CR or LF
// stops every scan: none is a blank, a digit, a point or a comma.
//
// For the line whose text ends where this stopped or goes on with a comma,
// the general path (CsvLineToText, the decimal points replaced by
// decimalSep, FieldList and the field readers) reads the same numbers, with
// a decimalSep of UsualDecimalSep: its fields are these texts, ReadInteger
// reads plain digits as they stand and ReadSingle a plain decimal as
// PlainDecimalValue, whether its point is "." or a "," that replaced it.
// The time stamp and the humidities are not checked here.
const char* ReadUsualFields(const char* p, ExtraSensorsLine& line) {
  bool usual = true;
  // Past the blanks after a field and its comma.
  const auto endField = [&] {
    while (IsBlank(*p)) ++p;
    if (*p == ',') {
      ++p;
    } else {
      usual = false;
    }
  };
  // "255," (no sensor, the usual field of an absent channel) read at once:
  // the steps below read it as 255 and pass its comma. Compared byte by
  // byte, so that nothing past a NUL is looked at.
  const auto noSensor = [&] {
    if (p[0] != '2' || p[1] != '5' || p[2] != '5' || p[3] != ',') return false;
    p += 4;
    return true;
  };
  // A whole number, followed by its comma unless it is the last field.
  const auto whole = [&](bool last) -> std::int32_t {
    while (IsBlank(*p)) ++p;
    if (!last) {
      if (noSensor()) return kNoSensor;
      // One or two digits and the comma, the common field, read straight.
      if (IsDigit(p[0])) {
        const auto first = static_cast<std::int32_t>(p[0] - '0');
        if (p[1] == ',') {
          p += 2;
          return first;
        }
        if (IsDigit(p[1]) && p[2] == ',') {
          const auto value = first * 10 + static_cast<std::int32_t>(p[1] - '0');
          p += 3;
          return value;
        }
      }
    }
    const char* const start = p;
    // Unsigned, so that too many digits wrap around (and are refused).
    std::uint32_t value = 0;
    for (; IsDigit(*p); ++p) value = value * 10 + static_cast<std::uint32_t>(*p - '0');
    const auto count = p - start;
    usual = usual && count > 0 && count <= 9;
    if (last) {
      while (IsBlank(*p)) ++p;
    } else {
      endField();
    }
    return static_cast<std::int32_t>(value);
  };
  const auto decimal = [&]() -> float {
    while (IsBlank(*p)) ++p;
    if (noSensor()) return static_cast<float>(kNoSensor);
    // Two digits, the point, a digit and the comma, the common field, read
    // straight: the value of the digits 0 to 999 and one decimal.
    if (IsDigit(p[0]) && IsDigit(p[1]) && p[2] == '.' && IsDigit(p[3]) && p[4] == ',') {
      const auto digits =
          static_cast<std::uint64_t>((p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[3] - '0'));
      p += 5;
      return static_cast<float>(PlainDecimalValue(digits, 1, false));
    }
    const bool negative = *p == '-';
    p += negative;
    const char* const start = p;
    std::uint64_t digits = 0;
    for (; IsDigit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
    auto count = p - start;
    std::size_t decimals = 0;
    if (*p == '.') {
      const char* const fraction = ++p;
      for (; IsDigit(*p); ++p) digits = digits * 10 + static_cast<std::uint64_t>(*p - '0');
      decimals = static_cast<std::size_t>(p - fraction);
      count += p - fraction;
    }
    usual = usual && count > 0 && count <= 15;
    endField();
    return usual ? static_cast<float>(PlainDecimalValue(digits, decimals, negative)) : 0.0f;
  };
  Timestamp& t = line.timestamp;
  t.day = whole(false);
  t.month = whole(false);
  t.year = whole(false);
  t.hour = whole(false);
  t.minute = whole(false);
  for (float& temp : line.temp) temp = decimal();
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    line.hum[i] = whole(i + 1 == kExtraSensorChannels);
  }
  return usual ? p : nullptr;
}

// The masks of a field's first n bytes in the eight loaded at its start.
constexpr auto kByteMasks = [] {
  std::array<std::uint64_t, 9> masks{};
  for (std::size_t n = 0; n <= 8; ++n) {
    std::array<unsigned char, 8> bytes{};
    for (std::size_t i = 0; i < n; ++i) bytes[i] = 0xFF;
    masks[n] = std::bit_cast<std::uint64_t>(bytes);
  }
  return masks;
}();

}  // namespace

// What a field of the line before was read as: its text and the byte after
// it (bytes under mask, as loaded from its start) and the value they make.
// The start is the text "0," read as 0, so that an entry is always right.
struct ExtraSensorsLog::FieldMemo {
  std::uint64_t bytes = std::bit_cast<std::uint64_t>(std::array<char, 8>{'0', ','});
  std::uint64_t mask = kByteMasks[2];
  std::int32_t whole = 0;
  float decimal = 0;
  std::uint8_t length = 1;  // of the text
};

namespace {

using FieldMemos = std::array<ExtraSensorsLog::FieldMemo, ExtraSensorsLog::kFields>;

// The longest line that ReadRepeatedFields reads: each field and the byte
// after it within eight bytes.
constexpr std::ptrdiff_t kMaxRepeatedLine = 8 * ExtraSensorsLog::kFields;

// Reads the plainest usual line at p, field i with memo[i]: a field whose
// first bytes, up to the one after its text, are those it had in the line
// before is taken from memo; another is read byte by byte and kept there.
// Fields lie between single commas, without blanks, each with the byte
// after it within the eight bytes from its start: the time stamp and the
// humidities one to seven digits, the temperatures an optional "-", digits,
// and optionally "." and digits; a comma, CR or LF follows the last
// humidity. It is a line of ReadUsualFields' form, and reads as that reads
// it: the same digits make the same numbers. Returns where it stopped (at
// the byte after the last humidity), or nullptr when the line is not of
// that form or p lies within kMaxRepeatedLine + 8 bytes of end. Nothing
// past end is looked at: a NUL follows it, and stops every scan.
const char* ReadRepeatedFields(const char* p, const char* end, FieldMemos& memo,
                               ExtraSensorsLine& line) {
  if (end - p < kMaxRepeatedLine + 8) return nullptr;
  // Whether field k is the one it was in the line before; if so, p moves
  // past it and its comma (the last field: to the byte after it).
  const auto repeated = [&](std::size_t k, bool last) {
    std::uint64_t bytes;
    std::memcpy(&bytes, p, sizeof bytes);
    if (((bytes ^ memo[k].bytes) & memo[k].mask) != 0) return false;
    p += memo[k].length + !last;
    return true;
  };
  // Keeps field k, of length bytes, ending at stop; false when it is not of
  // the form or not followed by a comma (or for the last field, by a comma,
  // CR or LF).
  const auto keep = [&](std::size_t k, const char* stop, bool last) {
    const auto length = static_cast<std::size_t>(stop - p);
    if (length > 7 || !(*stop == ',' || (last && (*stop == '\r' || *stop == '\n')))) {
      return false;
    }
    std::memcpy(&memo[k].bytes, p, sizeof memo[k].bytes);
    memo[k].mask = kByteMasks[length + 1];
    memo[k].length = static_cast<std::uint8_t>(length);
    p += length + !last;
    return true;
  };
  // Past the digits at q; their value is added to digits.
  const auto readDigits = [](const char*& q, std::uint64_t& digits) {
    const char* const start = q;
    for (; IsDigit(*q); ++q) digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
    return q != start;
  };
  const auto whole = [&](std::size_t k, std::int32_t& value, bool last = false) {
    if (repeated(k, last)) {
      value = memo[k].whole;
      return true;
    }
    const char* q = p;
    std::uint64_t digits = 0;
    if (!readDigits(q, digits) || !keep(k, q, last)) return false;
    value = memo[k].whole = static_cast<std::int32_t>(digits);
    return true;
  };
  const auto decimal = [&](std::size_t k, float& value) {
    if (repeated(k, false)) {
      value = memo[k].decimal;
      return true;
    }
    const char* q = p;
    const bool negative = *q == '-';
    q += negative;
    std::uint64_t digits = 0;
    if (!readDigits(q, digits)) return false;
    const char* const point = q;
    if (*q == '.' && !readDigits(++q, digits)) return false;
    const auto decimals = static_cast<std::size_t>(q - point) - (q != point);
    if (!keep(k, q, false)) return false;
    value = memo[k].decimal = static_cast<float>(PlainDecimalValue(digits, decimals, negative));
    return true;
  };
  Timestamp& t = line.timestamp;
  if (!whole(0, t.day) || !whole(1, t.month) || !whole(2, t.year) || !whole(3, t.hour) ||
      !whole(4, t.minute)) {
    return nullptr;
  }
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    if (!decimal(kFirstTempField + i, line.temp[i])) return nullptr;
  }
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    if (!whole(kFirstHumField + i, line.hum[i], i + 1 == kExtraSensorChannels)) return nullptr;
  }
  return p;
}

// A usual line at p: by ReadRepeatedFields, else by ReadUsualFields.
const char* ReadUsualLine(const char* p, const char* end, FieldMemos& memo,
                          ExtraSensorsLine& line) {
  if (const char* stop = ReadRepeatedFields(p, end, memo, line)) return stop;
  return ReadUsualFields(p, line);
}

// The checks of a line read by ReadUsualFields, in the general path's order.
void CheckUsualLine(const ExtraSensorsLine& line, const UserLocaleFormat& locale) {
  CheckTimestamp(line.timestamp, locale);
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) CheckHumidity(line.hum[i], i);
}

// Reads a line from its fields, field(i) giving the text of field i (or
// throwing for a field the line lacks).
template <typename Field>
ExtraSensorsLine ReadFields(Field&& field, std::string_view decimalSep,
                            const UserLocaleFormat& locale) {
  ExtraSensorsLine line;
  Timestamp& t = line.timestamp;
  t.day = ReadInteger(field(0));
  t.month = ReadInteger(field(1));
  t.year = ReadInteger(field(2));
  t.hour = ReadInteger(field(3));
  t.minute = ReadInteger(field(4));
  CheckTimestamp(t, locale);
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    line.temp[i] = ReadSingle(field(kFirstTempField + i), decimalSep);
  }
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    line.hum[i] = ReadInteger(field(kFirstHumField + i));
    CheckHumidity(line.hum[i], i);
  }
  return line;
}

}  // namespace

ExtraSensorsLine ReadExtraSensorsLine(const FieldList& fields, std::string_view decimalSep,
                                      const UserLocaleFormat& locale) {
  return ReadFields([&](std::size_t i) { return fields.view(i); }, decimalSep, locale);
}

void ResetExtraSensors(CurrentReading& reading) {
  for (std::size_t i = 1; i <= reading.extraTemp.size(); ++i) {
    reading.extraTemp[i] = 0;
    reading.extraHum[i] = 0;
    reading.ExtraDP[i] = 0;
  }
}

void StoreExtraSensors(const ExtraSensorValues& values, CurrentReading& reading) {
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    reading.extraTemp[i + 1] = values.temp[i];
    reading.extraHum[i + 1] = values.hum[i];
    reading.ExtraDP[i + 1] = values.dewpoint[i];
  }
}

ExtraSensorConversion::ExtraSensorConversion(const ConversionSettings& settings)
    : settings_(settings),
      temps_(std::size_t{1} << kTempBits),
      dewpoints_(std::size_t{1} << kDewpointBits) {}

ExtraSensorValues ExtraSensorConversion::Convert(const ExtraSensorsLine& line) {
  ExtraSensorValues values;
  Convert(line, values);
  return values;
}

void ExtraSensorConversion::Convert(const ExtraSensorsLine& line, ExtraSensorValues& values) {
  const bool sourceF = settings_.WDunits == SourceUnitSystem::US;
  const bool outputF = settings_.TempUnit == TemperatureUnit::Fahrenheit;
  values = ExtraSensorValues();
  // Both memos hold results of functions of their keys alone, so an entry
  // stays right whatever fails after it is stored.
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    const float temp = line.temp[i];
    const std::int32_t hum = line.hum[i];
    if (temp == static_cast<float>(kNoSensor)) continue;  // all three stay 0
    const std::uint32_t tempBits = std::bit_cast<std::uint32_t>(temp);
    const std::uint32_t tempHash = tempBits * 0x9E3779B1u;
    ConvertedTemp& converted = temps_[tempHash >> (32 - kTempBits)];
    if (converted.valid && converted.bits == tempBits) {
      values.temp[i] = converted.converted;
    } else {
      values.temp[i] = NarrowToFloat(CompanionTemperature(temp, settings_));
      converted = ConvertedTemp{tempBits, values.temp[i], true};
    }
    if (hum == 0 || hum == kNoSensor) continue;  // humidity and dew point stay 0
    values.hum[i] = hum;
    const auto humBits = static_cast<std::uint32_t>(hum);
    Dewpoint& cached = dewpoints_[(tempHash ^ humBits * 0x85EBCA6Bu) >> (32 - kDewpointBits)];
    if (cached.hum == hum && cached.tempBits == tempBits) {
      values.dewpoint[i] = cached.dewpoint;
      continue;
    }
    const float tempC = sourceF ? FtoC(temp) : temp;
    const double dewpointC =
        TWxUtils::DewPoint(tempC, static_cast<std::uint8_t>(hum), TVapAlgorithm::vaDavisVp);
    values.dewpoint[i] = NarrowToFloat(outputF ? TWxUtils::CToF(dewpointC) : dewpointC);
    cached = Dewpoint{tempBits, hum, values.dewpoint[i]};
  }
}

ExtraSensorsLog::ExtraSensorsLog(std::unique_ptr<LineReader> reader,
                                 const ConversionSettings& settings, const UserLocaleFormat& locale,
                                 ProblemSink problem)
    : reader_(std::move(reader)),
      settings_(settings),
      locale_(locale),
      problem_(std::move(problem)),
      conversion_(settings),
      fieldMemos_(std::make_unique<FieldMemos>()) {
  reader_->ReadLine(line_);  // the header
}

ExtraSensorsLog::~ExtraSensorsLog() = default;

void ExtraSensorsLog::ReadAhead() {
  filled_ = taken_ = 0;
  const bool usualSep = UsualDecimalSep(settings_.DecimalSep);
  while (filled_ < kAhead && !ended_) {
    Ahead& ahead = ahead_[filled_];
    try {
      if (reader_->Unread().empty() && reader_->AtEnd()) {
        ended_ = true;
        return;
      }
      ++filled_;
      ahead.line = ++readAhead_;
      ahead.kind = Ahead::Kind::kBlank;
      ExtraSensorsLine line;
      // The usual line read where it lies in the reader's buffer, its end
      // found by the reading: a CR or LF where the reading stopped, with
      // the character after it in the buffer too (a CR there may begin a
      // CR LF). Any other line is read first and then looked at.
      const char* stop = nullptr;
      const std::string_view unread = reader_->Unread();
      if (usualSep)
        stop = ReadUsualLine(unread.data(), unread.data() + unread.size(), *fieldMemos_, line);
      if (stop != nullptr && (*stop == '\r' || *stop == '\n') &&
          stop + 1 < unread.data() + unread.size()) {
        reader_->SkipLine(static_cast<std::size_t>(stop - unread.data()));
        CheckUsualLine(line, locale_);
      } else {
        std::string_view text;
        try {
          text = reader_->ReadLineView(line_);
        } catch (const platform::FileError&) {
          ended_ = true;  // nothing after a failed read can be trusted
          throw;
        }
        stop = usualSep ? ReadUsualLine(text.data(), text.data() + text.size(), *fieldMemos_, line)
                        : nullptr;
        if (stop != nullptr && (stop == text.data() + text.size() || *stop == ',')) {
          CheckUsualLine(line, locale_);
        } else {
          if (text.data() != line_.data()) line_.assign(text);
          CsvLineToText(line_, csvBuffer_);
          ReplaceDecimalPointsInPlace(line_, settings_.DecimalSepStr());
          fields_.SplitTaking(line_);
          if (fields_.size() == 0) continue;  // a blank line holds nothing to read
          line = ReadExtraSensorsLine(fields_, settings_.DecimalSep, locale_);
        }
      }
      conversion_.Convert(line, ahead.values);
      ahead.timestamp = line.timestamp;
      ahead.kind = Ahead::Kind::kValues;
    } catch (const std::exception& error) {
      ahead.kind = Ahead::Kind::kProblem;
      ahead.problem = error.what();
    }
  }
}

void ExtraSensorsLog::Advance() {
  next_ = nullptr;
  for (;;) {
    if (taken_ == filled_) {
      if (ended_) return;
      ReadAhead();
      continue;
    }
    const Ahead& ahead = ahead_[taken_++];
    linesRead_ = ahead.line;
    if (ahead.kind == Ahead::Kind::kValues) {
      next_ = &ahead;
      return;
    }
    if (ahead.kind == Ahead::Kind::kProblem) problem_(ahead.line, ahead.problem);
  }
}

bool ExtraSensorsLog::Match(const Timestamp& minute, CurrentReading& reading) {
  if (!next_) Advance();
  while (next_ && Earlier(next_->timestamp, minute)) Advance();
  if (!next_ || !(next_->timestamp == minute)) return false;
  // Kept as the next line: a main minute that repeats matches it again.
  StoreExtraSensors(next_->values, reading);
  return true;
}

void ExtraSensorsLog::ReadRest() {
  while (!ended_ || taken_ < filled_) Advance();
}
