#include "conversion/main_log_name.h"

#include <gtest/gtest.h>

#include "conversion/errors.h"

namespace {

TEST(MainLogName, ReadsTheMonthAndYearOfOneAndTwoDigitMonths) {
  const struct {
    const char* name;
    int month, year;
    const char* monthYear;
  } cases[] = {
      {"12013lg.txt", 1, 2013, "12013"},
      {"122013lg.txt", 12, 2013, "122013"},
      {"92023LG.TXT", 9, 2023, "92023"},
      // Only the length decides where the month ends: the date is checked later.
      {"132023lg.txt", 13, 2023, "132023"},
      {"02023lg.txt", 0, 2023, "02023"},
      // Counted in characters, not bytes.
      {"1\xC3\xA9", 1, 0, "1\xC3\xA9"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.year == 0) {
      EXPECT_THROW(ReadMainLogName(c.name), ConversionError);
      continue;
    }
    const MainLogName name = ReadMainLogName(c.name);
    EXPECT_EQ(name.month, c.month);
    EXPECT_EQ(name.year, c.year);
    EXPECT_EQ(name.monthYear, c.monthYear);
  }
}

TEST(MainLogName, TheCommaSeparatedFormHasItsOwnLengthForTwoDigitMonths) {
  const struct {
    const char* name;
    LogForm form;
    int month, year;
    const char* monthYear;
  } cases[] = {
      {"12023lgcsv.csv", LogForm::Csv, 1, 2023, "12023"},
      {"122023lgcsv.csv", LogForm::Csv, 12, 2023, "122023"},
      {"92023LGCSV.CSV", LogForm::Csv, 9, 2023, "92023"},
      {"132023lgcsv.csv", LogForm::Csv, 13, 2023, "132023"},
      // Read as a text log's name, as the converter reads a name when it does
      // not take the comma-separated form: only the length of 12 counts.
      {"122023lgcsv.csv", LogForm::Text, 1, 2202, "12202"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const MainLogName name = ReadMainLogName(c.name, c.form);
    EXPECT_EQ(name.month, c.month);
    EXPECT_EQ(name.year, c.year);
    EXPECT_EQ(name.monthYear, c.monthYear);
  }
}

TEST(MainLogName, TheFormComesFromTheNamesEnd) {
  const std::pair<const char*, LogForm> cases[] = {
      {"12023lgcsv.csv", LogForm::Csv},  {"122023LgCsv.CSV", LogForm::Csv},
      {"lgcsv.csv", LogForm::Csv},       {"12023lg.txt", LogForm::Text},
      {"12023lgcsv.txt", LogForm::Text}, {"12023vantagelogcsv.csv", LogForm::Text},
      {"gcsv.csv", LogForm::Text},       {"", LogForm::Text},
  };
  for (const auto& [name, form] : cases) EXPECT_EQ(MainLogFormOf(name), form) << name;
}

TEST(MainLogName, ANameWithoutNumbersFailsOnTheFirstPartItCannotRead) {
  const struct {
    const char* name;
    const char* message;
  } cases[] = {
      {"abclg.txt", "''bclg'' is not a valid integer value"},
      {"x2023lg.txt", "''x'' is not a valid integer value"},
      // Twelve characters, one of them two bytes: a two-digit month.
      {"1\xC3\xA9"
       "2023lg.txt",
       "''1\xC3\xA9'' is not a valid integer value"},
  };
  for (const auto& c : cases) {
    try {
      ReadMainLogName(c.name);
      ADD_FAILURE() << c.name << " was read";
    } catch (const ConversionError& error) {
      EXPECT_STREQ(error.what(), c.message) << c.name;
    }
  }
}

TEST(MainLogName, TheStrictFormTakesOnlyDigitsBeforeLgTxtOrLgcsvCsv) {
  const struct {
    const char* name;
    bool isMainLog;
  } cases[] = {
      {"12013lg.txt", true},
      {"122013lg.txt", true},
      {"12013LG.TXT", true},
      {"1202lg.txt", false},
      {"1220133lg.txt", false},
      {"1x2013lg.txt", false},
      {"12013indoorlog.txt", false},
      {"12013lg.txt.bak", false},
      {"", false},
      {"12023lgcsv.csv", true},
      {"122023LGCSV.CSV", true},
      {"1202lgcsv.csv", false},
      {"1220233lgcsv.csv", false},
      {"x2023lgcsv.csv", false},
      {"lgcsv.csv", false},
      {"12023vantagelogcsv.csv", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsMainLogName(c.name), c.isMainLog) << c.name;
}

// A folder lists its files in any order; by month they follow the calendar,
// whatever the digits of the month, ties by name, and names without a month
// last.
TEST(MainLogName, SortByMonthFollowsTheCalendar) {
  std::vector<std::string> paths = {"/wd/122013lg.txt", "/wd/42013lg.txt", "/wd/xlg.txt",
                                    "/wd/52013lg.txt",  "/wd/12013lg.txt", "/wd/12014lg.txt",
                                    "/wd/012013lg.txt", "/wd/alg.txt",     "/wd/12013LG.TXT"};
  SortByMonth(paths);
  EXPECT_EQ(paths,
            (std::vector<std::string>{"/wd/012013lg.txt", "/wd/12013LG.TXT", "/wd/12013lg.txt",
                                      "/wd/42013lg.txt", "/wd/52013lg.txt", "/wd/122013lg.txt",
                                      "/wd/12014lg.txt", "/wd/alg.txt", "/wd/xlg.txt"}));
}

}  // namespace
