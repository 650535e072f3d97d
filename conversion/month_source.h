// The source side of a month: its main log and the companion logs beside it,
// opened, read line by line, split into fields and converted into the
// reading. A companion is paired with the main log by position: its n-th data
// line belongs to the n-th main line, so a main line that is passed over
// drops the companions' lines for it too. A further source read beside the
// main log is one more CompanionLog with a conversion of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/fields.h"
#include "conversion/line_reader.h"
#include "conversion/month_paths.h"
#include "conversion/progress_sink.h"
#include "conversion/settings.h"
#include "platform/files.h"

// A problem of a source line that the month records and goes on after: the
// name of the file without folder and the message.
using SourceProblem = std::function<void(const std::string& file, const std::string& message)>;

// One companion log: read beside the main log when it exists, its lines
// converted into the reading.
class CompanionLog {
 public:
  // Converts a line of the companion, split into fields, into the reading;
  // throws when it cannot.
  using LineConversion = void (*)(const FieldList&, const ConversionSettings&, CurrentReading&);
  // Names the companion to a progress sink ("" when it does not exist).
  using Announce = void (ProgressSink::*)(const std::string&);

  CompanionLog(platform::FileSystem& files, std::string path, LineConversion convert,
               Announce announce);

  bool exists() const { return exists_; }
  const std::string& path() const { return path_; }
  std::string name() const { return platform::FileNameOf(path_); }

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
  // Whether the vantage companion exists: the month then has an extra log.
  bool HasVantage() const { return companions_[kVantage].exists(); }

  // Opens the main log and the companions, reading past their header lines,
  // and names the companions to sink. Throws platform::FileError.
  void Open(ProgressSink& sink);
  // Reads and splits the next main line. A line too long to keep is still
  // counted, and fails its conversion. Throws platform::FileError when the
  // main log cannot be read on.
  void ReadMainLine(const ConversionSettings& settings);
  // The main-log data lines read so far: the number of the line in hand.
  std::int32_t line() const { return line_; }
  std::uint64_t BytesRead() const { return main_->BytesRead(); }
  bool AtEnd() { return main_->AtEnd(); }

  // Converts the main line in hand into reading (ConvertMainLine) and returns
  // its time stamp. Throws as ConvertMainLine does, or ConversionError for a
  // line too long to keep.
  Timestamp ConvertMainLine(const ConversionSettings& settings, const UserLocaleFormat& locale,
                            CurrentReading& reading);
  // Converts each companion's line for the main line in hand into reading; a
  // line that fails goes to problem, with what it stored before the failure.
  void ConvertCompanionLines(const ConversionSettings& settings, CurrentReading& reading);
  // Drops each companion's line for the main line in hand, which was passed
  // over, so that they stay paired by position.
  void DropCompanionLines();

  // Closes every file it opened.
  void Close();

 private:
  static constexpr std::size_t kIndoor = 0, kVantage = 1;

  platform::FileSystem& files_;
  std::string path_, name_;
  int year_, month_;
  SourceProblem problem_;
  std::vector<CompanionLog> companions_;
  std::unique_ptr<LineReader> main_;
  std::int32_t line_ = 0;
  std::optional<std::string> tooLong_;  // the failure of the line in hand
  // The text and fields of the line in hand, of the main log or a companion.
  std::string text_;
  FieldList fields_;
};
