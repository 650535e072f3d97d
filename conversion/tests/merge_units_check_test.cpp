// The check before a merge writes: an existing monthly log in other units
// or separators than the run's is named, with the options that match it.
#include "conversion/merge_units_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

const LogSeparators kSeparators{",", ".", "/", ":"};

// The values of a monthly-log line that the check reads.
struct Values {
  std::string temp = "4.9", dew = "-1.0", wind = "3.1", gust = "5.0", rain = "3.0",
              press = "1013.31", total = "12.7";
};

// A monthly-log line of 27 fields at 01/02/23 hh:mm with these values, with
// the list and decimal separators given.
std::string Line(const std::string& time, const Values& v, const std::string& list = ",",
                 char decimal = '.') {
  const std::vector<std::string> fields = {
      "01/02/23", time,    v.temp,  "87",   v.dew, v.wind, v.gust, "180",  "0.0",
      v.rain,     v.press, v.total, "20.1", "45",  v.gust, v.temp, v.temp, "0",
      "0",        "0.00",  "0.00",  v.temp, "0",   "0.0",  "180",  "0.0",  v.rain};
  std::string line;
  for (std::string field : fields) {
    if (field != time) std::ranges::replace(field, '.', decimal);
    line += (line.empty() ? "" : list) + field;
  }
  return line;
}

ConversionSettings RunIn(TemperatureUnit temp = TemperatureUnit::Celsius,
                         WindSpeedUnit wind = WindSpeedUnit::MetresPerSecond,
                         PressureUnit press = PressureUnit::Millibars,
                         RainfallUnit rain = RainfallUnit::Millimetres) {
  ConversionSettings settings;
  settings.TempUnit = temp;
  settings.WindUnit = wind;
  settings.PressUnit = press;
  settings.RainUnit = rain;
  settings.DeriveDecimalPlaces();
  return settings;
}

std::optional<std::string> Check(const std::vector<std::string>& existing,
                                 const std::vector<std::pair<std::string, std::string>>& shared,
                                 const ConversionSettings& settings) {
  const std::vector<std::string_view> lines(existing.begin(), existing.end());
  std::vector<SharedMinute> minutes;
  for (const auto& [e, c] : shared) minutes.push_back({e, c});
  return CheckMergeUnits("Feb23log.txt", lines, minutes, settings, kSeparators);
}

// The converted line of the run's default units (°C, m/s, mb, mm) at 11:50.
const std::string kConverted = Line("11:50", {});

