/*
 * Helpers for the converter's tests. They feed bytes through an in-memory input file in bounded
 * chunks, split output text into CR LF lines and comma columns, build source-log lines, and list
 * the files this process still holds open. They also form and append one log line in a single call
 * and prepare run settings.
 */
#include "test_support.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

using platform::testing::PathOf;
using platform::testing::Utf8Of;

std::size_t StringInputFile::Read(char* buffer, std::size_t size) {
  // Each call returns the smallest of the requested size, the chunk and the bytes left. With 10
  // bytes left and a chunk of 7, reads return 7, then 3, then 0, and 0 marks the end.
  const std::size_t n = std::min({size, chunk_, bytes_.size() - pos_});
  std::copy_n(bytes_.data() + pos_, n, buffer);
  pos_ += n;
  return n;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // Only CR LF splits, so a lone CR or LF stays inside a line. The loop stops once start reaches
  // the end, so "a\r\n\r\n" gives {"a", ""} and empty text gives no lines.
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

const char* const kHeader =
    "day month year hour minute temperature humidity dewpoint barometer windspeed gustspeed "
    "direction rainlastmin dailyrain monthlyrain yearlyrain heatindex\r\n";

std::string MainLine(int day, int hour, int minute, const std::string& temp, const std::string& hum,
                     const std::string& dew, const std::string& press, const std::string& wind) {
  char line[200];
  // The %2d fields right-align day, hour and minute in two columns, so day 1 becomes " 1" as in
  // the header's sample lines.
  std::snprintf(line, sizeof line,
                "%2d  1 2013 %2d %2d %s  %s %s %s %s 20.0 270  0.000 0.100 0.500 1.000 50.0\r\n",
                day, hour, minute, temp.c_str(), hum.c_str(), dew.c_str(), press.c_str(),
                wind.c_str());
  return line;
}

std::string IndoorLine(const std::string& temp, const std::string& hum) {
  return " 1  1 2013  0  0 " + temp + "  " + hum + "\r\n";
}

std::string VantageLine(const std::string& solar, const std::string& uv, const std::string& et,
                        const std::string& moisture, const std::string& soilTemp) {
  return " 1  1 2013  0  0 " + solar + " " + uv + " " + et + " " + moisture + " " + soilTemp +
         "\r\n";
}

std::vector<std::string> FilesOpenUnder(const std::string& folder) {
  std::vector<std::string> open;
  std::error_code error;
#ifdef _WIN32
  // A file that any handle holds refuses an open that shares nothing.
  for (fs::recursive_directory_iterator entry(PathOf(folder), error), end; !error && entry != end;
       entry.increment(error)) {
    if (!entry->is_regular_file(error)) continue;
    // Share mode 0 asks for exclusive access. Failures other than a sharing violation, such as
    // denied access, are not counted as open.
    const HANDLE handle = CreateFileW(entry->path().c_str(), GENERIC_READ, 0, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      CloseHandle(handle);
    } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
      open.push_back(Utf8Of(entry->path()));
    }
  }
#else
  // Each descriptor in /proc/self/fd links to its file. The folder is resolved with
  // weakly_canonical so it compares with those resolved targets, and the trailing "/" keeps a
  // folder "/tmp/a" from matching "/tmp/ab".
  const std::string prefix = Utf8Of(fs::weakly_canonical(PathOf(folder), error)) + "/";
  for (fs::directory_iterator entry("/proc/self/fd", error), end; !error && entry != end;
       entry.increment(error)) {
    std::error_code unreadable;  // the iterator's own descriptor is gone by now
    const std::string target = Utf8Of(fs::read_symlink(entry->path(), unreadable));
    if (!unreadable && target.starts_with(prefix)) open.push_back(target);
  }
#endif
  // A listing failure becomes an entry, so a test expecting no open files fails instead of passing
  // unchecked.
  if (error) open.push_back("(cannot list open files: " + error.message() + ")");
  return open;
}

std::vector<std::string> Columns(const std::string& line) {
  std::vector<std::string> columns;
  std::size_t start = 0;
  // There is no quoting, so "a,,b" gives {"a", "", "b"}, a line without commas gives one column
  // and a trailing comma gives a final empty column.
  for (std::size_t comma; (comma = line.find(',', start)) != std::string::npos; start = comma + 1) {
    columns.push_back(line.substr(start, comma - start));
  }
  columns.push_back(line.substr(start));
  return columns;
}

std::optional<std::string> DoLogfile(const Timestamp& timestamp, const std::string& Filename,
                                     const WriterContext& context) {
  std::string line;
  // The formed line and any failure from forming it are both handed to AppendFormedLine, and its
  // result is returned unchanged.
  const std::optional<std::string> formFailure = FormLogLine(line, timestamp, context);
  return AppendFormedLine(Filename, context.files, line, formFailure);
}

std::optional<std::string> DoExtraLogfile(const Timestamp& timestamp, const std::string& Filename,
                                          const WriterContext& context) {
  std::string line;
  const std::optional<std::string> formFailure = FormExtraLogLine(line, timestamp, context);
  return AppendFormedLine(Filename, context.files, line, formFailure);
}

void SetUpRun(ConversionSettings& s, const std::string& convertedFolder,
              const std::string& mainLog) {
  s.ListSep = ",";
  s.DecimalSep = ".";
  s.ConvertedFolder = convertedFolder;
  s.WDfilename = mainLog;
  s.DeriveDecimalPlaces();
}

// The merged lines, each with CR LF, as the month's file receives them.
std::string MergedText(MonthMerge& merge) {
  std::string text;
  // Every line, the last included, gets CR LF, and a merge with no lines gives empty text.
  for (std::size_t i = 0; i < merge.lines(); ++i) text.append(merge.Line(i)).append("\r\n");
  return text;
}
