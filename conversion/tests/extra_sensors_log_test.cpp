/*
 * Tests the reading of the extra-sensors log: one line into a time stamp with seven temperatures
 * and humidities, its conversion into output units with a derived dew point, and the walk that
 * matches log lines to the main log's minutes. ReadExtraSensorsLine gives an ExtraSensorsLine,
 * ExtraSensorConversion turns it into ExtraSensorValues, and StoreExtraSensors writes those into a
 * CurrentReading. ExtraSensorsLog chains these steps over a LineReader, reports each failed line
 * through a callback with its number, and on a minute with no line leaves the reading as it was.
 * The last two tests compare the log's own reading, byte for byte, against the
 * splitter-and-readers path built from the separate functions.
 */
#include "conversion/extra_sensors_log.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdio>
#include <string>
#include <vector>

#include "conversion/csv_line.h"
#include "conversion/errors.h"
#include "conversion/fields.h"
#include "conversion/format.h"
#include "platform/files.h"
#include "test_support.h"

namespace {

// Builds a field list the way the splitter path does: CsvLineToText works on the line, with buffer
// as scratch, and the result is split. Unlike the table test further down, it does not replace
// decimal points, so it suits lines written with ".".
FieldList CsvFields(std::string line) {
  std::string buffer;
  CsvLineToText(line, buffer);
  FieldList fields;
  fields.Split(line);
  return fields;
}

// The time stamp is read day, month, year, hour, minute. "1e1" reads as 10, and 255 stays 255
// here, because the no-sensor marker is only acted on in the conversion.
TEST(ExtraSensorsLine, ReadsTheTimeStampTemperaturesAndHumidities) {
  const ExtraSensorsLine line = ReadExtraSensorsLine(
      CsvFields("31, 1, 2023, 23, 59, 70.5, 255, -4, 1e1, 0, 0, 0, 45, 255, 0, 100, 0, 0, 0"), ".",
      UserLocaleFormat{});
  EXPECT_EQ(line.timestamp, (Timestamp{2023, 1, 31, 23, 59}));
  EXPECT_EQ(line.temp, (std::array<float, 7>{70.5f, 255, -4, 10, 0, 0, 0}));
  EXPECT_EQ(line.hum, (std::array<std::int32_t, 7>{45, 255, 0, 100, 0, 0, 0}));
}

// The messages show the field order. An empty line fails at index 0, and an 18-field line fails at
// index 18, so a full line has 19 fields. The integer reader doubles its quotes while the float
// reader does not. 2023 has no 29 February, hour 24 is refused, and humidities must lie in 0..255,
// with sensors counted from 1.
TEST(ExtraSensorsLine, ALineThatCannotBeReadFailsWithTheFieldsMessage) {
  const struct {
    const char* line;
    const char* message;
  } cases[] = {
      {"", "List index out of bounds (0)"},
      {"1,1,2023,0,0,1,2,3,4,5,6,7,1,2,3,4,5,6", "List index out of bounds (18)"},
      {"1,1,2023,0,x,1,2,3,4,5,6,7,1,2,3,4,5,6,7", "''x'' is not a valid integer value"},
      {"1,1,2023,0,0,1,2,3,4.5.6,5,6,7,1,2,3,4,5,6,7",
       "'4.5.6' is not a valid floating point value"},
      {"1,1,2023,0,0,1,2,3,4,5,6,7,1,2,3,4.5,5,6,7", "''4.5'' is not a valid integer value"},
      {"29,2,2023,0,0,1,2,3,4,5,6,7,1,2,3,4,5,6,7",
       "'2023/2/29 0:0:0.0' is not a valid date and time"},
      {"1,1,2023,24,0,1,2,3,4,5,6,7,1,2,3,4,5,6,7",
       "'2023/1/1 24:0:0.0' is not a valid date and time"},
      {"1,1,2023,0,0,1,2,3,4,5,6,7,1,2,256,4,5,6,7",
       "Humidity 256 of sensor 3 is not between 0 and 255"},
      {"1,1,2023,0,0,1,2,3,4,5,6,7,1,2,3,4,5,6,-1",
       "Humidity -1 of sensor 7 is not between 0 and 255"},
  };
  // Only ConversionError is caught. Any other exception escapes and fails the test, and a line
  // that reads without throwing is itself a failure.
  for (const auto& c : cases) {
    try {
      ReadExtraSensorsLine(CsvFields(c.line), ".", UserLocaleFormat{});
      ADD_FAILURE() << c.line << " was read";
    } catch (const ConversionError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.line;
    }
  }
}

// The channels as the extra log writes them, with one decimal.
struct Written {
  // The channels are compared as written text, so floats that differ below the first decimal still
  // count as equal.
  std::string temp, hum, dewpoint;
  friend bool operator==(const Written&, const Written&) = default;
};

// Temperature and dew point are written with one decimal and "." as separator, and humidity as a
// plain integer.
Written Write(const ExtraSensorValues& values, std::size_t i) {
  return {FormatFixed(values.temp[i], 4, 1, "."), std::to_string(values.hum[i]),
          FormatFixed(values.dewpoint[i], 4, 1, ".")};
}

TEST(ExtraSensorConversion, ConvertsTemperatureAndDerivesTheDewPointInTheOutputUnit) {
  const struct {
    SourceUnitSystem source;
    TemperatureUnit output;
    float temp;
    std::int32_t hum;
    Written expected;
  } cases[] = {
      // DewPoint(20 °C, 50 %, vaDavisVp) is 9.2558 °C, 48.66 °F.
      {SourceUnitSystem::Metric, TemperatureUnit::Celsius, 20, 50, {"20.0", "50", "9.3"}},
      {SourceUnitSystem::Metric, TemperatureUnit::Fahrenheit, 20, 50, {"68.0", "50", "48.7"}},
      {SourceUnitSystem::US, TemperatureUnit::Fahrenheit, 68, 50, {"68.0", "50", "48.7"}},
      {SourceUnitSystem::US, TemperatureUnit::Celsius, 68, 50, {"20.0", "50", "9.3"}},
      // DewPoint(-10 °C, 80 %) is -12.7966 °C.
      {SourceUnitSystem::Metric, TemperatureUnit::Celsius, -10, 80, {"-10.0", "80", "-12.8"}},
      // 100 % gives 20.0009 by the formula's own inverse.
      {SourceUnitSystem::Metric, TemperatureUnit::Celsius, 20, 100, {"20.0", "100", "20.0"}},
      // No sensor: all three 0; no humidity (255 or 0): the temperature alone.
      {SourceUnitSystem::US, TemperatureUnit::Celsius, 255, 50, {"0.0", "0", "0.0"}},
      {SourceUnitSystem::Metric, TemperatureUnit::Fahrenheit, 255, 255, {"0.0", "0", "0.0"}},
      {SourceUnitSystem::US, TemperatureUnit::Celsius, 50, 255, {"10.0", "0", "0.0"}},
      {SourceUnitSystem::US, TemperatureUnit::Celsius, 50, 0, {"10.0", "0", "0.0"}},
      // 255 °C or °F only as the marker, not after conversion.
      {SourceUnitSystem::Metric, TemperatureUnit::Fahrenheit, 123.88889f, 0, {"255.0", "0", "0.0"}},
  };
  // Every one of the seven channels gets the same values, so each channel must give the same
  // expected text.
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.temp) + " " + std::to_string(c.hum));
    ConversionSettings settings;
    settings.WDunits = c.source;
    settings.TempUnit = c.output;
    ExtraSensorConversion conversion(settings);
    ExtraSensorsLine line;
    line.temp.fill(c.temp);
    line.hum.fill(c.hum);
    const ExtraSensorValues values = conversion.Convert(line);
    for (std::size_t i = 0; i < kExtraSensorChannels; ++i) EXPECT_EQ(Write(values, i), c.expected);
  }
}