TEST(CheckMergeUnits, NamesEachQuantityWhoseSharedMinutesFollowAnotherUnit) {
  struct Case {
    Values existing;
    const char* expected;  // nullptr: nothing named
  };
  const Case cases[] = {
      // The same values, or the same units with other readings.
      {{}, nullptr},
      {{.temp = "5.3", .wind = "2.2", .gust = "4.4", .press = "1012.90"}, nullptr},
      // 4.9 °C is 40.82 °F; 3.1 m/s is 6.93 mph, 6.03 kts, 11.16 km/h;
      // 1013.31 mb is 29.923 inHg; 3.0 mm is 0.118 in.
      {{"40.9", "30.2", "6.9", "11.2", "0.12", "29.923", "0.50"},
       "Feb23log.txt holds °F, mph, inHg and in: add --temp f --wind mph --pressure in --rain in"},
      {{.temp = "40.8", .dew = "30.2"}, "Feb23log.txt holds °F: add --temp f"},
      {{.wind = "6.0", .gust = "9.7"}, "Feb23log.txt holds kts: add --wind kts"},
      {{.wind = "11.2", .gust = "18.0"}, "Feb23log.txt holds km/h: add --wind kmh"},
      {{.rain = "0.12", .total = "0.50"}, "Feb23log.txt holds in: add --rain in"},
      {{.press = "29.923"}, "Feb23log.txt holds inHg: add --pressure in"},
  };
  for (const Case& c : cases) {
    const std::string existing = Line("11:50", c.existing);
    EXPECT_EQ(Check({existing}, {{existing, kConverted}}, RunIn()),
              c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
        << existing;
  }
}

TEST(CheckMergeUnits, TheRunsOwnUnitWinsWhereMostMinutesFollowIt) {
  // One minute in °F among three in °C is a reading, not a unit.
  const std::string fahrenheit = Line("11:50", {.temp = "40.9", .dew = "30.2"});
  const std::string celsius = Line("11:50", {});
  EXPECT_EQ(
      Check({}, {{fahrenheit, kConverted}, {celsius, kConverted}, {celsius, kConverted}}, RunIn()),
      std::nullopt);
  // Two in three are.
  EXPECT_EQ(Check({}, {{fahrenheit, kConverted}, {fahrenheit, kConverted}, {celsius, kConverted}},
                  RunIn()),
            "Feb23log.txt holds °F: add --temp f");
}

TEST(CheckMergeUnits, PressureMagnitudeTellsWithoutSharedMinutes) {
  const std::string inches = Line("11:50", {.temp = "40.9", .press = "29.923"});
  const std::string millibars = Line("11:50", {.press = "1013.31"});
  const std::string noSensor = Line("11:50", {.press = "0.00"});
  // Temperatures cannot be told apart without the converted values.
  EXPECT_EQ(Check({inches, inches, noSensor}, {}, RunIn()),
            "Feb23log.txt holds inHg: add --pressure in");
  EXPECT_EQ(Check({millibars, noSensor}, {}, RunIn()), std::nullopt);
  EXPECT_EQ(Check({noSensor}, {}, RunIn()), std::nullopt);
  EXPECT_EQ(Check({millibars}, {},
                  RunIn(TemperatureUnit::Celsius, WindSpeedUnit::MetresPerSecond,
                        PressureUnit::InchesOfMercury)),
            "Feb23log.txt holds mb: add --pressure mb");
  // Millibars and hectopascals are the same number.
  EXPECT_EQ(Check({millibars}, {{millibars, kConverted}},
                  RunIn(TemperatureUnit::Celsius, WindSpeedUnit::MetresPerSecond,
                        PressureUnit::Hectopascals)),
            std::nullopt);
}

TEST(CheckMergeUnits, ARunInUsUnitsNamesTheMetricOnes) {
  const ConversionSettings us = RunIn(TemperatureUnit::Fahrenheit, WindSpeedUnit::MilesPerHour,
                                      PressureUnit::InchesOfMercury, RainfallUnit::Inches);
  const std::string converted =
      Line("11:50", {"40.8", "30.2", "6.9", "11.2", "0.12", "29.923", "0.50"});
  const std::string metric = Line("11:50", {});
  EXPECT_EQ(Check({metric}, {{metric, converted}}, us),
            "Feb23log.txt holds °C, m/s, mb and mm: add --temp c --wind ms --pressure mb --rain "
            "mm");
}

TEST(SeparatorHint, NamesTheSeparatorsWithWhichTheLineReads) {
  std::string dottedDate = Line("11:50", {});
  dottedDate.replace(0, 8, "01.02.23");
  const struct {
    std::string line;
    const char* expected;
  } cases[] = {
      {Line("11:50", {}, ";", ','),
       "it is written with \";\" between fields and \",\" as decimal separator: add --list-sep "
       "\";\" --decimal-sep \",\" or a --locale that has them"},
      {Line("11:50", {}, ";"),
       "it is written with \";\" between fields: add --list-sep \";\" or a --locale that has it"},
      {dottedDate,
       "it is written with \".\" in dates: add --date-sep \".\" or a --locale that has it"},
      {Line("11:50", {}), nullptr},
      {"01/02/23,11:50,4.9", nullptr},
      {std::string("01/02/23,11:50\0\0\0", 17), nullptr},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SeparatorHint(c.line, kSeparators, 27, 2023, 2),
              c.expected ? std::optional<std::string>(c.expected) : std::nullopt)
        << c.line;
  }
}

}  // namespace
