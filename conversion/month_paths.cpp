#include "conversion/month_paths.h"

#include "conversion/errors.h"
#include "conversion/main_line.h"
#include "conversion/main_log_name.h"
#include "conversion/writers.h"
#include "platform/files.h"

MonthPaths MonthPathsOf(const std::string& mainLog, const ConversionSettings& s,
                        const UserLocaleFormat& locale) {
  const std::string folder = platform::FolderOf(mainLog);
  const MainLogName name = ReadMainLogName(platform::FileNameOf(mainLog));
  const Timestamp firstDay{name.year, name.month, 1, 0, 0};
  if (!IsValidTimestamp(firstDay)) throw ConversionError(InvalidDateMessage(firstDay, locale));
  return {name.year,
          name.month,
          platform::JoinPath(folder, name.monthYear + "indoorlog.txt"),
          platform::JoinPath(folder, name.monthYear + "vantagelog.txt"),
          GetLogFileName(firstDay, s, locale),
          GetExtraLogFileName(firstDay, s)};
}
