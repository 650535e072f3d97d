#include "conversion/main_line.h"

#include <cmath>

#include "conversion/companion_lines.h"
#include "conversion/errors.h"
#include "conversion/numbers.h"
#include "conversion/units.h"
#include "uWxUtils/uWxUtils.h"

namespace {

// A main-log value in every unit its quantity can be written in. Every unit
// is computed whichever one is written, so that a value too large for any
// of them fails its line whatever the chosen unit.
struct WindSpeeds {
  float ms, mph, kmh, kts;

  float In(WindSpeedUnit unit) const {
    switch (unit) {
      case WindSpeedUnit::MetresPerSecond:
        return ms;
      case WindSpeedUnit::MilesPerHour:
        return mph;
      case WindSpeedUnit::KilometresPerHour:
        return kmh;
      case WindSpeedUnit::Knots:
        break;
    }
    return kts;
  }
};

struct Temperatures {
  float c, f;
  float In(TemperatureUnit unit) const { return unit == TemperatureUnit::Celsius ? c : f; }
};

struct Pressures {
  float mb, inHg;
  float In(PressureUnit unit) const { return unit == PressureUnit::InchesOfMercury ? inHg : mb; }
};

struct Rainfalls {
  float mm, in;
  float In(RainfallUnit unit) const { return unit == RainfallUnit::Millimetres ? mm : in; }
};

WindSpeeds WindFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) {
    return {.ms = MPHtoMS(value), .mph = value, .kmh = MPHtoKPH(value), .kts = MPHtoKTS(value)};
  }
  return {.ms = KTStoMS(value), .mph = KTStoMPH(value), .kmh = KTStoKPH(value), .kts = value};
}

Temperatures TemperatureFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) return {.c = FtoC(value), .f = value};
  return {.c = value, .f = CtoF(value)};
}

Pressures PressureFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) return {.mb = INtoMB(value), .inHg = value};
  return {.mb = value, .inHg = NarrowToFloat(MBToIn(value))};
}

Rainfalls RainFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) return {.mm = InToMm(value), .in = value};
  return {.mm = value, .in = NarrowToFloat(TWxUtils::MmToIn(value))};
}

// A temperature the converter computes in °C (wind chill, apparent
// temperature), in the chosen unit. Converted only for °F.
float DerivedTemperatureIn(float celsius, TemperatureUnit unit) {
  if (unit == TemperatureUnit::Celsius) return celsius;
  return NarrowToFloat(TWxUtils::CToF(celsius));
}

// The values of a main-log line as read, in the source units, but for the
// time stamp.
struct MainLineValues {
  float temp = 0;
  std::int32_t humidity = 0;
  double dewpoint = 0;
  float press = 0, wind = 0, gust = 0;
  float rain = 0, raintotal = 0, heat = 0;
};

// The main line's values converted into every unit; computed from them, in
// °C, the wind chill and apparent temperature, and the dew point in the
// chosen unit.
struct ConvertedValues {
  WindSpeeds wind, gust;
  Pressures press;
  Temperatures temp, heat;
  Rainfalls rain, raintotal;
  float chillC = 0, apptempC = 0;
  double dewpoint = 0;
};

MainLineValues ReadMainLine(const FieldList& fields, Timestamp& timestamp, int year, int month,
                            const ConversionSettings& s, const UserLocaleFormat& locale,
                            CurrentReading& r) {
  const std::string& sep = s.DecimalSep;
  MainLineValues v;
  timestamp = Timestamp{year, month, ReadIntegerField(fields, 0), ReadIntegerField(fields, 3),
                        ReadIntegerField(fields, 4)};
  if (!IsValidTimestamp(timestamp)) throw ConversionError(InvalidDateMessage(timestamp, locale));
  v.temp = ReadSingleField(fields, 5, sep);
  // Stored as soon as read, as the bearing below.
  v.humidity = r.humidity = ReadIntegerField(fields, 6);
  v.dewpoint = ReadNumberField(fields, 7, sep);
  // Held in 64 bits but written in 32: beyond the float range it fails with
  // its field's message, as every other number field does.
  if (std::isinf(static_cast<float>(v.dewpoint))) (void)ReadSingleField(fields, 7, sep);
  v.press = ReadSingleField(fields, 8, sep);
  v.wind = ReadSingleField(fields, 9, sep);
  v.gust = ReadSingleField(fields, 10, sep);
  r.Bearing = ReadIntegerField(fields, 11);
  v.rain = ReadSingleField(fields, 13, sep);
  v.raintotal = ReadSingleField(fields, 15, sep);
  v.heat = ReadSingleField(fields, 16, sep);
  return v;
}

ConvertedValues ConvertedMainLine(const MainLineValues& v, const ConversionSettings& s) {
  const SourceUnitSystem source = s.WDunits;
  ConvertedValues out{.wind = WindFrom(v.wind, source),
                      .gust = WindFrom(v.gust, source),
                      .press = PressureFrom(v.press, source),
                      .temp = TemperatureFrom(v.temp, source),
                      .heat = TemperatureFrom(v.heat, source),
                      .rain = RainFrom(v.rain, source),
                      .raintotal = RainFrom(v.raintotal, source)};
  out.chillC = NarrowToFloat(TWxUtils::WindChill(out.temp.c, out.wind.kmh));
  out.apptempC = NarrowToFloat(0.33 * double{ActualVapourPressure(out.temp.c, v.humidity)} +
                               out.temp.c - 0.70 * out.wind.ms - 4.0);
  out.dewpoint = CompanionTemperature(v.dewpoint, s);
  return out;
}

void StoreMainLine(const ConvertedValues& v, const ConversionSettings& s, CurrentReading& r) {
  r.speed = v.wind.In(s.WindUnit);
  r.gust = v.gust.In(s.WindUnit);
  r.outsideTemp = v.temp.In(s.TempUnit);
  r.HeatIndex = v.heat.In(s.TempUnit);
  r.Dewpoint = v.dewpoint;
  r.Chill = DerivedTemperatureIn(v.chillC, s.TempUnit);
  r.ApparentTemp = DerivedTemperatureIn(v.apptempC, s.TempUnit);
  r.slpress = v.press.In(s.PressUnit);
  r.RainToday = v.rain.In(s.RainUnit);
  r.raintotal = v.raintotal.In(s.RainUnit);
}

}  // namespace

Timestamp ConvertMainLine(const FieldList& fields, int year, int month,
                          const ConversionSettings& settings, const UserLocaleFormat& locale,
                          CurrentReading& reading) {
  reading.RainToday = 0;
  reading.ETvalue = 0;
  Timestamp timestamp;
  const MainLineValues values =
      ReadMainLine(fields, timestamp, year, month, settings, locale, reading);
  StoreMainLine(ConvertedMainLine(values, settings), settings, reading);
  return timestamp;
}

std::string InvalidDateMessage(const Timestamp& t, const UserLocaleFormat& locale) {
  const std::string& d = locale.dateSeparator;
  const std::string& c = locale.timeSeparator;
  return "'" + std::to_string(t.year) + d + std::to_string(t.month) + d + std::to_string(t.day) +
         " " + std::to_string(t.hour) + c + std::to_string(t.minute) + c + "0" +
         locale.decimalSeparator + "0' is not a valid date and time";
}
