/*
 * Checks the line writers against worked examples: monthly-log and extra-log lines in two
 * separator settings, which columns are constant, how fields are narrowed and rounded, and where a
 * line stops when a field cannot be formed. It also checks that lines formed in a row through one
 * WriterMemo read exactly as lines formed alone, even across changes of settings. The last tests
 * cover output file names and appending to real files in a temporary folder, with each line ended
 * by CR LF.
 */
#include "conversion/writers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <vector>

#include "test_support.h"

namespace {

// The reading of 14 January 2014 at 09:05 in m/s, °C, mb and mm.
CurrentReading WorkedExampleReading() {
  // Values chosen so that the expected lines show rounding (5.25 at one place, 1.6 with no
  // places), repeated columns and both whole and fixed-point fields.
  CurrentReading r;
  r.outsideTemp = 5.25f;
  r.humidity = 87;
  r.Dewpoint = 3.2;
  r.speed = 2.7f;
  r.gust = 4.5f;
  r.Bearing = 225;
  r.RainToday = 1.2f;
  r.slpress = 1013.2f;
  r.raintotal = 245.6f;
  r.insideTemp = 19.8f;
  r.InHumidity = 45;
  r.Chill = 3.9f;
  r.HeatIndex = 5.25f;
  r.UVvalue = 1.6f;
  r.SolarRadvalue = 120;
  r.ETvalue = 0.05f;
  r.ApparentTemp = 2.1f;
  return r;
}

struct Setting {
  ConversionSettings settings;
  UserLocaleFormat locale;
};

Setting SettingA() {
  Setting a;
  a.settings.ListSep = ",";
  a.settings.DecimalSep = ".";
  a.settings.DeriveDecimalPlaces();
  return a;
}

// Semicolons between fields, comma decimals in both settings and locale, and dots in the date; the
// second expected line shows each of these.
Setting SettingB() {
  Setting b;
  b.settings.ListSep = ";";
  b.settings.DecimalSep = ",";
  b.settings.DeriveDecimalPlaces();
  b.locale.decimalSeparator = ",";
  b.locale.dateSeparator = ".";
  return b;
}

const Timestamp kExampleTime{2014, 1, 14, 9, 5};

std::string LogLine(const Setting& s, const CurrentReading& r) {
  std::string line;
  // No memo is passed, so each line is formed from scratch.
  AppendLogLine(line, kExampleTime, {platform::RealFileSystem(), s.settings, r, s.locale});
  return line;
}

TEST(MonthlyLogLine, WorkedExampleInBothSettings) {
  const CurrentReading r = WorkedExampleReading();
  // Traced: 5.25 gives 5.3 in both temperature columns, UV 1.6 gives 2, gust 4.5 and bearing 225
  // each appear twice, as AppendLogLine repeats them, and rain today 1.2 is repeated as the last
  // column.
  EXPECT_EQ(LogLine(SettingA(), r),
            "14/01/14,09:05,5.3,87,3.2,2.7,4.5,225,0.0,1.2,1013.20,245.6,19.8,45,4.5,3.9,5.3,2,"
            "120,0.05,0.00,2.1,0,0.0,225,0.0,1.2");
  // The same values as above, with only the separators and the date form changed.
  EXPECT_EQ(LogLine(SettingB(), r),
            "14.01.14;09:05;5,3;87;3,2;2,7;4,5;225;0,0;1,2;1013,20;245,6;19,8;45;4,5;3,9;5,3;2;"
            "120;0,05;0,00;2,1;0;0,0;225;0,0;1,2");
}

// With inches the rain columns show two places (0.00) and both ET columns three (0.000), while the
// fixed 0.0 column keeps its one place.
TEST(MonthlyLogLine, ConstantColumnsFollowTheRainUnit) {
  Setting inches = SettingA();
  inches.settings.RainUnit = RainfallUnit::Inches;
  inches.settings.DeriveDecimalPlaces();
  const std::string line = LogLine(inches, CurrentReading{});
  // Columns 20 to 27: ET, 0 (ET form), apparent temperature, 0, 0.0, bearing,
  // 0 (rain form), rain today.
  EXPECT_EQ(line.substr(line.find(",0.000,0.000,")), ",0.000,0.000,0.0,0,0.0,0,0.00,0.00");
}

TEST(MonthlyLogLine, DewPointIsNarrowedBeforeFormatting) {
  CurrentReading r;
  r.Dewpoint = 0.15;  // as a float 0.1500000060: rounds up
  const std::string line = LogLine(SettingA(), r);
  // The first 27 characters reach through the dew point (0.2) and into the wind speed; a double
  // 0.15 lies just below the tie and could round to 0.1.
  EXPECT_EQ(line.substr(0, 27), "14/01/14,09:05,0.0,0,0.2,0.");
}

std::string ExtraLine(const Setting& s, const CurrentReading& r) {
  std::string line;
  AppendExtraLogLine(line, kExampleTime, {platform::RealFileSystem(), s.settings, r, s.locale});
  return line;
}

// Index 1 is the first column of its group: soilTemp[1] is the first soil temperature (6.0), and
// soilMoisture[1] = 12.5 rounds to 12, its even neighbour; humidities print as whole numbers.
TEST(ExtraLogLine, WorkedExample) {
  CurrentReading r;
  r.soilTemp[1] = 6.0f;
  r.soilMoisture[1] = 12.5f;
  EXPECT_EQ(ExtraLine(SettingA(), r),
            "14/01/14,09:05,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0,0,0,0,0,0,0,0,0.0,0.0,"
            "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,6.0,0.0,0.0,0.0,12,0,0,0,0.0,0.0,0,0");
}

TEST(ExtraLogLine, HumidityAndWetnessForms) {
  CurrentReading r;
  r.extraHum[1] = 80;
  r.soilMoisture[1] = 13.5f;
  r.leafWetness[1] = 2.5f;
  const std::vector<std::string> columns = Columns(ExtraLine(SettingA(), r));
  // 44 columns: the date, the time and 42 fields.
  ASSERT_EQ(columns.size(), 44u);
  EXPECT_EQ(columns[12], "80");  // column 13
  EXPECT_EQ(columns[36], "14");  // column 37: 13.5 to the even neighbour
  EXPECT_EQ(columns[42], "2");   // column 43: 2.5 to the even neighbour
}

TEST(ExtraLogLine, AFieldThatCannotBeFormedEndsTheLineAfterTheSeparatorBefore) {
  CurrentReading r;
  // 1e30 lies beyond the 64-bit range, so RoundHalfEven throws at the first moisture, which is the
  // 35th field.
  r.soilMoisture[1] = 1e30f;
  std::string line;
  const Setting a = SettingA();
  EXPECT_ANY_THROW(AppendExtraLogLine(line, kExampleTime,
                                      {platform::RealFileSystem(), a.settings, r, a.locale}));
  // Two time-stamp columns and 34 fields, each followed by the separator.
  EXPECT_EQ(std::count(line.begin(), line.end(), ','), 36);
  // The line ends with the separator of the field before the failing one; nothing of the failing
  // field is written.
  EXPECT_EQ(line.back(), ',');
}

// Lines formed one after another with a memo read exactly as lines formed
// each on its own: readings that repeat values of the line before, change
// one of them, swap 0 for -0 or NaN for a number, fail in the middle of
// the extra log, and settings that change between lines.
TEST(LinesFormedInARow, ReadAsLinesFormedAlone) {
  std::vector<CurrentReading> readings;
  CurrentReading r = WorkedExampleReading();
  r.soilTemp[1] = 6.0f;
  r.soilMoisture[1] = 12.5f;
  for (int i = 0; i < 6; ++i) readings.push_back(r);  // the same reading again and again
  // Each change is recorded twice, so the memo meets every new value once as a change and once as
  // a repeat.
  const auto changed = [&](auto change) {
    change(r);
    readings.push_back(r);
    readings.push_back(r);
  };
  // This float differs from 5.25 in its bits but still formats as 5.3, so the key changes while
  // the text does not.
  changed([](CurrentReading& c) { c.outsideTemp = 5.2500005f; });
  // Compared by bits, -0 and 0 are different values, whether or not they print alike.
  changed([](CurrentReading& c) { c.RainToday = -0.0f; });
  changed([](CurrentReading& c) { c.RainToday = 0.0f; });
  // A NaN is unequal to itself as a float; the repeated reading checks that a repeat of it still
  // forms the same line.
  changed([](CurrentReading& c) { c.slpress = std::numeric_limits<float>::quiet_NaN(); });
  changed([](CurrentReading& c) { c.slpress = 1013.2f; });
  // A negative bearing gives a longer text than before, so the fields after it move.
  changed([](CurrentReading& c) { c.Bearing = -225; });
  changed([](CurrentReading& c) { c.soilTemp[1] = -0.0f; });
  changed([](CurrentReading& c) { c.soilMoisture[1] = 1e30f; });  // the extra line fails
  changed([](CurrentReading& c) { c.soilMoisture[1] = 12.5f; });
  changed([](CurrentReading& c) { c.extraHum[3] = 80; });
  changed([](CurrentReading& c) { c.leafWetness[2] = 2.5f; });
  changed([](CurrentReading& c) { c.Dewpoint = 3.2000000001; });  // the same float
  // Extra channels that change, and come back to texts formed earlier.
  changed([](CurrentReading& c) { c.extraTemp[1] = 21.5f; });
  changed([](CurrentReading& c) { c.ExtraDP[1] = -0.0f; });
  changed([](CurrentReading& c) { c.extraTemp[2] = 1e30f; });  // a long text
  // Two channels swap values, so texts formed earlier come back in other columns.
  changed([](CurrentReading& c) {
    c.extraTemp[1] = 0.0f;
    c.ExtraDP[1] = 21.5f;
  });
  changed([](CurrentReading& c) { c.extraTemp[2] = 21.5f; });
  changed([](CurrentReading& c) { c.extraHum[1] = 80; });
  changed([](CurrentReading& c) { c.leafWetness[2] = 1e30f; });  // fails at the last field
  changed([](CurrentReading& c) {
    c.leafWetness[2] = 2.5f;
    c.extraTemp[10] = -0.0f;
  });

  // Forms both lines and joins them with their failure messages, so one comparison covers text and
  // failures alike; with a null memo every line is formed from scratch.
  const auto form = [](const Setting& s, const CurrentReading& reading, WriterMemo* memo) {
    const WriterContext context{platform::RealFileSystem(), s.settings, reading, s.locale, memo};
    std::string log, extra;
    const Timestamp t{2014, 1, 14, 9, 5};
    const auto logFailure = FormLogLine(log, t, context);
    const auto extraFailure = FormExtraLogLine(extra, t, context);
    return log + "|" + extra + "|" + logFailure.value_or("") + "|" + extraFailure.value_or("");
  };
  // Each setting changes one thing of the one before.
  std::vector<Setting> settings{SettingA()};
  const auto then = [&](auto change) {
    settings.push_back(settings.back());
    change(settings.back());
  };
  then([](Setting& s) { s.settings.windDPlaces = 2; });
  then([](Setting& s) { s.settings.tempDPlaces = 2; });
  then([](Setting& s) { s.settings.pressDPlaces = 3; });
  then([](Setting& s) { s.settings.rainDPlaces = 2; });
  then([](Setting& s) { s.settings.humDPlaces = 1; });
  then([](Setting& s) { s.settings.UVdecimals = 2; });
  // Only the locale's decimal separator changes here; the memo must notice that as well as a
  // change in the settings.
  then([](Setting& s) { s.locale.decimalSeparator = ","; });
  then([](Setting& s) { s.settings.ListSep = ";"; });
  // SettingB changes several things at once.
  settings.push_back(SettingB());
  WriterMemo memo;
  // One memo serves every setting, so each change of setting must empty it, or texts formed under
  // the old setting would leak into new lines.
  for (const Setting& s : settings) {
    for (std::size_t i = 0; i < readings.size(); ++i) {
      EXPECT_EQ(form(s, readings[i], &memo), form(s, readings[i], nullptr)) << "reading " << i;
    }
    // The next setting starts from the reading this one ended with.
    std::reverse(readings.begin(), readings.end());
  }
}

TEST(OutputFileNames, MonthNameAndYear) {
  ConversionSettings s;
  s.ConvertedFolder = "/out/";
  UserLocaleFormat f;
  // The year is written as its last two digits, so 2013 gives 13; the month name comes from the
  // locale at month − 1.
  EXPECT_EQ(GetLogFileName({2013, 1, 1, 0, 0}, s, f), "/out/Jan13log.txt");
  EXPECT_EQ(GetLogFileName({2014, 1, 31, 23, 59}, s, f), "/out/Jan14log.txt");
  // The extra log takes a four-digit year and a two-digit month, so December 2013 gives 201312.
  EXPECT_EQ(GetExtraLogFileName({2013, 12, 1, 0, 0}, s), "/out/ExtraLog201312.txt");
  EXPECT_EQ(GetExtraLogFileName({2014, 1, 1, 0, 0}, s), "/out/ExtraLog201401.txt");
  // A month name with non-ASCII bytes passes into the path byte for byte.
  f.shortMonthNames[2] = "M\xC3\xA4r";
  EXPECT_EQ(GetLogFileName({2009, 3, 1, 0, 0}, s, f), "/out/M\xC3\xA4r09log.txt");
}

class WriterFiles : public ::testing::Test {
 protected:
  // JoinPath with an empty name gives the folder with a trailing separator, which the file names
  // are appended to.
  WriterFiles() { setting.settings.ConvertedFolder = platform::JoinPath(folder.path(), ""); }
  WriterContext Context() {
    return {platform::RealFileSystem(), setting.settings, reading, setting.locale};
  }

