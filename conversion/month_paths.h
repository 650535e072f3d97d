// The files of a month: the month a main log's name gives, the paths of its
// companions beside it and of the output logs it is converted into.
#pragma once

#include <string>

#include "conversion/main_log_name.h"
#include "conversion/settings.h"
#include "platform/files.h"

struct MonthPaths {
  int year = 0, month = 0;
  // The form the main log is read in.
  LogForm form = LogForm::Text;
  std::string indoorlog, vantagelog;
  // The vantage companion's comma-separated form, read when vantagelog is
  // missing; empty when the comma-separated forms are not read.
  std::string vantagelogcsv;
  std::string extrasensorslog;
  std::string logfilename, extralogfilename;
};

// The month of mainLog and its files, the output logs in settings'
// ConvertedFolder. With csvForms, a main log named *lgcsv.csv is read as
// comma-separated values and the vantage companion may be in that form too;
// without, every main log is read as text, its month from the text form's
// name. Throws ConversionError when the name gives no valid month.
MonthPaths MonthPathsOf(const std::string& mainLog, const ConversionSettings& settings,
                        const UserLocaleFormat& locale, bool csvForms = false);

// The vantage companion to read: vantagelog, or vantagelogcsv when only
// that one exists (as a file, not a folder).
std::string VantageLogToRead(const MonthPaths& paths, platform::FileSystem& files);

// Whether the month gets an extra log: it has a vantage companion or an
// extra-sensors log.
bool HasExtraLog(const MonthPaths& paths, platform::FileSystem& files);
