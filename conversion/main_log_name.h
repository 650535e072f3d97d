// The file name of a main log: the month in one or two digits, the
// four-digit year and "lg.txt", such as "12013lg.txt" for January 2013 or
// "122013lg.txt" for December 2013; or, for a main log kept as
// comma-separated values, "lgcsv.csv" in place of "lg.txt"
// ("122013lgcsv.csv"). Its companions share the month and year:
// "12013indoorlog.txt", "12013vantagelog.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The two forms in which Weather Display keeps a log.
enum class LogForm {
  Text,  // blank-separated, right-aligned columns: *lg.txt
  Csv,   // comma-separated values: *lgcsv.csv
};

struct MainLogName {
  int month = 0;
  int year = 0;
  // The month and year as they stand in the name, e.g. "12013", which the
  // companions' names begin with.
  std::string monthYear;
  LogForm form = LogForm::Text;
};

// The name's end that marks a comma-separated main log, in any case.
inline constexpr std::string_view kCsvMainLogEnd = "lgcsv.csv";

// Csv when name ends in "lgcsv.csv" (in any case), otherwise Text.
LogForm MainLogFormOf(std::string_view name);

// The month and year of a main log from its name, read as a name of the
// given form, counted in characters: a name of 12 characters (15 for the
// comma-separated form) has a two-digit month, any other a one-digit month,
// and the four characters after the month are the year. Throws
// ConversionError when either is not a whole number; the date itself is not
// checked. The converter takes any *lg.txt name this way; only a reader of
// the comma-separated form asks for Csv (MainLogFormOf tells it).
MainLogName ReadMainLogName(const std::string& name, LogForm form = LogForm::Text);

// Whether name has the form above exactly: one or two digits of month, four
// of year, then "lg.txt" or "lgcsv.csv" in any case. The command line asks
// this of the name it is given before converting.
bool IsMainLogName(std::string_view name);

// Orders main-log paths by the year and then the month of their names
// (ReadMainLogName), paths of the same month by name; names that give no
// month come last, by name. The command line's --all converts in this order.
void SortByMonth(std::vector<std::string>& paths);
