// Humidity and comfort indices of TWxUtils: vapour pressure, mixing ratio,
// virtual temperature, dew point, heat index and humidex.
#include "uWxUtils/uWxUtils.h"

#include <cmath>

using uwx::Checked;
using uwx::Divide;

namespace {

// Molar mass of water vapour over that of dry air, 18.01528 / 28.9644.
constexpr double kVaporToDryAirMassRatio = 0.62198008589855132507;
// One minus that ratio: how much lighter moist air is per unit of e / p.
constexpr double kOneMinusMassRatio = 0.37801991410144867493;

}  // namespace

double TWxUtils::SaturationVaporPressure(double tempC, TVapAlgorithm algorithm) {
  const double t = tempC;
  switch (algorithm) {
    case TVapAlgorithm::vaDavisVp:
      return Checked(6.112 * uwx::Exp(Divide(Checked(17.62 * t), 243.12 + t)));
    case TVapAlgorithm::vaBuck:
      return Checked(6.1121 * uwx::Exp(Divide(Checked((18.678 - t / 234.5) * t), 257.14 + t)));
    case TVapAlgorithm::vaBuck81:
      return Checked(6.1121 * uwx::Exp(Divide(Checked(17.502 * t), 240.97 + t)));
    case TVapAlgorithm::vaBolton:
      return Checked(6.112 * uwx::Exp(Divide(Checked(17.67 * t), t + 243.5)));
    case TVapAlgorithm::vaTetenNWS:
      return Checked(6.112 * Power(10, Divide(Checked(7.5 * t), 237.7 + t)));
    case TVapAlgorithm::vaTetenMurray:
      return Power(10, Checked(Divide(Checked(7.5 * t), 237.5 + t) + 0.7858));
    case TVapAlgorithm::vaTeten:
      return Checked(6.1078 * Power(10, Divide(Checked(7.5 * t), 237.3 + t)));
  }
  // A byte that names no formula: no vapour at all.
  return 0;
}

double TWxUtils::ActualVaporPressure(double tempC, std::uint8_t humidity, TVapAlgorithm algorithm) {
  return Checked(SaturationVaporPressure(tempC, algorithm) * humidity / 100);
}

double TWxUtils::MixingRatio(double pressureHPa, double tempC, std::uint8_t humidity) {
  const double e = ActualVaporPressure(tempC, humidity, TVapAlgorithm::vaBuck);
  return Checked(Divide(kVaporToDryAirMassRatio * e, Checked(pressureHPa - e)) * 1000);
}

double TWxUtils::VirtualTempK(double pressureHPa, double tempC, std::uint8_t humidity) {
  const double e = ActualVaporPressure(tempC, humidity, TVapAlgorithm::vaBuck);
  return Divide(CToK(tempC), 1 - Divide(e, pressureHPa) * kOneMinusMassRatio);
}

double TWxUtils::HumidityCorrection(double tempC, double elevationM, std::uint8_t humidity,
                                    TVapAlgorithm algorithm) {
  const double e = ActualVaporPressure(tempC, humidity, algorithm);
  const double h = elevationM;
  const double factor = Checked(2.8322e-9 * Checked(h * h) + Checked(2.225e-5 * h) + 0.10743);
  return Checked(factor * e);
}

double TWxUtils::DewPoint(double tempC, std::uint8_t humidity, TVapAlgorithm algorithm) {
  const double l = uwx::Ln(ActualVaporPressure(tempC, humidity, algorithm));
  if (algorithm == TVapAlgorithm::vaDavisVp) {
    // The exact inverse of vaDavisVp, ln 6.112 folded into 440.1 and 19.43.
    return Divide(243.12 * l - 440.1, 19.43 - l);
  }
  // One inverse, of 6.11 × 10^(7.5 T / (237.7 + T)), serves every other
  // formula; it is why they miss the air temperature at 100 % by a little.
  return Divide(237.7 * l - 430.22, 19.08 - l);
}

double TWxUtils::HeatIndex(double tempC, std::uint8_t humidity) {
  const double f = CToF(tempC);
  // The regression is fitted from 80 °F up; below, the air temperature
  // itself is the index.
  if (f < 80) return FToC(f);

  const double r = humidity;
  const double f2 = Checked(f * f);
  const double r2 = r * r;
  // Each term is checked on its own so that an overflow is reported as one
  // rather than turning into inf − inf.
  double h =
      Checked(-42.379 + Checked(2.04901523 * f) + 10.14333127 * r - Checked(0.22475541 * f * r) -
              Checked(0.00683783 * f2) - 0.05481717 * r2 + Checked(0.00122874 * f2 * r) +
              Checked(0.00085282 * f * r2) - Checked(1.99e-6 * f2 * r2));

  if (humidity < 13 && f >= 80 && f <= 112) {
    // Dry air: the regression overstates the index; |F − 95| <= 17 here, so
    // the root's argument lies in [0, 1].
    h -= uwx::Sqrt((17 - std::abs(f - 95)) / 17) * (13 - humidity) / 4;
  } else if (humidity > 85 && f >= 80 && f <= 87) {
    // Very humid air near the threshold: the regression understates it.
    h += ((87 - f) / 5) * ((humidity - 85) / 10.0);
  }
  return FToC(h);
}

double TWxUtils::Humidex(double tempC, std::uint8_t humidity) {
  const double e = ActualVaporPressure(tempC, humidity, TVapAlgorithm::vaTetenNWS);
  // 5/9 taken as one constant (0.5555555555555556), not × 5 then ÷ 9.
  constexpr double kFiveNinths = 5.0 / 9.0;
  return Checked(tempC + (e - 10) * kFiveNinths);
}
