// One month's conversion: the journey of its lines. The source side
// (MonthSource) reads each main line with its companions' lines and converts
// them into the reading; the output side (MonthOutput) forms the reading's
// lines and puts them into the month's logs; problems go to the month's
// MonthProblems. The month is converted first and released after: a month
// converted on a worker thread waits, its files partial and its error-log
// lines kept, until its turn comes.
#pragma once

#include <optional>
#include <string>

#include "conversion/converter.h"
#include "conversion/month_output.h"
#include "conversion/month_paths.h"
#include "conversion/month_problems.h"
#include "conversion/month_source.h"

class MonthConversion {
 public:
  // Converts with converter's choices, settings and reading; with deferred,
  // the month's error-log lines are kept until Release instead of being
  // written at once.
  MonthConversion(Converter& converter, ConversionSettings& settings, CurrentReading& reading,
                  ProgressSink& sink, bool deferred = false);
  MonthConversion(const MonthConversion&) = delete;
  MonthConversion& operator=(const MonthConversion&) = delete;

  // Converts the month: Convert, then Release.
  FileSummary Run(const std::string& mainLog);
  // Converts the month of the main log at mainLog; a month written whole is
  // not committed yet. Problems inside it are recorded; throws
  // ConversionError when the name gives no valid month, and ErrorLogError.
  void Convert(const std::string& mainLog);
  // Writes the kept error-log lines, commits the month's files and verifies
  // them. Returns what the month did. Throws ErrorLogError (with deferred,
  // what the error log took of the line that could not be written is taken
  // back out of it); called again after it, goes on with that line.
  FileSummary Release();
  // From now on as a month converted alone: its error-log lines are written
  // as they come and a line cut short stays as in a run of one month after
  // another.
  void Undefer() { problems_.Undefer(); }
  // Whether a file of the month written whole could not be written.
  bool WriteFailed() const { return output_ && output_->WriteFailed(); }
  // Whether Release got as far as committing the month's files.
  bool Committed() const { return released_; }
  // The kept error-log lines that Release has written.
  std::size_t ProblemsWritten() const { return problems_.written(); }
  // Before Convert: the first lines of the error log that an earlier
  // conversion of this month already wrote are not written again.
  void SkipProblemsWritten(std::size_t lines) { problems_.SkipWritten(lines); }

 private:
  // Starts the month: its files, the reading's values that only the
  // companions set, its output.
  void Begin(const std::string& mainLog);
  // The month's loop: next reading, its companions, its lines formed and put.
  void ConvertLines();
  // Reads the next main line and converts it into the reading. Returns false
  // when it could not be converted and was passed over; throws the failure
  // that ends the month.
  bool NextReading(Timestamp& timestamp);
  // Reports the main log's progress, every 100 lines.
  void ReportProgress();
  // Records a problem of the main line in hand, after the lines formed
  // before it.
  void Log(const std::string& file, const std::string& message);
  // The same for a problem of line line of file.
  void Log(const std::string& file, std::int32_t line, const std::string& message);

  Converter& c_;
  ConversionSettings& s_;
  CurrentReading& r_;
  ProgressSink& sink_;
  MonthProblems problems_;
  FileSummary summary_;
  std::optional<MonthSource> source_;
  std::optional<MonthOutput> output_;
  bool released_ = false;
};