// The conversion object is used for two lines in a row, so any state it carries between lines must
// not change what it derives.
TEST(ExtraSensorConversion, AChannelThatDidNotChangeKeepsItsDewPointAndOneThatDidGetsANewOne) {
  ConversionSettings settings;
  settings.WDunits = SourceUnitSystem::Metric;
  ExtraSensorConversion conversion(settings);
  ExtraSensorsLine line;
  line.temp = {20, 20, 20, 20, 20, 20, 20};
  line.hum = {50, 50, 50, 50, 50, 50, 50};
  const ExtraSensorValues first = conversion.Convert(line);
  line.temp[1] = -10;
  line.hum[2] = 80;
  line.hum[3] = 0;
  const ExtraSensorValues second = conversion.Convert(line);
  // A new conversion has no earlier line, so it gives the dew points that a line read alone would
  // get.
  const ExtraSensorValues fresh = ExtraSensorConversion(settings).Convert(line);
  EXPECT_EQ(second.dewpoint, fresh.dewpoint);
  EXPECT_EQ(second.dewpoint[0], first.dewpoint[0]);
  // -10 °C at 50 % gives -18.5, unlike the -12.8 it gives at 80 %.
  EXPECT_EQ(FormatFixed(second.dewpoint[1], 4, 1, "."), "-18.5");
  EXPECT_EQ(second.dewpoint[3], 0.0f);
  // Back to the first line's values after the humidity of 0.
  line.hum[3] = 50;
  EXPECT_EQ(conversion.Convert(line).dewpoint[3], first.dewpoint[3]);
}

