// The output files: the names of a month's monthly and extra logs, and the
// writers that append one line to each.
#pragma once

#include <optional>
#include <string>

#include "conversion/settings.h"
#include "platform/files.h"

// What a writer reads: the settings, the reading and the user's locale
// values of the moment it runs.
struct WriterContext {
  platform::FileSystem& files;
  const ConversionSettings& settings;
  const CurrentReading& reading;
  const UserLocaleFormat& locale;
};

// ConvertedFolder, the month's short name, the year's last two digits and
// "log.txt", e.g. .../Converted/Jan14log.txt. The day and time play no part.
std::string GetLogFileName(const Timestamp& thedate, const ConversionSettings& settings,
                           const UserLocaleFormat& locale);
// ConvertedFolder, "ExtraLog", the four-digit year, the two-digit month and
// ".txt", e.g. .../Converted/ExtraLog201401.txt.
std::string GetExtraLogFileName(const Timestamp& thedate, const ConversionSettings& settings);

// Appends the 27 fields of a monthly-log line (without line end) to out.
// Never throws.
void AppendLogLine(std::string& out, const Timestamp& timestamp, const WriterContext& context);
// Appends the 44 fields of an extra-log line (without line end) to out. A
// field that cannot be formed throws; out then holds the fields before it,
// each followed by ListSep.
void AppendExtraLogLine(std::string& out, const Timestamp& timestamp, const WriterContext& context);

// Append one line, with CR LF, to Filename: open (or create), fields, line
// end, close, each stage guarded on its own so that a failure ends only its
// stage. Nothing is thrown; the result is the message of the first failure,
// or nothing when the whole line was written.
[[nodiscard]] std::optional<std::string> DoLogfile(const Timestamp& timestamp,
                                                   const std::string& Filename,
                                                   const WriterContext& context);
[[nodiscard]] std::optional<std::string> DoExtraLogfile(const Timestamp& timestamp,
                                                        const std::string& Filename,
                                                        const WriterContext& context);
