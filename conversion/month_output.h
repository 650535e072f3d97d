// The output side of a month: its monthly log and, with a vantage companion
// or an extra-sensors log, its extra log. The lines of each reading are formed ahead, for several
// readings in a row, and then put in a row: appended to their files (opened
// and closed for every line, or written whole through a partial file) or
// taken into the logs' merges. Once the lines are done the merged logs are
// written and the files closed; at the month's release the files are
// committed into place and read back to verify them. Every problem goes to
// the month's MonthProblems; what reached the monthly log, to its summary.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "conversion/merge_units_check.h"
#include "conversion/month_file.h"
#include "conversion/month_merge.h"
#include "conversion/month_paths.h"
#include "conversion/month_problems.h"
#include "conversion/month_verify.h"
#include "conversion/settings.h"
#include "conversion/writers.h"
#include "platform/files.h"

// How a month's logs are written: the Converter's choices.
struct OutputChoices {
  LineWriting lineWriting = LineWriting::PerLine;
  bool merge = false;   // Converter::mergeExisting
  bool verify = false;  // Converter::verify
};

class MonthOutput {
 public:
  // The logs of the month paths, the extra log only withExtra; lines formed
  // with settings and locale as they are when each is formed.
  MonthOutput(platform::FileSystem& files, const MonthPaths& paths, bool withExtra,
              const ConversionSettings& settings, const UserLocaleFormat& locale,
              OutputChoices choices, MonthProblems& problems, FileSummary& summary);
  MonthOutput(const MonthOutput&) = delete;
  MonthOutput& operator=(const MonthOutput&) = delete;

  // Starts the month's logs before its first line: a log rebuilt line by line
  // is deleted (the extra log with the monthly log, so that converting a
  // month again does not repeat its lines); a merge reads the existing logs.
  // Returns false, after recording why, when the month is to be left as it
  // was because another process holds an existing log (FindFileUsers) or an
  // existing line cannot be read.
  [[nodiscard]] bool Begin();

  // Forms the lines of reading, main line number line, with its time stamp;
  // they are put with those formed before it, at the latest when
  // PutFormedLines is called. Records what --verify checks them against.
  void Form(std::int32_t line, const Timestamp& timestamp, const CurrentReading& reading);
  // Puts the lines formed so far. Called before anything else reaches a file
  // or the progress display, so that nothing changes its order.
  void PutFormedLines();

  // Once the lines are done: writes the merged logs into the month's files
  // and closes them, so that what waits for its release holds no buffer.
  // A merge whose existing monthly log plainly holds other units than the
  // run's (CheckMergeUnits) writes nothing: the month is left as it was, and
  // its converted lines are not counted.
  void Finish();
  // Whether a file of the month written whole could not be written.
  bool WriteFailed() const;
  // The month written whole: its files take their targets' places, each
  // recorded once when it cannot (FileSummary::notWritten; the month's lines
  // are then not counted as converted when the monthly log failed).
  void Commit();
  // With verify, once the files are in place: reads back what was written
  // and records the first difference of each log. Nothing is checked in a
  // month whose files could not all be committed.
  void Verify();

 private:
  // One output log of the month.
  struct OutputLog {
    OutputLog(std::string path, LogKind kind, platform::FileSystem& files,
              const LogSeparators& separators, const MonthPaths& paths, OutputChoices choices);
    std::string path, name;
    // The file when it is written whole, else none.
    std::unique_ptr<MonthFile> file;
    std::optional<MonthMerge> merge;
    // With a merge into the monthly log: its units against the run's.
    std::unique_ptr<MergeUnitsCheck> units;
    // What its converted lines were formed from.
    std::optional<MonthVerification> check;
  };
  // The lines of one reading, formed and not yet put.
  struct FormedLines {
    std::int32_t line = 0;
    Timestamp timestamp;
    std::string log, extra;
    std::optional<std::string> logFailure, extraFailure;
  };

  // Appends a formed line to its log, or with a merge takes it into the
  // merge; returns the failure that kept it out, whole or in part.
  std::optional<std::string> Put(OutputLog& log, std::string& line,
                                 const std::optional<std::string>& formFailure,
                                 const Timestamp& timestamp);
  // Whether no other process holds an existing log of the month; false
  // after recording which one does.
  bool NotInUse();
  // Reads the existing log into the merge; false, after recording why, when
  // a line cannot be read.
  bool ReadExisting(OutputLog& log);
  // After the merge: whether the existing monthly log holds other units,
  // after recording which.
  bool InOtherUnits();
  void VerifyLog(const OutputLog& log);
  // Writes the merged lines, after the byte order mark of the existing log,
  // unless they are the existing log's bytes; then keeps of the merge only
  // what verification needs.
  static void WriteMerged(OutputLog& log);
  // Commits a file written whole; true when it failed.
  bool CommitLog(const OutputLog& log);
  // The month is left as it was, for the reason given.
  void LeaveAsItWas(const char* reason);
  // The month's converted lines did not reach its monthly log.
  void ForgetConvertedLines();

  platform::FileSystem& files_;
  const ConversionSettings& settings_;
  const UserLocaleFormat& locale_;
  OutputChoices choices_;
  MonthProblems& problems_;
  FileSummary& summary_;
  OutputLog log_;
  std::optional<OutputLog> extra_;
  // Lines are formed for several readings in a row and then put in a row,
  // which keeps each loop's code and data in the caches between the system
  // calls of the appending.
  static constexpr std::size_t kFormedAhead = 32;
  WriterMemo writerMemo_;
  std::vector<FormedLines> formed_ = std::vector<FormedLines>(kFormedAhead);
  std::size_t formedCount_ = 0;
};
