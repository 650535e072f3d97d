// Reads the lines of a monthly or extra log back from their text, with the
// run's separators: the fields between the list separators, the time stamp
// of the first two and the numbers of the others. It knows the line format,
// not the writers' code, so that what they wrote can be checked against it
// and the lines another program wrote can be read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/settings.h"

// The separators as bytes of the output files (the output encoding).
struct LogSeparators {
  std::string list, decimal, date, time;

  static LogSeparators Of(const ConversionSettings& settings, const UserLocaleFormat& locale);
};

// The fields of a line, cut at every list separator.
std::vector<std::string_view> SplitLogLine(std::string_view line, std::string_view listSep);

// The minute of month (0 for the 1st at 00:00) of a line whose first two
// fields are "dd/mm/yy" and "hh:mm" with the run's date and time separators,
// two digits each, naming a minute of the given month. Nothing otherwise.
std::optional<std::int32_t> ReadLogMinute(std::string_view date, std::string_view time,
                                          const LogSeparators& separators, int year, int month);

// The minute of day of a time "hh:mm" with the time separator timeSep, read
// as ReadLogMinute reads it (hours to 23, minutes to 59): for a line whose
// date was read before. Nothing for any other text.
std::optional<std::int32_t> ReadLogMinuteOfDay(std::string_view time, std::string_view timeSep);

// The minute of month of a time stamp.
inline std::int32_t MinuteOfMonth(const Timestamp& t) {
  return ((t.day - 1) * 24 + t.hour) * 60 + t.minute;
}

// A time stamp as the logs write it: dd/mm/yy, the list separator, hh:mm.
std::string LogTimestampText(const Timestamp& t, const LogSeparators& separators);

// A piece of a line for a message: in double quotes, control characters as
// "?", and no more than 40 bytes.
std::string QuotedLogText(std::string_view text);

// A number read back from its text: an optional "-", digits, optionally the
// decimal separator and digits, optionally "E", an optional "-" and digits.
struct LogNumber {
  double value = 0;
  // The power of ten of the first digit that is not 0 plus one (the E of
  // 0.d1d2... times ten to the E), and of the last digit written.
  int firstPlace = 0;
  int lastPlace = 0;
  bool zero = true;
};
std::optional<LogNumber> ReadLogNumber(std::string_view text, std::string_view decimalSep);

// Whether a line of an existing log can be taken into a merge: no NUL byte,
// at least fields fields, a time stamp of the month and numbers in all
// others.
// Returns the minute of month, or the reason why the line cannot be read.
struct ReadLogLine {
  std::optional<std::int32_t> minute;
  std::string reason;
};
ReadLogLine ReadExistingLogLine(std::string_view line, const LogSeparators& separators,
                                std::size_t fields, int year, int month);
