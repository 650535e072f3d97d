// Checking written monthly and extra logs against the values converted:
// lines the writers form must pass, and any change to a line must be found
// and named by line and field.
#include "conversion/month_verify.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "conversion/writers.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

class MonthVerificationTest : public ::testing::Test {
 protected:
  MonthVerificationTest() {
    settings.ListSep = ";";
    settings.DecimalSep = ",";
    locale.decimalSeparator = ",";
    locale.dateSeparator = ".";
    settings.DeriveDecimalPlaces();
  }

  // The text of a log whose lines the writers formed from readings, with
  // each reading recorded in check.
  std::string Written(MonthVerification& check, LogKind kind,
                      const std::vector<std::pair<Timestamp, CurrentReading>>& lines) {
    std::string text;
    for (const auto& [t, r] : lines) {
      const WriterContext context{files, settings, r, locale};
      std::string line;
      EXPECT_FALSE(kind == LogKind::Monthly ? FormLogLine(line, t, context)
                                            : FormExtraLogLine(line, t, context));
      text += line + "\r\n";
      check.Expect(t, r);
    }
    return text;
  }
  MonthVerification NewCheck(LogKind kind) {
    return MonthVerification(kind, LogSeparators::Of(settings, locale), 2023, 1);
  }

  ConversionSettings settings;
  UserLocaleFormat locale;
  platform::MemoryFileSystem files;
};

// Readings whose text loses digits in every way the formats allow: halfway
// values, the precision binding before the decimals, the scientific form,
// whole numbers rounded to the even neighbour, negative zero.
std::vector<std::pair<Timestamp, CurrentReading>> HardReadings(RainfallUnit rain) {
  std::vector<std::pair<Timestamp, CurrentReading>> lines;
  CurrentReading r;
  r.outsideTemp = 5.25f;
  r.Dewpoint = 0.15;
  r.speed = 123.4f;         // 123,0 with three significant digits
  r.gust = 1234.5f;         // 1,23E3
  r.RainToday = 123456.7f;  // 1,2346E5
  r.slpress = 1013.2f;
  r.raintotal = -0.04f;  // 0,0
  r.ETvalue = rain == RainfallUnit::Millimetres ? 3.81f : 0.15f;
  r.UVvalue = 2.5f;
  r.humidity = 87;
  r.Bearing = 359;
  r.SolarRadvalue = 2147483647;
  r.soilMoisture[1] = 12.5f;  // 12
  r.soilMoisture[2] = 1e15f;
  r.leafWetness[1] = 2.5f;
  r.extraHum[3] = 1000;  // 1E3
  r.soilTemp[1] = -0.05f;
  lines.push_back({{2023, 1, 14, 9, 5}, r});
  r.Chill = 99.96f;
  r.ApparentTemp = -12.35f;
  lines.push_back({{2023, 1, 31, 23, 59}, r});
  return lines;
}

TEST_F(MonthVerificationTest, WhatTheWritersFormedPassesInEveryRainUnit) {
  for (RainfallUnit rain : {RainfallUnit::Millimetres, RainfallUnit::Inches}) {
    settings.RainUnit = rain;
    settings.DeriveDecimalPlaces();
    for (LogKind kind : {LogKind::Monthly, LogKind::Extra}) {
      MonthVerification check = NewCheck(kind);
      const std::string text = Written(check, kind, HardReadings(rain));
      EXPECT_FALSE(check.Check(text, nullptr)) << text;
    }
  }
}

TEST_F(MonthVerificationTest, RandomReadingsPass) {
  std::mt19937 random(16);
  std::uniform_real_distribution<float> value(-2000.0f, 2000.0f);
  std::vector<std::pair<Timestamp, CurrentReading>> lines;
  for (int i = 0; i < 2000; ++i) {
    CurrentReading r;
    for (float* f : {&r.outsideTemp, &r.speed, &r.gust, &r.RainToday, &r.slpress, &r.raintotal,
                     &r.insideTemp, &r.Chill, &r.HeatIndex, &r.UVvalue, &r.ETvalue, &r.ApparentTemp,
                     &r.soilTemp[1], &r.soilMoisture[1]}) {
      *f = value(random) / static_cast<float>(1 << (i % 12));
    }
    r.Dewpoint = value(random);
    lines.push_back({{2023, 1, 1 + i % 31, i % 24, i % 60}, r});
  }
  for (LogKind kind : {LogKind::Monthly, LogKind::Extra}) {
    MonthVerification check = NewCheck(kind);
    const std::string text = Written(check, kind, lines);
    EXPECT_FALSE(check.Check(text, nullptr));
  }
}