  TempFolder folder;
  Setting setting = SettingA();
  CurrentReading reading = WorkedExampleReading();
};

TEST_F(WriterFiles, AppendsCompleteLinesWithCrLf) {
  const std::string path = folder / "Jan14log.txt";
  // DoLogfile returns no failure on success, and the second call appends to the file instead of
  // replacing it.
  EXPECT_FALSE(DoLogfile(kExampleTime, path, Context()));
  EXPECT_FALSE(DoLogfile({2014, 1, 14, 9, 6}, path, Context()));
  const std::vector<std::string> lines = Lines(folder.Read("Jan14log.txt"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(0, 15), "14/01/14,09:05,");
  EXPECT_EQ(lines[1].substr(0, 15), "14/01/14,09:06,");
  // The file ends with CR LF after its last line.
  EXPECT_EQ(folder.Read("Jan14log.txt").substr(folder.Read("Jan14log.txt").size() - 2), "\r\n");
}

TEST_F(WriterFiles, ALastLineWithoutEndingIsContinued) {
  folder.Write("Jan14log.txt", "partial");
  EXPECT_FALSE(DoLogfile(kExampleTime, folder / "Jan14log.txt", Context()));
  // Appending continues at the end of the file without adding a line break first, so a cut-off
  // last line is continued.
  EXPECT_EQ(folder.Read("Jan14log.txt").substr(0, 22), "partial14/01/14,09:05,");
}

TEST_F(WriterFiles, AMissingFolderWritesNothingAndSaysWhy) {
  const auto failure = DoLogfile(kExampleTime, folder / "missing/Jan14log.txt", Context());
  ASSERT_TRUE(failure);
  // rfind at position 0 checks that the message starts with the quoted file name; the reason that
  // follows is left open.
  EXPECT_EQ(failure->rfind("Cannot open file \"" + (folder / "missing/Jan14log.txt") + "\". ", 0),
            0u)
      << *failure;
}

TEST_F(WriterFiles, AFailedFieldStillEndsTheLineAndTheNextLineIsWhole) {
  const std::string path = folder / "ExtraLog201401.txt";
  reading.soilMoisture[1] = 1e30f;
  const auto failure = DoExtraLogfile(kExampleTime, path, Context());
  ASSERT_TRUE(failure);
  // The failure is the rounding error's message, and the line is still ended, so the next call
  // starts a line of its own.
  EXPECT_EQ(*failure, "Invalid floating point operation");
  reading.soilMoisture[1] = 1;
  EXPECT_FALSE(DoExtraLogfile(kExampleTime, path, Context()));
  const std::vector<std::string> lines = Lines(folder.Read("ExtraLog201401.txt"));
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 36);
  // 36 commas in the cut-off line as before; 43 in the whole one, that is 44 columns.
  EXPECT_EQ(std::count(lines[1].begin(), lines[1].end(), ','), 43);
}

}  // namespace