// -243.12 °C makes the dew-point formula divide by zero. The log test below reports this as
// "Floating point division by zero".
TEST(ExtraSensorConversion, ATemperatureAtTheFormulasPoleFails) {
  ConversionSettings settings;
  settings.WDunits = SourceUnitSystem::Metric;
  ExtraSensorsLine line;
  line.temp = {20, 20, 20, 20, 20, 20, -243.12f};
  line.hum = {50, 50, 50, 50, 50, 50, 50};
  EXPECT_THROW(ExtraSensorConversion(settings).Convert(line), std::exception);
}

// A log read from text, its problems recorded as "line N: message".
struct Walk {
  // The lambda captures this, so a Walk must stay where it was built: copying or moving it would
  // leave the log writing into the old problems vector.
  explicit Walk(std::string text, SourceUnitSystem source = SourceUnitSystem::Metric) {
    settings.WDunits = source;
    settings.DecimalSep = ".";
    // A StringInputFile with a second argument of 7 hands the text over in small pieces, so lines
    // lie across the reader's reads.
    log.emplace(std::make_unique<LineReader>(std::make_unique<StringInputFile>(std::move(text), 7)),
                settings, locale, [this](std::int32_t line, const std::string& message) {
                  problems.push_back("line " + std::to_string(line) + ": " + message);
                });
  }

  // The channels that minute leaves in the reading, as "temp/hum/dewpoint"
  // of channel 1, with whether it matched.
  std::string At(int day, int hour, int minute) {
    // On a miss the reading keeps whatever the last match stored, and that is what the "kept "
    // prefix shows. Index 1 of the reading's arrays is the log's first channel.
    const bool matched = log->Match(Timestamp{2023, 1, day, hour, minute}, reading);
    return (matched ? "" : "kept ") + FormatFixed(reading.extraTemp[1], 4, 1, ".") + "/" +
           std::to_string(reading.extraHum[1]) + "/" + FormatFixed(reading.ExtraDP[1], 4, 1, ".");
  }

  ConversionSettings settings;
  UserLocaleFormat locale;
  CurrentReading reading;
  std::vector<std::string> problems;
  std::optional<ExtraSensorsLog> log;
};

// A log line of 2023 with channel 1's temperature and humidity, the other
// channels without sensors.
std::string LogLine(int month, int day, int hour, int minute, const std::string& temp,
                    const std::string& hum) {
  // Channels 2 to 7 get 255 for both temperature and humidity, the marker that turns a channel's
  // three values to 0.
  return std::to_string(day) + "," + std::to_string(month) + ",2023," + std::to_string(hour) + "," +
         std::to_string(minute) + "," + temp + ",255,255,255,255,255,255," + hum +
         ",255,255,255,255,255,255\r\n";
}