TEST_F(MonthVerificationTest, NamesTheFirstDifferenceByLineAndField) {
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::string text =
      Written(check, LogKind::Monthly, HardReadings(RainfallUnit::Millimetres));
  const std::vector<std::string> lines = Lines(text);
  const std::string second = lines[1];
  auto changed = [&](std::string line) { return lines[0] + "\r\n" + line + "\r\n"; };
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string line = second;
    line.replace(line.find(from), from.size(), to);
    return changed(line);
  };
  struct Case {
    std::string text;
    std::int32_t line;
    std::string what;
  };
  const std::vector<Case> cases = {
      {replaced("1013,20", "1013,30"), 2,
       "field 11 (pressure) reads \"1013,30\" where 1013.20001 was converted"},
      // The last written place of 1,23E3 is tens: 1240 is too far from 1234.5.
      {replaced("1,23E3", "1,24E3"), 2,
       "field 7 (gust) reads \"1,24E3\" where 1234.5 was converted"},
      {replaced("3,81", "0,15"), 2,
       "field 20 (evapotranspiration) reads \"0,15\" where 3.80999994 was converted"},
      {replaced("31.01.23", "30.01.23"), 2,
       "its time stamp \"30.01.23;23:59\" is not the converted 31.01.23;23:59"},
      {replaced(";87;", ";87,0.5;"), 2,
       "field 4 (humidity) reads \"87,0.5\" where 87 was converted"},
      {changed(second + ";0"), 2, "it has 28 fields where 27 were written"},
      {lines[0] + "\r\n", 2, "missing: the file ends after 1 lines, where 2 were written"},
      {lines[0] + "\r\n" + second, 2, "the line has no line end"},
      {text + second + "\r\n", 3, "more lines than the 2 written"},
  };
  for (const Case& c : cases) {
    const auto difference = check.Check(c.text, nullptr);
    ASSERT_TRUE(difference) << c.what;
    EXPECT_EQ(difference->line, c.line);
    EXPECT_EQ(difference->what, c.what);
  }
}

// A month of readings long enough to be read back in several chunks: the
// temperature and the wind change slowly, so that texts repeat while their
// values change, and the pressure stays at 1013.2 hPa.
std::vector<std::pair<Timestamp, CurrentReading>> SlowReadings(int count) {
  std::vector<std::pair<Timestamp, CurrentReading>> lines;
  CurrentReading r;
  r.slpress = 1013.2f;
  r.humidity = 87;
  for (int i = 0; i < count; ++i) {
    r.outsideTemp = 5.0f + static_cast<float>(i % 300) * 0.013f;
    r.speed = static_cast<float>(i % 7) * 0.31f;
    r.Bearing = i / 100 * 10 % 360;
    lines.push_back({{2023, 1, 1 + i / 1440, i / 60 % 24, i % 60}, r});
  }
  return lines;
}

