/*
 * Implements the general helpers of TWxUtils: powers through the checked exponential and
 * logarithm, wind chill, and unit conversions. Each passes its result through Checked or Divide,
 * so NaN or infinity surfaces as an exception.
 */
#include "uWxUtils/uWxUtils.h"

using uwx::Checked;
using uwx::Divide;

namespace {

// Both pressure conversions share one factor so that they invert each other.
constexpr double kInHgPerHPa = 0.02953;
constexpr double kMPerFt = 0.3048;
constexpr double kMmPerIn = 25.4;
constexpr double kKmPerMile = 1.609344;
// ln 10 to ten significant digits, as the altimeter and sensor-height
// corrections were calibrated with it.
constexpr double kShortLn10 = 2.302585093;

}  // namespace

// Exponent 0 is tested first, so Power(0, 0) and even Power(-2, 0) give 1; a negative base with
// any other exponent reaches Ln and throws.
double TWxUtils::Power(double Base, double Exponent) {
  if (Exponent == 0) return 1;
  if (Base == 0 && Exponent > 0) return 0;
  return uwx::Exp(Checked(Exponent * uwx::Ln(Base)));
}

double TWxUtils::Power10(double exponent) {
  if (exponent == 0) return 1;
  return uwx::Exp(Checked(kShortLn10 * exponent));
}

double TWxUtils::WindChill(double tempC, double windSpeedKmph) {
  if (tempC >= 10 || windSpeedKmph <= 4.8) return tempC;
  // windSpeedKmph is above 4.8 here, so Power never sees a zero or negative base.
  const double p = Power(windSpeedKmph, 0.16);
  const double w = Checked(0.6215 * tempC + 13.12 - 11.37 * p + 0.3965 * tempC * p);
  return w > tempC ? tempC : w;
}

double TWxUtils::FToC(double value) { return Checked((value - 32) * 5 / 9); }
double TWxUtils::CToF(double value) { return Checked(value * 9 / 5 + 32); }
double TWxUtils::CToK(double value) { return Checked(value + 273.15); }
double TWxUtils::KToC(double value) { return Checked(value - 273.15); }
double TWxUtils::FToR(double value) { return Checked(value + 459.67); }
double TWxUtils::RToF(double value) { return Checked(value - 459.67); }
double TWxUtils::InToHPa(double value) { return Divide(value, kInHgPerHPa); }
double TWxUtils::HPaToIn(double value) { return Checked(value * kInHgPerHPa); }
double TWxUtils::FtToM(double value) { return Checked(value * kMPerFt); }
double TWxUtils::MToFt(double value) { return Divide(value, kMPerFt); }
double TWxUtils::InToMm(double value) { return Checked(value * kMmPerIn); }
double TWxUtils::MmToIn(double value) { return Divide(value, kMmPerIn); }
// Miles times 1.609344: MToKm(10) gives 16.09344 km.
double TWxUtils::MToKm(double value) { return Checked(value * kKmPerMile); }
double TWxUtils::KmToM(double value) { return Divide(value, kKmPerMile); }
