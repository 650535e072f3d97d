// TWxUtils: a stateless library of meteorological formulas and unit
// conversions. Every quantity is a double whose unit ends its parameter name
// (tempC, windSpeedKmph, pressureHPa, elevationM); relative humidity is a byte
// of whole percent. No operation checks its inputs: arithmetic that leaves the
// real numbers throws uwx::InvalidOperationError, uwx::DivisionByZeroError or
// uwx::OverflowError (uWxUtils/uWxErrors.h); underflow passes silently.
#pragma once

#include <cstdint>

#include "uWxUtils/uWxErrors.h"

// Saturation vapour pressure formula.
enum class TVapAlgorithm : std::uint8_t {
  vaDavisVp,
  vaBuck,
  vaBuck81,
  vaBolton,
  vaTetenNWS,
  vaTetenMurray,
  vaTeten,
};

// Sea-level pressure reduction formula.
enum class TSLPAlgorithm : std::uint8_t {
  paDavisVP,
  paUnivie,
  paManBar,
};

// Altimeter setting formula.
enum class TAltimeterAlgorithm : std::uint8_t {
  aaASOS,
  aaASOS2,
  aaMADIS,
  aaNOAA,
  aaWOB,
  aaSMT,
};

class TWxUtils {
 public:
  TWxUtils() = delete;

  // Wind chill, °C, from air temperature tempC (°C) and wind speed
  // windSpeedKmph (km/h), by the 2001 North American wind chill index
  // (JAG/TI). Applied only below 10 °C and above 4.8 km/h; otherwise, and
  // whenever the index would exceed the air temperature, returns tempC.
  // Never throws for finite input.
  static double WindChill(double tempC, double windSpeedKmph);

  // Base^Exponent as e^(Exponent × ln Base), with Exponent 0 giving 1 and
  // Base 0 with a positive Exponent giving 0. A negative Base with a non-zero
  // Exponent throws InvalidOperationError (no integer-exponent path); Base 0
  // with a negative Exponent throws DivisionByZeroError; a result beyond the
  // double range throws OverflowError.
  static double Power(double Base, double Exponent);

  // 10^exponent as e^(2.302585093 × exponent): ln 10 cut to ten significant
  // digits, so Power10(2) is 100.0000000012. Exactly 1 for exponent 0.
  // Throws OverflowError beyond about 10^308.
  static double Power10(double exponent);

  // Unit conversions. Each throws OverflowError only for enormous arguments.
  static double FToC(double value);     // °F -> °C
  static double CToF(double value);     // °C -> °F
  static double CToK(double value);     // °C -> K
  static double KToC(double value);     // K -> °C
  static double FToR(double value);     // °F -> °R (Rankine)
  static double RToF(double value);     // °R -> °F
  static double InToHPa(double value);  // inHg -> hPa, ÷ 0.02953
  static double HPaToIn(double value);  // hPa -> inHg, × 0.02953
  static double FtToM(double value);    // feet -> metres
  static double MToFt(double value);    // metres -> feet
  static double InToMm(double value);   // inches -> millimetres
  static double MmToIn(double value);   // millimetres -> inches
  static double MToKm(double value);    // statute miles -> kilometres
  static double KmToM(double value);    // kilometres -> statute miles
};