// What a written log must not pass for, whether given whole or read back
// from a file in chunks: one digit changed, a line dropped or repeated, the
// file cut short.
TEST_F(MonthVerificationTest, FindsEveryChangeAfterWritingInTextAndFile) {
  constexpr int kLines = 1500;
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::string text = Written(check, LogKind::Monthly, SlowReadings(kLines));
  ASSERT_GT(text.size(), 2 * 65536u);
  const std::vector<std::string> lines = Lines(text);
  const auto join = [](const std::vector<std::string>& parts) {
    return std::accumulate(
        parts.begin(), parts.end(), std::string(),
        [](std::string all, const std::string& line) { return std::move(all) + line + "\r\n"; });
  };
  // The line in which the first chunk of the file ends.
  std::int32_t boundary = 0;
  std::size_t bytes = 0;
  while (bytes <= 65536) bytes += lines[static_cast<std::size_t>(boundary++)].size() + 2;
  std::vector<std::string> changedDigit = lines;
  std::string& atBoundary = changedDigit[static_cast<std::size_t>(boundary - 1)];
  atBoundary.replace(atBoundary.find("1013,20"), 7, "1013,30");
  std::vector<std::string> dropped = lines;
  dropped.erase(dropped.begin() + 699);
  std::vector<std::string> repeated = lines;
  repeated.insert(repeated.begin() + 700, lines[699]);
  // Line 702 with its own time stamp but the texts of line 701.
  std::vector<std::string> sameText = lines;
  sameText[701] = lines[701].substr(0, 14) + lines[700].substr(14);
  // Line 800 with a list separator for its first decimal one, line 801
  // with a digit for its fourth list separator: the same length as the
  // line before, fields cut elsewhere.
  std::vector<std::string> separatorAdded = lines;
  separatorAdded[799][separatorAdded[799].find(',')] = ';';
  std::vector<std::string> separatorLost = lines;
  std::size_t fourth = 0;
  for (int i = 0; i < 4; ++i) fourth = separatorLost[800].find(';', fourth + 1);
  separatorLost[800][fourth] = '0';
  struct Case {
    std::string name, text;
    std::int32_t line;
    std::string what;
  };
  const std::vector<Case> cases = {
      {"one digit", join(changedDigit), boundary,
       "field 11 (pressure) reads \"1013,30\" where 1013.20001 was converted"},
      {"a line dropped", join(dropped), 700,
       "its time stamp \"01.01.23;11:40\" is not the converted 01.01.23;11:39"},
      {"a line repeated", join(repeated), 701,
       "its time stamp \"01.01.23;11:39\" is not the converted 01.01.23;11:40"},
      {"the last line repeated", text + lines.back() + "\r\n", kLines + 1,
       "more lines than the 1500 written"},
      {"a line with the texts of the one before", join(sameText), 702,
       "field 6 (wind speed) reads \"0,0\" where 0.310000002 was converted"},
      {"a list separator for a decimal one", join(separatorAdded), 800,
       "it has 28 fields where 27 were written"},
      {"a digit for a list separator", join(separatorLost), 801,
       "it has 26 fields where 27 were written"},
      {"cut in a line", text.substr(0, text.size() - 40), kLines, "the line has no line end"},
      {"cut between CR and LF", text.substr(0, text.size() - 1), kLines,
       "the line has no line end"},
      {"cut after a line", text.substr(0, text.size() - lines.back().size() - 2), kLines,
       "missing: the file ends after 1499 lines, where 1500 were written"},
      {"empty", "", 1, "missing: the file ends after 0 lines, where 1500 were written"},
  };
  EXPECT_FALSE(check.Check(text, nullptr));
  files.AddFile("/out/Jan23log.txt", text);
  EXPECT_FALSE(check.CheckFile(files, "/out/Jan23log.txt", nullptr));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto inText = check.Check(c.text, nullptr);
    ASSERT_TRUE(inText);
    EXPECT_EQ(inText->line, c.line);
    EXPECT_EQ(inText->what, c.what);
    files.AddFile("/out/Jan23log.txt", c.text);
    const auto inFile = check.CheckFile(files, "/out/Jan23log.txt", nullptr);
    ASSERT_TRUE(inFile);
    EXPECT_EQ(inFile->line, c.line);
    EXPECT_EQ(inFile->what, c.what);
  }
}

TEST_F(MonthVerificationTest, ALineLongerThanAChunkIsReadWhole) {
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::string text = Written(check, LogKind::Monthly, SlowReadings(3));
  const std::vector<std::string> lines = Lines(text);
  files.AddFile("/out/Jan23log.txt",
                lines[0] + "\r\n" + std::string(200000, 'x') + "\r\n" + lines[2] + "\r\n");
  const auto difference = check.CheckFile(files, "/out/Jan23log.txt", nullptr);
  ASSERT_TRUE(difference);
  EXPECT_EQ(difference->line, 2);
  EXPECT_EQ(difference->what, "it has 1 fields where 27 were written");
}

// A log that cannot be read is reported as such, also when a difference
// comes before the failing part; one that is not there reads as empty.
TEST_F(MonthVerificationTest, AFileThatCannotBeReadGivesLineZero) {
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::string text = Written(check, LogKind::Monthly, SlowReadings(1000));
  std::string changed = text;
  changed.replace(changed.find("1013,20"), 7, "1013,30");
  files.AddFile("/out/Jan23log.txt", changed);
  files.readFailsAfter["/out/Jan23log.txt"] = 100000;
  const auto failed = check.CheckFile(files, "/out/Jan23log.txt", nullptr);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->line, 0);
  EXPECT_EQ(failed->what, "Read error: Input/output error");
  const auto missing = check.CheckFile(files, "/out/Feb23log.txt", nullptr);
  ASSERT_TRUE(missing);
  EXPECT_EQ(missing->line, 1);
  EXPECT_EQ(missing->what, "missing: the file ends after 0 lines, where 1000 were written");
}

