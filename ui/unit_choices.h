// The units that the window's radio groups offer, in the order of their
// items: the item index a group reports selects the entry at that index.
#pragma once

#include <algorithm>
#include <array>

#include "conversion/settings.h"

namespace ui {

// WindGroup: "m/s", "mph", "km/h", "kts".
inline constexpr std::array kWindItems = {WindSpeedUnit::MetresPerSecond,
                                          WindSpeedUnit::MilesPerHour,
                                          WindSpeedUnit::KilometresPerHour, WindSpeedUnit::Knots};
// PressureGroup: "mb", "hPa", "in".
inline constexpr std::array kPressureItems = {PressureUnit::Millibars, PressureUnit::Hectopascals,
                                              PressureUnit::InchesOfMercury};
// TempGroup: "°C", "°F".
inline constexpr std::array kTempItems = {TemperatureUnit::Celsius, TemperatureUnit::Fahrenheit};
// RainGroup: "mm", "in".
inline constexpr std::array kRainItems = {RainfallUnit::Millimetres, RainfallUnit::Inches};
// rgWDunits: "US (mph/inHg/F/in)", "Metric (kts/mb/C/mm)".
inline constexpr std::array kSourceItems = {SourceUnitSystem::US, SourceUnitSystem::Metric};

// The unit of a group's selected item. A radio group always has one.
template <typename Unit, std::size_t N>
Unit UnitOfItem(const std::array<Unit, N>& items, int selection) {
  return items.at(static_cast<std::size_t>(selection));
}

// The item index of unit in items: the inverse of UnitOfItem.
template <typename Unit, std::size_t N>
int ItemOfUnit(const std::array<Unit, N>& items, Unit unit) {
  return static_cast<int>(std::find(items.begin(), items.end(), unit) - items.begin());
}

}  // namespace ui