const char* const kExtraHeader =
    "day,month,year,hour,minute,temp1,temp2,temp3,temp4,temp5,temp6,temp7,"
    "hum1,hum2,hum3,hum4,hum5,hum6,hum7\r\n";

// The log's line for 00:02 has no main minute, so it is passed over while looking for 00:03.
// Asking for 00:03 twice matches the same line twice.
TEST(ExtraSensorsLog, MatchesByTimeStampAndCarriesTheLastMatchOver) {
  Walk walk(std::string(kExtraHeader) + LogLine(1, 1, 0, 0, "20.0", "50") +
            LogLine(1, 1, 0, 2, "21.0", "50") +  // the main log lacks 00:02
            LogLine(1, 1, 0, 3, "22.0", "0") + LogLine(1, 1, 0, 5, "-10.0", "80") +
            LogLine(2, 1, 0, 0, "1.0", "50"));
  EXPECT_EQ(walk.At(1, 0, 0), "20.0/50/9.3");
  EXPECT_EQ(walk.At(1, 0, 1), "kept 20.0/50/9.3");  // the log lacks 00:01
  EXPECT_EQ(walk.At(1, 0, 3), "22.0/0/0.0");
  EXPECT_EQ(walk.At(1, 0, 3), "22.0/0/0.0");  // a repeated main minute
  EXPECT_EQ(walk.At(1, 0, 4), "kept 22.0/0/0.0");
  EXPECT_EQ(walk.At(1, 0, 5), "-10.0/80/-12.8");
  // The first minute of the next month, as a main log may end.
  EXPECT_EQ(walk.log->Match(Timestamp{2023, 2, 1, 0, 0}, walk.reading), true);
  EXPECT_EQ(walk.reading.extraTemp[1], 1.0f);
  EXPECT_EQ(walk.problems, std::vector<std::string>{});
  // Five data lines were read, including the 00:02 line that was never matched.
  EXPECT_EQ(walk.log->linesRead(), 5);
}

// Once 00:01 has been matched, the 00:00 line lies behind the log and is not looked at again. Both
// the earlier minute and any minute after the last line keep the previous values.
TEST(ExtraSensorsLog, AMinuteAskedForAfterALaterOneFindsNoMatch) {
  Walk walk(std::string(kExtraHeader) + LogLine(1, 1, 0, 0, "20.0", "50") +
            LogLine(1, 1, 0, 1, "21.0", "50") + LogLine(1, 1, 0, 2, "22.0", "50"));
  EXPECT_EQ(walk.At(1, 0, 1), "21.0/50/10.2");
  EXPECT_EQ(walk.At(1, 0, 0), "kept 21.0/50/10.2");
  EXPECT_EQ(walk.At(1, 0, 2), "22.0/50/11.1");
  EXPECT_EQ(walk.At(1, 0, 3), "kept 22.0/50/11.1");  // after the log's end
}

// Data lines, numbered from 1: 00:00 good, "abc", blank, too few fields, the formula's pole, 00:04
// good, "xyz", day 32. The blank line takes a number but gives no problem, and the bad 00:01 and
// 00:02 lines leave the 00:00 values in place.
TEST(ExtraSensorsLog, UnreadableLinesAreReportedWithTheirNumberAndPassedOver) {
  Walk walk(std::string(kExtraHeader) + LogLine(1, 1, 0, 0, "20.0", "50") +
            "1,1,2023,0,1,abc,255,255,255,255,255,255,50,255,255,255,255,255,255\r\n"
            "\r\n"  // blank: nothing to read, no problem
            "1,1,2023,0,2,20.0\r\n" +
            LogLine(1, 1, 0, 3, "-243.12", "50") + LogLine(1, 1, 0, 4, "25.0", "50") +
            "1,1,2023,0,5,xyz\r\n" + "32,1,2023,0,0\r\n");
  EXPECT_EQ(walk.At(1, 0, 0), "20.0/50/9.3");
  EXPECT_EQ(walk.At(1, 0, 1), "kept 20.0/50/9.3");
  EXPECT_EQ(walk.At(1, 0, 2), "kept 20.0/50/9.3");
  EXPECT_EQ(walk.At(1, 0, 4), "25.0/50/13.9");
  walk.log->ReadRest();
  EXPECT_EQ(walk.problems,
            (std::vector<std::string>{"line 2: 'abc' is not a valid floating point value",
                                      "line 4: List index out of bounds (6)",
                                      "line 5: Floating point division by zero",
                                      "line 7: 'xyz' is not a valid floating point value",
                                      "line 8: '2023/1/32 0:0:0.0' is not a valid date and time"}));
  // Eight lines counted: every data line, the blank one included.
  EXPECT_EQ(walk.log->linesRead(), 8);
}

