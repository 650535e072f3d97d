/*
 * Works out a month's year, month and file paths from the name of its main log, and chooses which
 * vantage companion to read. Companion logs sit in the main log's folder, named by the month-year
 * prefix plus a fixed ending.
 */
#include "conversion/month_paths.h"

#include "conversion/errors.h"
#include "conversion/extra_sensors_log.h"
#include "conversion/main_line.h"
#include "conversion/writers.h"

MonthPaths MonthPathsOf(const std::string& mainLog, const ConversionSettings& s,
                        const UserLocaleFormat& locale, bool csvForms) {
  const std::string folder = platform::FolderOf(mainLog);
  const std::string fileName = platform::FileNameOf(mainLog);
  const LogForm form = csvForms ? MainLogFormOf(fileName) : LogForm::Text;
  const MainLogName name = ReadMainLogName(fileName, form);
  // The month's first day validates the name; a month of 13, for example, throws ConversionError.
  const Timestamp firstDay{name.year, name.month, 1, 0, 0};
  if (!IsValidTimestamp(firstDay)) throw ConversionError(InvalidDateMessage(firstDay, locale));
  const auto beside = [&](const char* end) {
    return platform::JoinPath(folder, name.monthYear + end);
  };
  return {.year = name.year,
          .month = name.month,
          .form = form,
          .indoorlog = beside("indoorlog.txt"),
          .vantagelog = beside("vantagelog.txt"),
          .vantagelogcsv = csvForms ? beside("vantagelogcsv.csv") : std::string(),
          .extrasensorslog = beside(kExtraSensorsLogEnd),
          .logfilename = GetLogFileName(firstDay, s, locale),
          .extralogfilename = GetExtraLogFileName(firstDay, s)};
}

std::string VantageLogToRead(const MonthPaths& paths, platform::FileSystem& files) {
  // The comma-separated form is chosen only when the text form is missing; when both exist, the
  // text form wins.
  if (!paths.vantagelogcsv.empty() && !files.FileExists(paths.vantagelog) &&
      files.FileExists(paths.vantagelogcsv)) {
    return paths.vantagelogcsv;
  }
  return paths.vantagelog;
}

bool HasExtraLog(const MonthPaths& paths, platform::FileSystem& files) {
  return files.FileExists(VantageLogToRead(paths, files)) ||
         files.FileExists(paths.extrasensorslog);
}
