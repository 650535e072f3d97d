// The file name of a main log: the month in one or two digits, the
// four-digit year and "lg.txt", such as "12013lg.txt" for January 2013 or
// "122013lg.txt" for December 2013. Its companions share the month and
// year: "12013indoorlog.txt", "12013vantagelog.txt".
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct MainLogName {
  int month = 0;
  int year = 0;
  // The month and year as they stand in the name, e.g. "12013", which the
  // companions' names begin with.
  std::string monthYear;
};

// The month and year of a main log from its name, counted in characters: a
// name of 12 characters has a two-digit month, any other a one-digit month,
// and the four characters after the month are the year. Throws
// ConversionError when either is not a whole number; the date itself is not
// checked. The converter takes any *lg.txt name this way.
MainLogName ReadMainLogName(const std::string& name);

// Whether name has the form above exactly: one or two digits of month, four
// of year, then "lg.txt" in any case. The command line asks this of the
// name it is given before converting.
bool IsMainLogName(std::string_view name);

// Orders main-log paths by the year and then the month of their names
// (ReadMainLogName), paths of the same month by name; names that give no
// month come last, by name. The command line's --all converts in this order.
void SortByMonth(std::vector<std::string>& paths);