// With US units the file's 68.0 °F is stored as 20.0 °C.
TEST(ExtraSensorsLog, ReadsTheUsUnitSystemAndTheCommaDecimalSeparator) {
  Walk walk(std::string(kExtraHeader) + LogLine(1, 1, 0, 0, "68.0", "50"), SourceUnitSystem::US);
  EXPECT_EQ(walk.At(1, 0, 0), "20.0/50/9.3");

  ConversionSettings settings;
  settings.WDunits = SourceUnitSystem::Metric;
  // Settings and locale both use ",", and the file's "20.5" still reads as 20.5. The callback
  // fails the test on any reported problem.
  settings.DecimalSep = ",";
  UserLocaleFormat locale;
  locale.decimalSeparator = ",";
  CurrentReading reading;
  ExtraSensorsLog log(std::make_unique<LineReader>(std::make_unique<StringInputFile>(
                          std::string(kExtraHeader) + LogLine(1, 1, 0, 0, "20.5", "50"))),
                      settings, locale, [](std::int32_t, const std::string& m) { FAIL() << m; });
  EXPECT_TRUE(log.Match(Timestamp{2023, 1, 1, 0, 0}, reading));
  EXPECT_EQ(reading.extraTemp[1], 20.5f);
}

// An input whose reads fail after its first bytes.
class FailingInput : public platform::InputFile {
 public:
  // The first Read returns up to size bytes of bytes_, and every later Read throws. Bytes beyond
  // size are never delivered.
  explicit FailingInput(std::string bytes) : bytes_(std::move(bytes)) {}
  std::size_t Read(char* buffer, std::size_t size) override {
    if (done_) throw platform::FileError("Input/output error");
    done_ = true;
    const std::size_t n = std::min(size, bytes_.size());
    std::copy_n(bytes_.data(), n, buffer);
    return n;
  }

 private:
  std::string bytes_;
  bool done_ = false;
};

TEST(ExtraSensorsLog, AFailedReadIsReportedOnceAndEndsTheWalk) {
  ConversionSettings settings;
  settings.WDunits = SourceUnitSystem::Metric;
  settings.DecimalSep = ".";
  UserLocaleFormat locale;
  CurrentReading reading;
  std::vector<std::string> problems;
  ExtraSensorsLog log(
      std::make_unique<LineReader>(std::make_unique<FailingInput>(
          std::string(kExtraHeader) + LogLine(1, 1, 0, 0, "20.0", "50") + "1,1,20")),
      settings, locale, [&](std::int32_t line, const std::string& message) {
        problems.push_back(std::to_string(line) + ": " + message);
      });
  EXPECT_TRUE(log.Match(Timestamp{2023, 1, 1, 0, 0}, reading));
  // After the failure, no further minute matches.
  EXPECT_FALSE(log.Match(Timestamp{2023, 1, 1, 0, 1}, reading));
  EXPECT_FALSE(log.Match(Timestamp{2023, 1, 1, 0, 2}, reading));
  log.ReadRest();
  EXPECT_EQ(problems, std::vector<std::string>{"2: Input/output error"});
  EXPECT_EQ(reading.extraTemp[1], 20.0f);
}

