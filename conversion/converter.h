// The converter: turns Weather Display monthly logs, with their indoor and
// vantage companions, into Brevlo monthly and extra logs. One Converter owns
// the settings and the reading for the life of a program; values that a line
// does not set carry over between lines, files and runs.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "conversion/other_month_lines.h"
#include "conversion/progress_sink.h"
#include "conversion/settings.h"
#include "conversion/timestamp_profile.h"
#include "platform/files.h"

// The error log could not be opened, written or closed: ends the run. what()
// names the error log, the failure and the message that was not recorded,
// so that the user still learns what went wrong.
class ErrorLogError : public platform::FileError {
 public:
  using platform::FileError::FileError;
};

// What becomes of an error-log line that the storage took only in part.
enum class CutLine {
  Stays,      // as a full disk leaves it
  TakenBack,  // the line is written again later, whole
};

// What one main log's conversion did.
struct FileSummary {
  std::string name;  // the main log's name without folder
  int year = 0;      // the month its name gives
  int month = 0;
  std::int32_t linesRead = 0;       // main-log data lines read, as the error log numbers them
  std::int32_t linesConverted = 0;  // lines written to the monthly log
  std::int32_t linesSkipped = 0;    // main lines that could not be converted, passed over
  std::optional<Timestamp> firstTimestamp;
  std::optional<Timestamp> lastTimestamp;
  std::int32_t problems = 0;  // lines this file added to the error log
  // The line that could not be converted and ended the file's conversion
  // (without skipBadLines), 0 when none did; and whether lines followed it.
  std::int32_t endedAtLine = 0;
  bool linesAfterEnd = false;
  // Gaps, repeats and backward steps of the converted time stamps.
  TimestampProfile timestamps;
  // The converted lines dated in another month than the file's.
  OtherMonthLines otherMonth;
  // The companions read beside the main log, by name without folder; each
  // empty when the month had none.
  std::string indoorLog, vantageLog, extraSensorsLog;
  // With mergeExisting: the lines of the monthly log that was there before
  // and are kept, and the converted lines left out because it already had a
  // line for their minute; and whether the month was left as it was before
  // anything was written, and why ("a line of its existing logs cannot be
  // read", "its monthly log holds other units", "a log is in use by another
  // process"; the error log says more). Both counts are 0 then.
  std::int32_t existingLinesKept = 0;
  std::int32_t linesAlreadyPresent = 0;
  bool leftAsItWas = false;
  std::string leftBecause;
  // A month written whole whose files could not all take their places: the
  // first such file's name and the cause ("Feb23log.txt", "Write error: No
  // space left on device"). That file is as it was before the run; the merge
  // counts are 0, and it is not verified.
  std::optional<std::pair<std::string, std::string>> notWritten;
  // With verify: nothing when nothing was checked; otherwise empty when
  // every log written matched, or the first difference ("Jan13log.txt line
  // 5: ...").
  std::optional<std::string> verification;
};

// How output lines reach their files.
enum class LineWriting {
  // Every line opens, appends to and closes its file, so that another
  // program may open the file between two lines. The month's monthly log
  // (and its extra log, with a vantage companion) is deleted before its
  // first line. The window program's way.
  PerLine,
  // Each month's files are written whole through a buffer beside their
  // targets and take their places when the month is done, so that a month
  // is either as before or complete; a file that cannot be written leaves
  // the old one and is reported once. The command line's way.
  WholeMonth,
};

class Converter {
 public:
  explicit Converter(platform::FileSystem& files = platform::RealFileSystem());
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  ConversionSettings settings;
  CurrentReading reading;
  UserLocaleFormat userLocale;

  // A main line that cannot be converted is logged and passed over, and the
  // month goes on; the companions' lines for it are read and dropped. Off:
  // such a line ends its month. Failures to open or read a file end the
  // month either way.
  bool skipBadLines = false;

  // The comma-separated forms are read too: a main log named *lgcsv.csv,
  // which an all-files run takes for a month whose folder has no *lg.txt of
  // that month, and a vantage companion *vantagelogcsv.csv where the text
  // form is missing. The command line's way; off, every main log is read as
  // text and an all-files run takes *lg.txt alone.
  bool readCsvForms = false;

  LineWriting lineWriting = LineWriting::PerLine;