// The temperature going back and forth between two values, so that each
// text comes back: a text found right for one value is no proof for
// another, on the next line or many lines later.
TEST_F(MonthVerificationTest, ATextThatComesBackIsCheckedAgainstItsNewValue) {
  std::vector<std::pair<Timestamp, CurrentReading>> readings = SlowReadings(60);
  for (std::size_t i = 0; i < readings.size(); ++i) {
    readings[i].second.outsideTemp = i % 2 == 0 ? 5.0f : 5.1f;
  }
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::vector<std::string> lines = Lines(Written(check, LogKind::Monthly, readings));
  ASSERT_EQ(lines[40].substr(14, 5), ";5,0;");
  ASSERT_EQ(lines[41].substr(14, 5), ";5,1;");
  struct Case {
    std::size_t line;  // from 0, written with the temperature of the line before
    std::string what;
  };
  const std::vector<Case> cases = {
      {41, "field 3 (outdoor temperature) reads \"5,0\" where 5.0999999 was converted"},
      {42, "field 3 (outdoor temperature) reads \"5,1\" where 5 was converted"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> changed = lines;
    changed[c.line].replace(14, 5, lines[c.line - 1].substr(14, 5));
    std::string text;
    for (const std::string& line : changed) text += line + "\r\n";
    const auto difference = check.Check(text, nullptr);
    ASSERT_TRUE(difference) << c.line;
    EXPECT_EQ(difference->line, static_cast<std::int32_t>(c.line + 1));
    EXPECT_EQ(difference->what, c.what);
  }
}

// Converted lines recorded out of order come back in the order of a merge:
// each is compared with its own values, however far back it was recorded.
TEST_F(MonthVerificationTest, LinesRecordedOutOfOrderAreFoundByTheirIndex) {
  std::vector<std::pair<Timestamp, CurrentReading>> readings = SlowReadings(1000);
  std::reverse(readings.begin(), readings.end());
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::vector<std::string> lines = Lines(Written(check, LogKind::Monthly, readings));
  MonthMerge merge("/out/Jan23log.txt", 27, LogSeparators::Of(settings, locale), 2023, 1);
  ASSERT_FALSE(merge.ReadExisting(files));
  for (std::size_t i = 0; i < lines.size(); ++i) merge.AddConverted(readings[i].first, lines[i]);
  merge.Merge();
  const std::string merged = MergedText(merge);
  ASSERT_EQ(Lines(merged).front(), lines.back());
  EXPECT_FALSE(check.Check(merged, &merge));
  std::string changed = merged;
  const std::size_t line300 = [&] {
    std::size_t at = 0;
    for (int i = 1; i < 300; ++i) at = changed.find("\r\n", at) + 2;
    return at;
  }();
  changed.replace(changed.find("1013,20", line300), 7, "1013,30");
  const auto difference = check.Check(changed, &merge);
  ASSERT_TRUE(difference);
  EXPECT_EQ(difference->line, 300);
  EXPECT_EQ(difference->what,
            "field 11 (pressure) reads \"1013,30\" where 1013.20001 was converted");
}

TEST_F(MonthVerificationTest, AnExistingLineKeptByAMergeMustStandUnchanged) {
  std::string existing = "15.01.23;11:00";
  for (int i = 0; i < 25; ++i) existing += ";1,0";
  files.AddFile("/out/Jan23log.txt", existing + "\r\n");
  MonthMerge merge("/out/Jan23log.txt", 27, LogSeparators::Of(settings, locale), 2023, 1);
  ASSERT_FALSE(merge.ReadExisting(files));
  MonthVerification check = NewCheck(LogKind::Monthly);
  const std::string converted =
      Written(check, LogKind::Monthly, HardReadings(RainfallUnit::Millimetres));
  for (std::size_t i = 0; i < 2; ++i) {
    merge.AddConverted(HardReadings(RainfallUnit::Millimetres)[i].first, Lines(converted)[i]);
  }
  merge.Merge();
  EXPECT_FALSE(check.Check(MergedText(merge), &merge));
  std::string altered = MergedText(merge);
  altered.replace(altered.find(";1,0\r\n"), 4, ";1,1");
  const auto difference = check.Check(altered, &merge);
  ASSERT_TRUE(difference);
  EXPECT_EQ(difference->line, 2);
  EXPECT_EQ(difference->what, "the existing line kept there is not as it was");
}

// A merged log keeps the byte order mark of the existing one: the check
// reads past it, and misses it when it is gone.
TEST_F(MonthVerificationTest, AKeptByteOrderMarkMustStandAtTheStart) {
  std::string existing = "15.01.23;11:00";
  for (int i = 0; i < 25; ++i) existing += ";1,0";
  files.AddFile("/out/Jan23log.txt", "\xEF\xBB\xBF" + existing + "\r\n");
  MonthMerge merge("/out/Jan23log.txt", 27, LogSeparators::Of(settings, locale), 2023, 1);
  ASSERT_FALSE(merge.ReadExisting(files));
  ASSERT_TRUE(merge.byteOrderMark());
  MonthVerification check = NewCheck(LogKind::Monthly);
  merge.Merge();
  EXPECT_FALSE(check.Check("\xEF\xBB\xBF" + MergedText(merge), &merge));
  const auto difference = check.Check(MergedText(merge), &merge);
  ASSERT_TRUE(difference);
  EXPECT_EQ(difference->line, 1);
  EXPECT_EQ(difference->what, "the byte order mark of the existing log is missing");
}

}  // namespace