// The reading's channel arrays are used at indexes 1 to 10. Reset clears all ten, Store fills 1 to
// 7 from values 0 to 6, and the soil temperatures are left alone.
TEST(ExtraSensorsLog, ResetAndStoreTouchTheirChannelsOnly) {
  CurrentReading reading;
  for (std::size_t i = 1; i <= 10; ++i) {
    reading.extraTemp[i] = 1;
    reading.extraHum[i] = 2;
    reading.ExtraDP[i] = 3;
  }
  reading.soilTemp[1] = 4;
  ResetExtraSensors(reading);
  ExtraSensorValues values;
  values.temp.fill(5);
  values.hum.fill(6);
  values.dewpoint.fill(7);
  StoreExtraSensors(values, reading);
  for (std::size_t i = 1; i <= 10; ++i) {
    EXPECT_EQ(reading.extraTemp[i], i <= 7 ? 5.0f : 0.0f);
    EXPECT_EQ(reading.extraHum[i], i <= 7 ? 6 : 0);
    EXPECT_EQ(reading.ExtraDP[i], i <= 7 ? 7.0f : 0.0f);
  }
  EXPECT_EQ(reading.soilTemp[1], 4.0f);
}

// The log reads the usual line in one pass and leaves every other line to
// the comma-separated form's splitter and the field readers: each line reads
// to the same values, bit for bit, or fails with the same message, as
// through the splitter and the readers, for the decimal separators "." and
// "," and one that the one pass leaves alone.
TEST(ExtraSensorsLog, ReadsEveryLineAsTheSplitterAndTheFieldReadersDo) {
  // The twelve fields after temp1 and temp2: temperatures 3 to 7, then humidities 1 to 7.
  const std::string rest = "50.0,41.0,255,-4.0,255,50,255,255,0,50,80,255";
  // The lines vary the first temperatures and the other fields in spacing, quoting, sign,
  // exponent, empty or partial numbers, leading zeros, long digit runs, overflow, non-ASCII and
  // NUL bytes, field counts, out-of-range humidities, padded or impossible dates and times, and
  // the 255 marker. The NUL line's length of 23 is given so the NUL stays in the string.
  const std::string lines[] = {
      "1,1,2023,0,0,68.0,255," + rest,
      "1, 1, 2023, 0, 0, 68.5, 255, " + rest + " ",
      "1,\t1 ,2023,0,0,\t68.0 ,255," + rest,
      "\"1\",\"1\",2023,0,0,68.0,255," + rest,
      "1,1,2023,0,0,68 .5,255," + rest,
      "1,1,2023,0,0,,255," + rest,
      "1,1,2023,0,0,+68.0,255," + rest,
      "1,1,2023,0,0,6.8e1,255," + rest,
      "1,1,2023,0,0,-.5,5.," + rest,
      "1,1,2023,0,0,-0.0,-0," + rest,
      "1,1,2023,0,0,-,255," + rest,
      "1,1,2023,0,0,.,255," + rest,
      "1,1,2023,0,0,68.0.0,255," + rest,
      "1,1,2023,0,0,0000000068.0,255," + rest,
      "1,1,2023,0,0,123456789012345,255," + rest,
      "1,1,2023,0,0,1234567890123456,255," + rest,
      "1,1,2023,0,0,0.00000000000001,255," + rest,
      "1,1,2023,0,0,1e400,255," + rest,
      "1,1,2023,0,0,68\"0\",255," + rest,
      "1,1,2023,0,0,6\xC3\xA9"
      "8,255," +
          rest,
      "1,1,2023,0,0,68,0,255," + rest,
      "1,1,2023,0,0,68.0,255," + rest + ",",
      "1,1,2023,0,0,68.0,255," + rest + ",x y,\"z",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,50,255,255,0,50,80",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,050,255,255,0,50,80,0x10",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,256,255,255,0,50,80,255",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,-1,255,255,0,50,80,255",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,1234567890,255,255,0,50,80,255",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,99999999999,255,255,0,50,80,255",
      "1,1,2023,0,0,68.0,255,50.0,41.0,255,-4.0,255,0000000050,255,255,0,50,80,255",
      "1,1,2023,0,00,68.0,255," + rest,
      "01,01,2023,00,00,68.0,255," + rest,
      "31,2,2023,0,0,68.0,255," + rest,
      "1,1,2023,24,0,68.0,255," + rest,
      "1,1,2023,0,0,-459.67,255," + rest,
      "1,1,2023,0,0,1e30,255," + rest,
      "1,1,2023,0,0,255.0,255," + rest,
      std::string("1,1,2023,0,0,68\0.0,255,", 23) + rest,
      "",
      "   ",
  };
  // The values of channels 1 to 7, their bits in hexadecimal.
  const auto describe = [](const ExtraSensorValues& v) {
    std::string text;
    for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
      char channel[64];
      std::snprintf(channel, sizeof channel, "%08x/%d/%08x ",
                    std::bit_cast<std::uint32_t>(v.temp[i]), v.hum[i],
                    std::bit_cast<std::uint32_t>(v.dewpoint[i]));
      text += channel;
    }
    return text;
  };
  // ";" is a decimal separator that the one-pass reading leaves to the splitter path. Each
  // separator is checked with both unit systems.
  for (const char* decimalSep : {".", ",", ";"}) {
    for (const SourceUnitSystem units : {SourceUnitSystem::US, SourceUnitSystem::Metric}) {
      ConversionSettings settings;
      settings.WDunits = units;
      settings.DecimalSep = decimalSep;
      const UserLocaleFormat locale;
      for (const std::string& line : lines) {
        // A line the splitter turns into no fields keeps "no line", which is also what the log
        // gives when it neither matches nor reports that line.
        std::string expected = "no line";
        try {
          std::string text = line, buffer;
          CsvLineToText(text, buffer);
          ReplaceDecimalPointsInPlace(text, settings.DecimalSepStr());
          FieldList fields;
          fields.Split(text);
          if (fields.size() > 0) {
            const ExtraSensorsLine read = ReadExtraSensorsLine(fields, decimalSep, locale);
            // Every line of the table that reads is of this minute.
            EXPECT_EQ(read.timestamp, (Timestamp{2023, 1, 1, 0, 0})) << line;
            expected = describe(ExtraSensorConversion(settings).Convert(read));
          }
        } catch (const std::exception& error) {
          expected = error.what();
        }
        // Each line ending, with a line after it or last in the file, the
        // file read whole or a few bytes at a time (so that lines lie
        // across the reader's reads); and after a line of an earlier minute
        // with most of the same fields, with many bytes after it (the log
        // then reads the fields that repeat from that line's).
        for (const char* ending : {"\r\n", "\n", "\r", "\r\nnext", "\nnext", "\rnext", ""}) {
          for (const std::size_t chunk : {std::size_t{1} << 16, std::size_t{7}, std::size_t{0}}) {
            std::string actual = "no line";
            CurrentReading reading;
            std::string text = std::string(kExtraHeader) + line + ending;
            std::int32_t number = 1;
            // number tracks which line is under test, so problems of the header's neighbours, the
            // 2022 line or the trailing "next" line are ignored.
            if (chunk == 0) {
              text = std::string(kExtraHeader) + "31,12,2022,23,59,68.0,255," + rest + "\r\n" +
                     line + ending + (*ending != '\0' ? "\n" + std::string(200, ' ') : "");
              number = 2;
            }
            ExtraSensorsLog log(std::make_unique<LineReader>(std::make_unique<StringInputFile>(
                                    text, chunk == 0 ? std::size_t{1} << 16 : chunk)),
                                settings, locale,
                                [&](std::int32_t problemLine, const std::string& message) {
                                  // Only the tested line's problem replaces "no line". The 2022
                                  // line is earlier than the asked minute, so it is passed over.
                                  if (problemLine == number) actual = message;
                                });
            // Reading indexes 1 to 7 are copied to value indexes 0 to 6, so both sides are
            // described alike.
            if (log.Match(Timestamp{2023, 1, 1, 0, 0}, reading)) {
              ExtraSensorValues values;
              for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
                values.temp[i] = reading.extraTemp[i + 1];
                values.hum[i] = reading.extraHum[i + 1];
                values.dewpoint[i] = reading.ExtraDP[i + 1];
              }
              actual = describe(values);
            }
            EXPECT_EQ(actual, expected) << "line \"" << line << "\", separator " << decimalSep
                                        << ", ending \"" << ending << "\", chunk " << chunk;
          }
        }
      }
    }
  }
}

