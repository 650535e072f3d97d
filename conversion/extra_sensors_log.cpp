#include "conversion/extra_sensors_log.h"

#include <algorithm>
#include <bit>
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

// The dew point's formula takes a humidity of one byte.
void CheckHumidity(std::int32_t hum, std::size_t channel) {
  if (hum < 0 || hum > 255) {
    throw ConversionError("Humidity " + std::to_string(hum) + " of sensor " +
                          std::to_string(channel + 1) + " is not between 0 and 255");
  }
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
  const bool sourceF = settings_.WDunits == SourceUnitSystem::US;
  const bool outputF = settings_.TempUnit == TemperatureUnit::Fahrenheit;
  ExtraSensorValues values;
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
  return values;
}

ExtraSensorsLog::ExtraSensorsLog(std::unique_ptr<LineReader> reader,
                                 const ConversionSettings& settings, const UserLocaleFormat& locale,
                                 ProblemSink problem)
    : reader_(std::move(reader)),
      settings_(settings),
      locale_(locale),
      problem_(std::move(problem)),
      conversion_(settings) {
  reader_->ReadLine(line_);  // the header
}

void ExtraSensorsLog::ReadAhead() {
  filled_ = taken_ = 0;
  while (filled_ < kAhead && !ended_) {
    Ahead& ahead = ahead_[filled_];
    try {
      if (reader_->AtEnd()) {
        ended_ = true;
        return;
      }
      ++filled_;
      ahead.line = ++readAhead_;
      ahead.kind = Ahead::Kind::kBlank;
      ExtraSensorsLine line;
      const bool usualSep = UsualDecimalSep(settings_.DecimalSep);
      // The usual line read where it lies in the reader's buffer, its end
      // found by the reading: a CR or LF where the reading stopped, with
      // the character after it in the buffer too (a CR there may begin a
      // CR LF). Any other line is read first and then looked at.
      const char* stop = nullptr;
      const std::string_view unread = reader_->Unread();
      if (usualSep) stop = ReadUsualFields(unread.data(), line);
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
        stop = usualSep ? ReadUsualFields(text.data(), line) : nullptr;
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
      ahead.values = conversion_.Convert(line);
      ahead.timestamp = line.timestamp;
      ahead.kind = Ahead::Kind::kValues;
    } catch (const std::exception& error) {
      ahead.kind = Ahead::Kind::kProblem;
      ahead.problem = error.what();
    }
  }
}

void ExtraSensorsLog::Advance() {
  next_.reset();
  for (;;) {
    if (taken_ == filled_) {
      if (ended_) return;
      ReadAhead();
      continue;
    }
    const Ahead& ahead = ahead_[taken_++];
    linesRead_ = ahead.line;
    if (ahead.kind == Ahead::Kind::kValues) {
      next_ = Next{ahead.timestamp, ahead.values};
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
