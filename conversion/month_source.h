// The source side of a month: its main log and the companion logs beside it,
// opened, read line by line, split into fields and converted into the
// reading. A companion is paired with the main log by position: its n-th data
// line belongs to the n-th main line, so a main line that is passed over
// drops the companions' lines for it too. A further source read beside the
// main log is one more CompanionLog with a conversion of its own. The
// extra-sensors log is the exception: written on its own, it is matched to
// the main lines by time stamp (ExtraSensorsLog).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/extra_sensors_log.h"
#include "conversion/fields.h"
#include "conversion/line_reader.h"
#include "conversion/month_paths.h"
#include "conversion/other_month_lines.h"
#include "conversion/progress_sink.h"
#include "conversion/settings.h"
#include "platform/files.h"

// A problem of a source line that the month records and goes on after: the
// name of the file without folder, the line's number (for a companion paired
// by position the main line in hand, for the extra-sensors log its own data
// line) and the message.
using SourceProblem =
    std::function<void(const std::string& file, std::int32_t line, const std::string& message)>;

// One companion log: read beside the main log when it exists, in the given
// form, its lines converted into the reading.
class CompanionLog {
 public:
  // Converts a line of the companion, split into fields, into the reading;
  // throws when it cannot.
  using LineConversion = void (*)(const FieldList&, const ConversionSettings&, CurrentReading&);
  // Names the companion to a progress sink ("" when it does not exist).
  using Announce = void (ProgressSink::*)(const std::string&);

  CompanionLog(platform::FileSystem& files, std::string path, LogForm form, LineConversion convert,
               Announce announce);

  bool exists() const { return exists_; }
  const std::string& path() const { return path_; }
  std::string name() const { return platform::FileNameOf(path_); }
  // name() when it exists, else empty.
  std::string NameIfRead() const { return exists_ ? name() : std::string(); }

  // Names it to sink; when it exists, opens it and reads past its header
  // line. Throws platform::FileError.
  void Open(ProgressSink& sink, std::string& line);
  // Reads the next line into line, splits it into fields and converts it into
  // reading. Throws as reading or converting the line does.
  void ConvertNextLine(std::string& line, FieldList& fields, const ConversionSettings& settings,
                       CurrentReading& reading);
  // Reads the next line into line and passes over it. Throws as reading does.
  void DropLine(std::string& line);
  void Close() { reader_.reset(); }

 private:
  platform::FileSystem& files_;
  std::string path_;
  bool exists_;
  LogForm form_;
  std::string csvBuffer_;
  LineConversion convert_;
  Announce announce_;
  std::unique_ptr<LineReader> reader_;
};

class MonthSource {
 public:
  // The month of the main log at mainLog, whose files are paths; the
  // companions that exist beside it are read with it. problem records a
  // companion's line that cannot be converted or dropped.
  MonthSource(platform::FileSystem& files, std::string mainLog, const MonthPaths& paths,
              SourceProblem problem);
  MonthSource(const MonthSource&) = delete;
  MonthSource& operator=(const MonthSource&) = delete;

  // The main log's name without folder.
  const std::string& name() const { return name_; }
  // Whether the month has an extra log: its vantage companion or its
  // extra-sensors log exists.
  bool HasExtraLog() const { return companions_[kVantage].exists() || extraSensorsExists_; }
  // The names of the companions read, each empty when it does not exist.
  std::string IndoorLogRead() const { return companions_[kIndoor].NameIfRead(); }
  std::string VantageLogRead() const { return companions_[kVantage].NameIfRead(); }
  std::string ExtraSensorsLogRead() const;

  // Opens the main log and the companions, reading past their header lines,
  // and names the indoor and vantage companions to sink. The extra-sensors
  // log is read with settings and locale, which must outlive it. Throws
  // platform::FileError.
  void Open(ProgressSink& sink, const ConversionSettings& settings, const UserLocaleFormat& locale);
  // Reads and splits the next main line. A line too long to keep is still
  // counted, and fails its conversion. Throws platform::FileError when the
  // main log cannot be read on.
  void ReadMainLine(const ConversionSettings& settings);
  // The main-log data lines read so far: the number of the line in hand.
  std::int32_t line() const { return line_; }
  std::uint64_t BytesRead() const { return main_->BytesRead(); }
  bool AtEnd() { return main_->AtEnd(); }

  // Converts the main line in hand into reading (ConvertMainLine) and returns
  // its time stamp, counting it when its own date lies in another month.
  // Throws as ConvertMainLine does, or ConversionError for a line too long to
  // keep.
  Timestamp ConvertMainLine(const ConversionSettings& settings, const UserLocaleFormat& locale,
                            CurrentReading& reading);
  // Converts each companion's line for the main line in hand into reading; a
  // line that fails goes to problem, with what it stored before the failure.
  // The extra sensors come from the extra-sensors log's line of the main
  // line's own minute, or stay as they were.
  void ConvertCompanionLines(const ConversionSettings& settings, CurrentReading& reading);
  // Drops each companion's line for the main line in hand, which was passed
  // over, so that they stay paired by position.
  void DropCompanionLines();
  // After the main log's last line: reads the rest of the extra-sensors log,
  // so that its lines that cannot be read are reported.
  void Finish();

  // The converted main lines dated in another month than the file's.
  const OtherMonthLines& otherMonth() const { return otherMonth_; }

  // Closes every file it opened.
  void Close();

 private:
  static constexpr std::size_t kIndoor = 0, kVantage = 1;

  platform::FileSystem& files_;
  std::string path_, name_;
  int year_, month_;
  LogForm form_;
  SourceProblem problem_;
  std::vector<CompanionLog> companions_;
  std::string extraSensorsPath_;
  bool extraSensorsExists_;
  std::optional<ExtraSensorsLog> extraSensors_;
  std::unique_ptr<LineReader> main_;
  std::int32_t line_ = 0;
  std::optional<std::string> tooLong_;  // the failure of the line in hand
  Timestamp own_;                       // the main line's own date
  OtherMonthLines otherMonth_;
  // The text and fields of the line in hand, of the main log or a companion.
  std::string text_, csvBuffer_;
  FieldList fields_;
};
