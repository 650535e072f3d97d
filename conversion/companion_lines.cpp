#include "conversion/companion_lines.h"

#include <cstdint>

#include "conversion/errors.h"
#include "conversion/numbers.h"
#include "conversion/units.h"
#include "uWxUtils/uWxUtils.h"

void ConvertIndoorLine(const FieldList& fields, const ConversionSettings& s, CurrentReading& r) {
  const float intempvalue = ReadSingleField(fields, 5, s.DecimalSep);
  const std::int32_t inHumidity = ReadIntegerField(fields, 6);
  const float insideTemp = NarrowToFloat(CompanionTemperature(intempvalue, s));
  r.InHumidity = inHumidity;
  r.insideTemp = insideTemp;
}

void ConvertVantageLine(const FieldList& fields, const ConversionSettings& s, CurrentReading& r) {
  const std::string& sep = s.DecimalSep;
  // Rounded into a 32-bit integer: a value beyond its range fails with the
  // integer message, naming the field.
  const float solar = ReadSingleField(fields, 5, sep);
  if (!(solar >= -2147483648.0f && solar < 2147483648.0f)) {
    throw ConversionError("''" + fields.at(5) + "'' is not a valid integer value");
  }
  r.SolarRadvalue = static_cast<std::int32_t>(RoundHalfEven(solar));
  r.UVvalue = ReadSingleField(fields, 6, sep);
  // A value whose conversion overflows fails the line here, as a field that
  // is not a number does.
  r.ETvalue = RainfallIn(ReadSingleField(fields, 7, sep), s.WDunits, s.RainUnit);
  r.soilMoisture[1] = ReadSingleField(fields, 8, sep);
  const float soiltempvalue = ReadSingleField(fields, 9, sep);
  r.soilTemp[1] = NarrowToFloat(CompanionTemperature(soiltempvalue, s));
}

float RainfallIn(float value, SourceUnitSystem source, RainfallUnit unit) {
  const bool sourceInches = source == SourceUnitSystem::US;
  const bool outputInches = unit == RainfallUnit::Inches;
  if (sourceInches && !outputInches) return InToMm(value);
  if (!sourceInches && outputInches) return NarrowToFloat(TWxUtils::MmToIn(value));
  return value;
}
