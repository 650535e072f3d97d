// The converter's shared records: what to convert and how
// (ConversionSettings), the values of the line in hand (CurrentReading), the
// user's locale values for numbers, dates and month names
// (UserLocaleFormat), and a line's time stamp.
#pragma once

#include <array>
#include <cstdint>
#include <string>

// A fixed-size array indexed from 1, as the extra-sensor channels are
// numbered.
template <typename T, std::size_t N>
class OneBasedArray {
 public:
  T& operator[](std::size_t i) { return items_.at(i - 1); }
  const T& operator[](std::size_t i) const { return items_.at(i - 1); }
  static constexpr std::size_t size() { return N; }

 private:
  std::array<T, N> items_{};
};

// The unit system of a source log. The numbers are the ones the settings
// have always stored, and index the decimal-place tables.
enum class SourceUnitSystem : std::int32_t {
  US = 0,      // mph, inHg, °F, in
  Metric = 1,  // kts, mb, °C, mm
};

// The output units. Millibars and hectopascals are the same number; the two
// stay apart because the user chose one of them.
enum class WindSpeedUnit : std::int32_t {
  MetresPerSecond = 0,
  MilesPerHour = 1,
  KilometresPerHour = 2,
  Knots = 3,
};
enum class TemperatureUnit : std::int32_t { Celsius = 0, Fahrenheit = 1 };
enum class PressureUnit : std::int32_t { Millibars = 0, Hectopascals = 1, InchesOfMercury = 2 };
enum class RainfallUnit : std::int32_t { Millimetres = 0, Inches = 1 };

struct ConversionSettings {
  WindSpeedUnit WindUnit = WindSpeedUnit::MetresPerSecond;
  TemperatureUnit TempUnit = TemperatureUnit::Celsius;
  PressureUnit PressUnit = PressureUnit::Millibars;
  RainfallUnit RainUnit = RainfallUnit::Millimetres;
  SourceUnitSystem WDunits = SourceUnitSystem::US;
  bool AllFiles = false;
  // Full path of the selected source main log.
  std::string WDfilename;
  // Separators of the system default locale, one character each (UTF-8).
  // ListSep separates output fields; DecimalSep replaces every "." of a
  // source line, and source numbers are read with it.
  std::string ListSep;
  std::string DecimalSep;
  // The output folder, ending in a path separator.
  std::string ConvertedFolder;

  std::int32_t windDPlaces = 0;
  std::int32_t tempDPlaces = 1;
  std::int32_t pressDPlaces = 1;
  std::int32_t rainDPlaces = 1;
  std::int32_t humDPlaces = 0;
  std::int32_t UVdecimals = 0;

  // DecimalSep as a text, the form in which it replaces ".".
  const std::string& DecimalSepStr() const { return DecimalSep; }

  // Sets windDPlaces, tempDPlaces, pressDPlaces and rainDPlaces from the
  // four unit selections.
  void DeriveDecimalPlaces();
};

struct CurrentReading {
  float outsideTemp = 0;
  float insideTemp = 0;
  float ApparentTemp = 0;
  std::int32_t humidity = 0;
  std::int32_t InHumidity = 0;
  double Dewpoint = 0;
  std::int32_t Bearing = 0;
  float speed = 0;
  float gust = 0;
  float RainToday = 0;
  float RainRate = 0;  // never set: always 0
  float raintotal = 0;
  float slpress = 0;
  float HeatIndex = 0;
  float Chill = 0;
  float ETvalue = 0;
  float UVvalue = 0;
  std::int32_t SolarRadvalue = 0;
  OneBasedArray<float, 4> soilTemp;
  OneBasedArray<float, 4> soilMoisture;
  // Channels 1 to 7 of the three extra-sensor arrays come from the month's
  // extra-sensors log, when it has one; channels 8 to 10 and the leaf values
  // are never set, and the extra log writes them as 0.
  OneBasedArray<float, 10> extraTemp;
  OneBasedArray<std::int32_t, 10> extraHum;
  OneBasedArray<float, 10> ExtraDP;
  OneBasedArray<float, 2> leafTemp;
  OneBasedArray<float, 2> leafWetness;
};

// The current user's locale values for the text of numbers, time stamps and
// monthly-log names. Each separator is one character (UTF-8).
struct UserLocaleFormat {
  std::string decimalSeparator = ".";
  std::string dateSeparator = "/";
  std::string timeSeparator = ":";
  std::array<std::string, 12> shortMonthNames = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                 "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
};

// A calendar date with a time of day to the minute.
struct Timestamp {
  int year = 1;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;

  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

// Whether the date exists in the Gregorian calendar (years 1 to 9999) and
// the time lies within 00:00 to 23:59.
bool IsValidTimestamp(const Timestamp& t);
