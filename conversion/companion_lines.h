// A companion's line converted into the reading: the indoor log's indoor
// temperature and humidity, the vantage log's solar radiation, UV index,
// evapotranspiration and first soil sensor.
#pragma once

#include "conversion/fields.h"
#include "conversion/settings.h"
#include "conversion/units.h"

// The indoor log's line split into fields, into reading. Both values are
// stored only once the whole line has been read. Throws ConversionError (or
// an arithmetic failure) when a field cannot be read or converted.
void ConvertIndoorLine(const FieldList& fields, const ConversionSettings& settings,
                       CurrentReading& reading);

// The vantage log's line split into fields, into reading. Each value is
// stored as soon as it is read: a failure keeps the ones before it from this
// line and the rest from the line before. Throws as ConvertIndoorLine.
void ConvertVantageLine(const FieldList& fields, const ConversionSettings& settings,
                        CurrentReading& reading);

// A source temperature in the output unit, for the dew point and the
// companions' temperatures: converted only when the two units differ.
// Inline: it runs for three values of every line.
inline double CompanionTemperature(double value, const ConversionSettings& s) {
  const bool sourceF = s.WDunits == SourceUnitSystem::US;
  const bool outputF = s.TempUnit == TemperatureUnit::Fahrenheit;
  if (sourceF && !outputF) return FtoC(NarrowToFloat(value));
  if (!sourceF && outputF) return CtoF(NarrowToFloat(value));
  return value;
}

// A rain amount of the source (inches for US, millimetres for metric) in the
// chosen unit, converted only when the two differ: evapotranspiration, which
// the vantage companion gives in the source's rain unit and the monthly log
// holds in the log's rain unit.
float RainfallIn(float value, SourceUnitSystem source, RainfallUnit unit);
