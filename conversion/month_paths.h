// The files of a month: the month a main log's name gives, the paths of its
// companions beside it and of the output logs it is converted into.
#pragma once

#include <string>

#include "conversion/settings.h"

struct MonthPaths {
  int year = 0, month = 0;
  std::string indoorlog, vantagelog;
  std::string logfilename, extralogfilename;
};

// The month of mainLog and its files, the output logs in settings'
// ConvertedFolder. Throws ConversionError when the name gives no valid month.
MonthPaths MonthPathsOf(const std::string& mainLog, const ConversionSettings& settings,
                        const UserLocaleFormat& locale);
