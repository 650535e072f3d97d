#include "conversion/extra_sensors_log.h"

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

ExtraSensorsLine ReadExtraSensorsLine(const FieldList& fields, std::string_view decimalSep,
                                      const UserLocaleFormat& locale) {
  ExtraSensorsLine line;
  Timestamp& t = line.timestamp;
  t.day = ReadIntegerField(fields, 0);
  t.month = ReadIntegerField(fields, 1);
  t.year = ReadIntegerField(fields, 2);
  t.hour = ReadIntegerField(fields, 3);
  t.minute = ReadIntegerField(fields, 4);
  if (!IsValidTimestamp(t)) throw ConversionError(InvalidDateMessage(t, locale));
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    line.temp[i] = ReadSingleField(fields, kFirstTempField + i, decimalSep);
  }
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    const std::int32_t hum = ReadIntegerField(fields, kFirstHumField + i);
    // The dew point's formula takes a humidity of one byte.
    if (hum < 0 || hum > 255) {
      throw ConversionError("Humidity " + std::to_string(hum) + " of sensor " +
                            std::to_string(i + 1) + " is not between 0 and 255");
    }
    line.hum[i] = hum;
  }
  return line;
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

ExtraSensorValues ExtraSensorConversion::Convert(const ExtraSensorsLine& line) {
  const bool sourceF = settings_.WDunits == SourceUnitSystem::US;
  const bool outputF = settings_.TempUnit == TemperatureUnit::Fahrenheit;
  ExtraSensorValues values;
  // Computed whole before previous_ learns anything, so that a failure
  // leaves it as it was.
  std::array<std::optional<Previous>, kExtraSensorChannels> now = previous_;
  for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
    const float temp = line.temp[i];
    const std::int32_t hum = line.hum[i];
    if (temp == static_cast<float>(kNoSensor)) continue;  // all three stay 0
    values.temp[i] = NarrowToFloat(CompanionTemperature(temp, settings_));
    if (hum == 0 || hum == kNoSensor) continue;  // humidity and dew point stay 0
    values.hum[i] = hum;
    if (now[i] && now[i]->temp == temp && now[i]->hum == hum) {
      values.dewpoint[i] = now[i]->dewpoint;
      continue;
    }
    const float tempC = sourceF ? FtoC(temp) : temp;
    const double dewpointC =
        TWxUtils::DewPoint(tempC, static_cast<std::uint8_t>(hum), TVapAlgorithm::vaDavisVp);
    values.dewpoint[i] = NarrowToFloat(outputF ? TWxUtils::CToF(dewpointC) : dewpointC);
    now[i] = Previous{temp, hum, values.dewpoint[i]};
  }
  previous_ = now;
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

void ExtraSensorsLog::Advance() {
  next_.reset();
  while (!ended_) {
    try {
      if (reader_->AtEnd()) {
        ended_ = true;
        return;
      }
      ++linesRead_;
      try {
        reader_->ReadLine(line_);
      } catch (const platform::FileError&) {
        ended_ = true;  // nothing after a failed read can be trusted
        throw;
      }
      CsvLineToText(line_, csvBuffer_);
      ReplaceDecimalPointsInPlace(line_, settings_.DecimalSepStr());
      fields_.SplitTaking(line_);
      if (fields_.size() == 0) continue;  // a blank line holds nothing to read
      const ExtraSensorsLine line = ReadExtraSensorsLine(fields_, settings_.DecimalSep, locale_);
      next_ = Next{line.timestamp, conversion_.Convert(line)};
      return;
    } catch (const std::exception& error) {
      problem_(linesRead_, error.what());
    }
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
  while (!ended_) Advance();
}