  // A month's monthly and extra log that exist before its conversion are
  // merged with the converted lines (MonthMerge) instead of being rebuilt
  // from them; a merged log is written whole beside the old one and put in
  // its place once complete, unless it would hold the old one's bytes, which
  // then stays untouched. A month whose existing lines cannot all be read
  // is left as it was, with one error-log line naming the line. With jobs
  // above 1, at most two months are merged at once.
  bool mergeExisting = false;
  // Every log a month writes is read back and checked against what was
  // converted (MonthVerification); a difference adds an error-log line.
  bool verify = false;

  // Main logs converted at once, on as many worker threads, when an
  // all-files run writes whole months (otherwise one after another).
  // Everything visible is as with 1: the files, the error log's lines in
  // their order, the summaries, the hooks' calls in the order of the main
  // logs and the point at which a failure ends the run; instead of the
  // per-file progress, the sink hears updatemonthsdone.
  unsigned jobs = 1;

  // Called before each main log with its full path, after updatefilename.
  // position counts the main logs of the run from 1, count is their number.
  // Optional.
  // With jobs above 1 it is called on the thread of RunConversion when the
  // main log's turn comes, after its conversion.
  std::function<void(const std::string& path, std::size_t position, std::size_t count)> beforeFile;
  // Called for each main log before its conversion, after beforeFile, with
  // the settings it is converted with: the run's settings as they were when
  // it began. May change them (for instance WDunits). With jobs above 1 it runs on a worker thread,
  // for several main logs at once, and must change nothing else. Optional.
  std::function<void(const std::string& path, ConversionSettings& settings)> fileSettings;
  // Called after each main log with what it did, so that a front end knows
  // it also when a later file ends the run. Optional.
  std::function<void(const FileSummary& summary)> afterFile;

  // With AllFiles, the main logs go by year and month of their names
  // (SortByMonth) rather than in the folder's listing order. The command
  // line's way; the window program keeps the listing order.
  bool monthOrder = false;

  // Converts settings.WDfilename, or with AllFiles every "*lg.txt" file of its
  // folder in the order of MainLogsOfRun, and returns what each file did. Throws when the
  // run cannot start (nothing selected, the output folder or the source
  // folder missing) and passes on a failure that ends the run: a file name
  // without a valid month and year (ConversionError) or an error log that
  // cannot be written (ErrorLogError). What was written before stays.
  std::vector<FileSummary> RunConversion(ProgressSink& sink);

  // The main logs that RunConversion converts, in order: settings.WDfilename,
  // or with AllFiles every "*lg.txt" file of its folder in listing order (by
  // month with monthOrder; with readCsvForms, each "*lgcsv.csv" file without
  // its "*lg.txt" among them). Throws platform::FileError when that folder
  // does not exist.
  std::vector<std::string> MainLogsOfRun();

  // The output logs that converting the main log at path writes: the monthly
  // log and, where the vantage companion or the extra-sensors log exists, the
  // extra log. Throws ConversionError when its name gives no valid month.
  std::vector<std::string> OutputLogsOf(const std::string& path);

  // Converts one main log with its companions. Problems inside the file go to
  // the error log; throws only as RunConversion says.
  FileSummary ProcessFile(const std::string& Filename, ProgressSink& sink);

  // Appends msg and CR LF to the error log, creating it when absent. Throws
  // ErrorLogError when it cannot be opened, written or closed; what the
  // storage took of a line it could not take whole stays, or with
  // CutLine::TakenBack is taken back out of the error log where the
  // storage lets it, for a line that is to be written again.
  void LogMessage(const std::string& msg, CutLine cut = CutLine::Stays);

  // Full path of the error log.
  std::string ErrorLogPath() const;

  // The files that every run reads and writes; a front end that looks at
  // files itself uses the same.
  platform::FileSystem& Files() const { return files_; }

  // The lines LogMessage appended since the last RunConversion began, also
  // when that run ended in a failure.
  std::int32_t ProblemsLogged() const { return problemsLogged_; }

 private:
  platform::FileSystem& files_;
  std::int32_t problemsLogged_ = 0;
};

// The name of the error log in the output folder.
inline constexpr const char* kErrorLogName = "errorlog.txt";

// ConvertedFolder for an executable at executablePath: its folder followed
// by "Converted" and a path separator.
std::string ConvertedFolderBeside(const std::string& executablePath);
