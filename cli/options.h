// The command line's options: their words and defaults, and the parsing of
// the arguments into them and into the converter's separators.
#pragma once

#include <algorithm>
#include <iosfwd>
#include <optional>
#include <string>
#include <thread>

#include "conversion/converter.h"

// No source unit system: "auto", telling it from each file's pressures.
using SourceChoice = std::optional<SourceUnitSystem>;

// The choices of a run, as the arguments give them.
struct Options {
  bool all = false;
  SourceChoice source = SourceUnitSystem::US;
  WindSpeedUnit wind = WindSpeedUnit::MetresPerSecond;
  TemperatureUnit temp = TemperatureUnit::Celsius;
  PressureUnit pressure = PressureUnit::Millibars;
  RainfallUnit rain = RainfallUnit::Millimetres;
  std::string output = "Converted";
  std::string locale;
  std::string listSep, decimalSep, dateSep, timeSep;
  bool skipBadLines = false;
  std::string report;
  bool replace = false;
  bool merge = false;
  bool verify = false;
  bool closeEachLine = false;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool quiet = false;
  std::string mainLog;
};

// Parses argv into o and takes the separators and month names into the
// converter. Returns the exit status when the run ends here (a usage error,
// --help or --version).
std::optional<int> ParseOptions(int argc, const char* const* argv, std::ostream& out,
                                std::ostream& err, Options& o, Converter& converter);
