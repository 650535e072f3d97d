/*
 * Turns each month's FileSummary into the command line's summary lines and into rows of the CSV
 * report, then writes that report to disk. The helpers in the anonymous namespace format
 * durations, singular or plural counts, time stamps in three shapes, companion lists and CSV
 * fields. PrintFileSummary and ReportCsv read the same FileSummary, with its TimestampProfile and
 * OtherMonthLines, so a count appears the same way in both. WriteReportFile writes into a ".part"
 * file beside the target and renames it over the target only once the stream has closed without
 * error. On any failure it removes the part file.
 */
#include "cli/report.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <utility>
#include <vector>

namespace {

// "1 d 2 h 5 min", leaving out leading parts that are 0.
std::string DurationText(std::int32_t minutes) {
  // Whole days and the hours left over: 1565 minutes gives days 1565/1440 = 1, hours 1565/60 = 26,
  // 26 % 24 = 2, minutes 1565 % 60 = 5, so "1 d 2 h 5 min". Once days is shown, hours is shown
  // even at 0, as in "1 d 0 h 0 min".
  const std::int32_t days = minutes / (24 * 60);
  const std::int32_t hours = minutes / 60 % 24;
  std::string text;
  if (days > 0) text += std::to_string(days) + " d ";
  if (days > 0 || hours > 0) text += std::to_string(hours) + " h ";
  return text + std::to_string(minutes % 60) + " min";
}

// Only a count of exactly 1 takes the singular word, so 0 reads "0 lines".
std::string Counted(std::int32_t count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

// An absent time stamp gives an empty CSV column. Otherwise the blank at index 10 of "2013-01-31
// 23:59" becomes 'T', giving "2013-01-31T23:59".
std::string IsoTimestamp(const std::optional<Timestamp>& t) {
  if (!t) return "";
  std::string text = TimestampText(*t);
  text[10] = 'T';
  return text;
}

// A line's own date as "01/02/23 00:00", the way the logs write dates.
std::string ShortTimestampText(const Timestamp& t) {
  // Day first, with a two-digit year from year % 100: 3 January 2013 at 12:00 gives "03/01/13
  // 12:00".
  char text[32];
  std::snprintf(text, sizeof text, "%02d/%02d/%02d %02d:%02d", t.day, t.month, t.year % 100, t.hour,
                t.minute);
  return text;
}

// "companions: 12023indoorlog.txt, 12023vantagelog.txt; no extra-sensors
// log": the companions read, then the kinds missing.
std::string CompanionsText(const FileSummary& f) {
  // The companions are checked in a fixed order: indoor, vantage, extra-sensors. An empty name
  // means that companion was not read.
  std::vector<std::string> read, missing;
  const std::pair<const std::string*, const char*> companions[] = {
      {&f.indoorLog, "indoor"}, {&f.vantageLog, "vantage"}, {&f.extraSensorsLog, "extra-sensors"}};
  for (const auto& [name, kind] : companions) {
    if (name->empty()) {
      missing.push_back(kind);
    } else {
      read.push_back(*name);
    }
  }
  std::string text = "companions: ";
  for (std::size_t i = 0; i < read.size(); ++i) text += (i > 0 ? ", " : "") + read[i];
  // When no companion was read, the text reads "companions: none".
  if (read.empty()) text += "none";
  if (missing.empty()) return text;
  text += "; no ";
  for (std::size_t i = 0; i < missing.size(); ++i) {
    // ", " goes between the missing kinds and " or " before the last one. Three missing give
    // "indoor, vantage or extra-sensors"; two give "indoor or vantage".
    if (i > 0) text += i + 1 == missing.size() ? " or " : ", ";
    text += missing[i];
  }
  return text + " log";
}

// A CSV field, quoted when it holds a comma, a quote or a line end.
std::string CsvField(const std::string& text) {
  // Inside quotes, each quote is doubled, so a"b becomes "a""b". Text with no comma, quote, CR or
  // LF goes out unquoted.
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

}  // namespace

std::filesystem::path PathFromUtf8(const std::string& path) {
  // The bytes are copied into a u8string so that std::filesystem reads them as UTF-8 rather than
  // in the narrow native encoding.
  return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

std::string TimestampText(const Timestamp& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return text;
}

// The lines come out in this order: counts and time range, companions, then at most one of left as
// it was, not written or merged (the else-if chain gives them that precedence), then verification,
// the early end and each kind of time stamp damage.
void PrintFileSummary(std::ostream& out, const FileSummary& f) {
  out << f.name << ": " << Counted(f.linesConverted, "line", "lines") << " converted";
  if (f.firstTimestamp) {
    // lastTimestamp is dereferenced whenever firstTimestamp is set, so the two are expected to be
    // set together.
    out << ", " << TimestampText(*f.firstTimestamp) << " to " << TimestampText(*f.lastTimestamp);
  }
  if (f.linesSkipped > 0) out << ", " << f.linesSkipped << " skipped";
  if (f.problems > 0) out << ", " << Counted(f.problems, "problem", "problems");
  // An absent verification means none was run. An empty one means the month verified; a non-empty
  // one holds the reason it did not, printed further down.
  if (f.verification && f.verification->empty()) out << ", verified";
  out << '\n';
  out << "  " << CompanionsText(f) << '\n';
  if (f.leftAsItWas) {
    out << "  left as it was: " << f.leftBecause << " (see the error log)\n";
  } else if (f.notWritten) {
    out << "  " << f.notWritten->first << " not written, left as it was: " << f.notWritten->second
        << '\n';
  } else if (f.existingLinesKept > 0 || f.linesAlreadyPresent > 0) {
    out << "  merged: " << Counted(f.existingLinesKept, "existing line", "existing lines")
        << " kept, " << Counted(f.linesAlreadyPresent, "converted line", "converted lines")
        << " already there\n";
  }
  if (f.verification && !f.verification->empty()) {
    out << "  not verified: " << *f.verification << '\n';
  }
  // The early-end note appears only when lines follow the bad one; with nothing after it,
  // --skip-bad-lines would convert nothing more.
  if (f.endedAtLine > 0 && f.linesAfterEnd) {
    out << "  ended at line " << f.endedAtLine
        << ", which cannot be converted; --skip-bad-lines would convert the lines after it\n";
  }
  const TimestampProfile& t = f.timestamps;
  // longestGapStart is dereferenced only once gaps() reports at least one gap.
  if (t.gaps() > 0) {
    out << "  " << Counted(t.gaps(), "gap", "gaps") << " of more than an hour, the longest "
        << DurationText(t.longestGapMinutes()) << " after " << TimestampText(*t.longestGapStart())
        << '\n';
  }
  if (t.repeated() > 0) {
    // One case reads "at line N"; several read "the first at line N".
    out << "  " << Counted(t.repeated(), "repeated time stamp", "repeated time stamps")
        << (t.repeated() == 1 ? ", at line " : ", the first at line ") << t.firstRepeatedLine()
        << '\n';
  }
  if (t.backward() > 0) {
    out << "  " << Counted(t.backward(), "time stamp", "time stamps") << " going backwards"
        << (t.backward() == 1 ? ", at line " : ", the first at line ") << t.firstBackwardLine()
        << '\n';
  }
  const OtherMonthLines& other = f.otherMonth;
  // first() is dereferenced only when the count is above 0. The line shows the line's own date,
  // which is how the logs write dates.
  if (other.count() > 0) {
    out << "  " << Counted(other.count(), "line", "lines") << " of another month"
        << (other.count() == 1 ? ", at line " : ", the first at line ") << other.first()->line
        << " (" << ShortTimestampText(other.first()->timestamp) << ")\n";
  }
}

std::string ReportCsv(const std::vector<FileSummary>& summaries) {
  // Twenty columns, with CR LF after the header and after each row.
  std::string csv =
      "main log,month,lines read,converted,skipped,problems,first time stamp,last time stamp,"
      "gaps over 1 h,longest gap start,longest gap minutes,repeated,backward,existing lines kept,"
      "converted lines already present,verified,indoor log,vantage log,extra-sensors log,"
      "lines of another month\r\n";
  for (const FileSummary& f : summaries) {
    const TimestampProfile& t = f.timestamps;
    // A month left as it was or not written merged nothing: its merge
    // columns stay empty.
    const bool merged = !f.leftAsItWas && !f.notWritten;
    char month[16];
    // 2023 and month 1 give "2023-01".
    std::snprintf(month, sizeof month, "%04d-%02d", f.year, f.month);
    // A month that merged nothing gets a single ",", which keeps two empty columns so the row
    // still has twenty.
    const std::string mergeColumns =
        merged ? std::to_string(f.existingLinesKept) + ',' + std::to_string(f.linesAlreadyPresent)
               : ",";
    // Longest gap minutes stays empty when there is no gap. Verified is "yes", "no", or empty when
    // no verification was run.
    csv += CsvField(f.name) + ',' + month + ',' + std::to_string(f.linesRead) + ',' +
           std::to_string(f.linesConverted) + ',' + std::to_string(f.linesSkipped) + ',' +
           std::to_string(f.problems) + ',' + IsoTimestamp(f.firstTimestamp) + ',' +
           IsoTimestamp(f.lastTimestamp) + ',' + std::to_string(t.gaps()) + ',' +
           IsoTimestamp(t.longestGapStart()) + ',' +
           (t.gaps() > 0 ? std::to_string(t.longestGapMinutes()) : "") + ',' +
           std::to_string(t.repeated()) + ',' + std::to_string(t.backward()) + ',' + mergeColumns +
           ',' + (f.verification ? (f.verification->empty() ? "yes" : "no") : "") + ',' +
           CsvField(f.indoorLog) + ',' + CsvField(f.vantageLog) + ',' +
           CsvField(f.extraSensorsLog) + ',' + std::to_string(f.otherMonth.count()) + "\r\n";
  }
  return csv;
}

void WriteReportFile(const std::string& path, const std::string& text) {
  const std::filesystem::path target = PathFromUtf8(path);
  std::filesystem::path part = target;
  part += ".part";
  // The lambda removes the part file and returns the exception for the caller to throw. Every
  // failure path therefore leaves neither a part file nor a changed target.
  auto fail = [&](const std::string& reason) {
    std::error_code ignored;
    std::filesystem::remove(part, ignored);
    return std::runtime_error("cannot write the report \"" + path + "\": " + reason);
  };
  // Binary mode writes the CR LF line ends as they are, with no translation.
  std::ofstream file(part, std::ios::binary | std::ios::trunc);
  if (!file) throw fail(std::strerror(errno));
  file << text;
  // The stream is checked after close so that an error while flushing also counts as a failure.
  file.close();
  if (!file) throw fail("writing failed");
  std::error_code error;
  // The complete file replaces the target in one rename. Before this step, the old report is
  // untouched.
  std::filesystem::rename(part, target, error);
  if (error) throw fail(error.message());
}
