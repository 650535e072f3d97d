/*
 * Derives the output decimal places from the unit choices and checks that a time stamp names a
 * real date and minute.
 */
#include "conversion/settings.h"

namespace {

// Decimal places per unit selection; pressure gets one more than its table
// entry when derived.
constexpr std::array<std::int32_t, 4> kWindDPlace = {1, 1, 1, 1};
constexpr std::array<std::int32_t, 2> kTempDPlace = {1, 1};
// Indexed by PressureUnit: millibars 1, hectopascals 1, inches of mercury 2, before the extra
// place is added.
constexpr std::array<std::int32_t, 3> kPressDPlace = {1, 1, 2};
constexpr std::array<std::int32_t, 2> kRainDPlace = {1, 2};

template <typename Unit, std::size_t N>
std::int32_t Lookup(const std::array<std::int32_t, N>& table, Unit unit) {
  // at throws std::out_of_range for a unit value beyond the table.
  return table.at(static_cast<std::size_t>(unit));
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

void ConversionSettings::DeriveDecimalPlaces() {
  windDPlaces = Lookup(kWindDPlace, WindUnit);
  tempDPlaces = Lookup(kTempDPlace, TempUnit);
  // Inches of mercury thus get 3 places, millibars and hectopascals 2.
  pressDPlaces = Lookup(kPressDPlace, PressUnit) + 1;
  rainDPlaces = Lookup(kRainDPlace, RainUnit);
}

bool IsValidTimestamp(const Timestamp& t) {
  static constexpr int kDaysInMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (t.year < 1 || t.year > 9999 || t.month < 1 || t.month > 12) return false;
  // February 2000 has 29 days, February 1900 has 28.
  const int days = kDaysInMonth[t.month - 1] + (t.month == 2 && IsLeapYear(t.year) ? 1 : 0);
  return t.day >= 1 && t.day <= days && t.hour >= 0 && t.hour <= 23 && t.minute >= 0 &&
         t.minute <= 59;
}