// Lines in a row, whose fields now repeat the line before's and now change
// (to another text of the same value, or to one of another length or form),
// read as each line alone reads through the splitter and the field readers.
TEST(ExtraSensorsLog, LinesInARowReadAsEachAloneDoes) {
  const char* const days[] = {"1", "01", "1"};
  const char* const temps[] = {"68.0",   "68.5", "-4.0", "255",       "5",    "-0.5",
                               "100.25", "0",    "12.",  "1234567.5", "7.25", "68.0 "};
  const char* const hums[] = {"0", "5", "50", "255", "100", "050", "256", "1234567", "9"};
  // A fixed seed gives the same 300 lines on every run.
  std::uint32_t state = 12345;
  const auto pick = [&](std::size_t count) {
    // A linear congruential step. The high bits are taken because the low bits of such a generator
    // repeat in short cycles.
    state = state * 1664525u + 1013904223u;
    return static_cast<std::size_t>(state >> 16) % count;
  };
  std::vector<std::string> lines;
  std::vector<std::size_t> fields(2 * kExtraSensorChannels, 0);
  for (int i = 0; i < 300; ++i) {
    std::string line = std::string(days[pick(3)]) + ",1,2023," + std::to_string(i / 60) + "," +
                       std::to_string(i % 60);
    for (std::size_t k = 0; k < fields.size(); ++k) {
      const bool temp = k < kExtraSensorChannels;
      // Half the time a field keeps the previous line's choice, so runs of repeated fields
      // alternate with changes. The first seven indexes are temperatures, the next seven
      // humidities.
      if (pick(2) == 0) fields[k] = pick(temp ? std::size(temps) : std::size(hums));
      line += ",";
      line += temp ? temps[fields[k]] : hums[fields[k]];
    }
    lines.push_back(line);
  }
  const auto describe = [](const ExtraSensorValues& v) {
    std::string text;
    for (std::size_t i = 0; i < kExtraSensorChannels; ++i) {
      text += std::to_string(std::bit_cast<std::uint32_t>(v.temp[i])) + "/" +
              std::to_string(v.hum[i]) + "/" +
              std::to_string(std::bit_cast<std::uint32_t>(v.dewpoint[i])) + " ";
    }
    return text;
  };
  ConversionSettings settings;
  settings.WDunits = SourceUnitSystem::US;
  settings.DecimalSep = ".";
  const UserLocaleFormat locale;
  std::string text = kExtraHeader;
  for (const std::string& line : lines) text += line + "\r\n";
  std::vector<std::string> actual(lines.size(), "no line");
  ExtraSensorsLog log(
      std::make_unique<LineReader>(std::make_unique<StringInputFile>(text, std::size_t{1} << 16)),
      settings, locale, [&](std::int32_t number, const std::string& message) {
        // Data lines are numbered from 1, so line N's problem lands at index N-1.
        actual[static_cast<std::size_t>(number - 1)] = message;
      });
  for (std::size_t i = 0; i < lines.size(); ++i) {
    CurrentReading reading;
    const int minute = static_cast<int>(i);
    // Line i holds minute i, as hour i/60 and minute i%60, so each Match asks for exactly the next
    // line.
    if (log.Match(Timestamp{2023, 1, 1, minute / 60, minute % 60}, reading)) {
      ExtraSensorValues values;
      for (std::size_t c = 0; c < kExtraSensorChannels; ++c) {
        values.temp[c] = reading.extraTemp[c + 1];
        values.hum[c] = reading.extraHum[c + 1];
        values.dewpoint[c] = reading.ExtraDP[c + 1];
      }
      actual[i] = describe(values);
    }
  }
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string expected;
    try {
      // Each line is read and converted alone, with a fresh conversion, so any state carried
      // across the log's lines must not change the result.
      expected = describe(ExtraSensorConversion(settings).Convert(
          ReadExtraSensorsLine(CsvFields(lines[i]), ".", locale)));
    } catch (const std::exception& error) {
      expected = error.what();
    }
    EXPECT_EQ(actual[i], expected) << "line " << i + 1 << ": " << lines[i];
  }
}

}  // namespace
