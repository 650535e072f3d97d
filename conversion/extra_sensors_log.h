// The extra temperature and humidity sensors of a month, which Weather
// Display keeps in MMYYYYvantageextrasensorslog.csv: a header line, then per
// minute "day, month, year, hour, minute, temp1, ..., temp7, hum1, ...,
// hum7", comma-separated. Temperatures are in the log's unit system,
// humidities in whole percent; 255 marks a channel without a sensor. The
// file is written on its own, so its lines are matched to the main log's by
// time stamp, not by position.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/fields.h"
#include "conversion/line_reader.h"
#include "conversion/settings.h"

// The name's end after the month and year: "12023vantageextrasensorslog.csv".
inline constexpr const char* kExtraSensorsLogEnd = "vantageextrasensorslog.csv";

// The channels the log holds; they fill channels 1 to 7 of the extra log.
inline constexpr std::size_t kExtraSensorChannels = 7;

// A temperature or humidity of 255: the channel has no sensor.
inline constexpr std::int32_t kNoSensor = 255;

// The channels of one line, converted: temperatures and dew points in the
// output temperature unit, humidities in percent. A channel without a sensor
// (temperature 255) is 0 in all three; one without a humidity (255 or 0)
// keeps its temperature and has humidity and dew point 0.
struct ExtraSensorValues {
  std::array<float, kExtraSensorChannels> temp{};
  std::array<std::int32_t, kExtraSensorChannels> hum{};
  std::array<float, kExtraSensorChannels> dewpoint{};
};

// A line of the log as read: its time stamp and the channels in the log's
// units.
struct ExtraSensorsLine {
  Timestamp timestamp;
  std::array<float, kExtraSensorChannels> temp{};
  std::array<std::int32_t, kExtraSensorChannels> hum{};
};

// Reads a line's fields (split as a text log's, after CsvLineToText): the
// time stamp from fields 0 to 4, the temperatures (numbers, decimalSep as
// the separator) from 5 to 11, the humidities (whole numbers) from 12 to
// 18. Throws ConversionError with the field readers' messages, the
// invalid-date message for a time stamp that does not exist, and "Humidity
// h of sensor n is not between 0 and 255" for a humidity the dew point
// cannot take.
ExtraSensorsLine ReadExtraSensorsLine(const FieldList& fields, std::string_view decimalSep,
                                      const UserLocaleFormat& locale);

// Sets channels 1 to 10 of the reading's extra temperatures, humidities and
// dew points to 0, as every month starts.
void ResetExtraSensors(CurrentReading& reading);

// Stores values into channels 1 to 7 of the reading.
void StoreExtraSensors(const ExtraSensorValues& values, CurrentReading& reading);

// Converts a line's channels for the settings' source unit system and
// output temperature unit. A temperature is converted as the companions'
// temperatures are; the dew point is TWxUtils::DewPoint with vaDavisVp of
// the temperature in °C, written in the output unit. Keeps converted
// temperatures and dew points by their inputs, so that a temperature or a
// temperature and humidity seen before are not computed again. Throws the
// formula library's arithmetic errors (a temperature at the pole of the
// vapour-pressure formula, a result beyond the float range).
class ExtraSensorConversion {
 public:
  explicit ExtraSensorConversion(const ConversionSettings& settings);
  ExtraSensorValues Convert(const ExtraSensorsLine& line);
  // The same into values; on a failure, values holds the channels before.
  void Convert(const ExtraSensorsLine& line, ExtraSensorValues& values);

 private:
  const ConversionSettings& settings_;
  // Temperatures converted before, by their bits as read, shared by the
  // channels: a month's sensors read a few hundred distinct values. Direct
  // mapped.
  struct ConvertedTemp {
    std::uint32_t bits = 0;
    float converted = 0;
    bool valid = false;
  };
  static constexpr unsigned kTempBits = 10;
  // Dew points computed before, by the bits of their temperature and their
  // humidity, shared by the channels (the dew point depends on these two
  // alone). A month holds thousands of distinct pairs, most of them seen
  // again hours or days later, hence the size. Direct mapped; a humidity of
  // 0, which has no dew point, marks an empty entry.
  struct Dewpoint {
    std::uint32_t tempBits = 0;
    std::int32_t hum = 0;
    float dewpoint = 0;
  };
  static constexpr unsigned kDewpointBits = 14;
  std::vector<ConvertedTemp> temps_;
  std::vector<Dewpoint> dewpoints_;
};

// The walk through a month's extra-sensors log beside the main log's lines,
// in constant memory: the main log asks for its minutes in order, and the
// log is read forward to each. A main minute that the log lacks leaves the
// channels as they were (the last matched minute's values carry over); log
// lines of minutes that the main log lacks are passed over. Both files are
// expected in time order: a minute asked for after a later one, or a log
// line earlier than the one before it, finds no match.
class ExtraSensorsLog {
 public:
  // Receives each problem of the log: its data-line number (1 for the line
  // after the header) and the message. May throw; the walk then stops.
  using ProblemSink = std::function<void(std::int32_t line, const std::string& message)>;

  // Reads the header line of reader. Throws platform::FileError when that
  // read fails.
  ExtraSensorsLog(std::unique_ptr<LineReader> reader, const ConversionSettings& settings,
                  const UserLocaleFormat& locale, ProblemSink problem);
  ExtraSensorsLog(const ExtraSensorsLog&) = delete;
  ExtraSensorsLog& operator=(const ExtraSensorsLog&) = delete;
  ~ExtraSensorsLog();

  // For the main line of minute: stores the channels of the log's line of
  // that minute into reading and returns true, or leaves reading as it is
  // and returns false when the log has none. Lines before minute are read
  // and passed over; a line that cannot be read or converted goes to the
  // problem sink and is passed over; a failure to read the file goes there
  // once, and the log is read no further.
  bool Match(const Timestamp& minute, CurrentReading& reading);

  // Reads the lines not yet read, so that their problems are reported.
  void ReadRest();

  // Data lines read so far, the unreadable ones included.
  std::int32_t linesRead() const { return linesRead_; }

  // The fields of a line, and what each was read as in the line before.
  static constexpr std::size_t kFields = 5 + 2 * kExtraSensorChannels;
  struct FieldMemo;

 private:
  // Takes the lines read ahead up to the next one that could be read and
  // converted, into next_, reporting the problems of those before it; leaves
  // next_ empty at the end of the log.
  void Advance();
  // Reads and converts up to kAhead lines in a row (the reading's code runs
  // warm that way), each line's result kept in ahead_ until the walk comes
  // to it: its problem is reported then, in the order of the walk.
  void ReadAhead();

  std::unique_ptr<LineReader> reader_;
  const ConversionSettings& settings_;
  const UserLocaleFormat& locale_;
  ProblemSink problem_;
  ExtraSensorConversion conversion_;
  std::unique_ptr<std::array<FieldMemo, kFields>> fieldMemos_;
  std::string line_, csvBuffer_;
  FieldList fields_;
  std::int32_t linesRead_ = 0;  // taken by the walk
  std::int32_t readAhead_ = 0;  // read from the file
  bool ended_ = false;          // the file read to its end or its failure
  struct Ahead {
    enum class Kind { kValues, kProblem, kBlank } kind = Kind::kBlank;
    std::int32_t line = 0;
    Timestamp timestamp;
    ExtraSensorValues values;
    std::string problem;
  };
  static constexpr std::size_t kAhead = 32;
  std::array<Ahead, kAhead> ahead_;
  std::size_t filled_ = 0, taken_ = 0;
  // The line that the walk came to, in ahead_; none before the first and
  // after the last.
  const Ahead* next_ = nullptr;
};
