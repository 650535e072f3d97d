// Pressure formulas of TWxUtils: geopotential altitude, sensor-height
// correction, altimeter setting and sea-level reduction.
#include "uWxUtils/uWxUtils.h"

using uwx::Checked;
using uwx::Divide;

namespace {

// Effective Earth radius of the 1976 US Standard Atmosphere, m.
constexpr double kEarthRadiusM = 6356766;
// Standard-atmosphere exponent R L / (g M) = 8.31432 × 0.0065 /
// (9.80665 × 0.0289644), to full precision.
constexpr double kStdAtmExponent = 0.19026323650848356;
// The same exponent rounded to six digits, as some altimeter variants use it.
constexpr double kRoundedExponent = 0.190284;
// g M / R of the 1976 US Standard Atmosphere, 9.80665 × 0.0289644 / 8.31432,
// in kelvin per metre.
constexpr double kGMOverR = 0.03416319473631036573;

// The humidity term of the Rankine-column reductions, in °F.
double HumidityTermF(double tempC, double elevationM, std::uint8_t humidity,
                     TVapAlgorithm algorithm) {
  if (humidity == 0) return 0;
  return Checked(1.8 * TWxUtils::HumidityCorrection(tempC, elevationM, humidity, algorithm));
}

// 10^(0.00813 Δft / T°R): how much higher the pressure is at the station than
// at a sensor Δ above it, for an isothermal layer at currentTempC.
double SensorHeightFactor(double sensorElevationM, double stationElevationM, double currentTempC) {
  const double deltaFt = TWxUtils::MToFt(Checked(sensorElevationM - stationElevationM));
  const double x = Divide(Checked(0.00813 * deltaFt), TWxUtils::FToR(TWxUtils::CToF(currentTempC)));
  return TWxUtils::Power10(x);
}

}  // namespace

double TWxUtils::GeopotentialAltitude(double geometricAltitudeM) {
  const double z = geometricAltitudeM;
  return Divide(Checked(kEarthRadiusM * z), kEarthRadiusM + z);
}

double TWxUtils::StationToSensorPressure(double pressureHPa, double sensorElevationM,
                                         double stationElevationM, double currentTempC) {
  const double p = HPaToIn(pressureHPa);
  return InToHPa(Divide(p, SensorHeightFactor(sensorElevationM, stationElevationM, currentTempC)));
}

double TWxUtils::SensorToStationPressure(double pressureHPa, double sensorElevationM,
                                         double stationElevationM, double currentTempC) {
  const double p = HPaToIn(pressureHPa);
  return InToHPa(
      Checked(SensorHeightFactor(sensorElevationM, stationElevationM, currentTempC) * p));
}

double TWxUtils::StationToAltimeter(double pressureHPa, double elevationM,
                                    TAltimeterAlgorithm algorithm) {
  const double p = pressureHPa;
  const double h = elevationM;
  switch (algorithm) {
    case TAltimeterAlgorithm::aaASOS: {
      // The rounded exponents are not reciprocals (0.1903 × 5.255 is not 1),
      // so even at sea level the result is not the station pressure.
      const double base = Checked(Power(HPaToIn(p), 0.1903) + Checked(1.313e-5 * MToFt(h)));
      return InToHPa(Power(base, 5.255));
    }
    case TAltimeterAlgorithm::aaASOS2: {
      const double n = kStdAtmExponent;
      const double base = Checked(Power(p, n) + Checked(0.0000841728638 * GeopotentialAltitude(h)));
      return Power(base, 1 / n);
    }
    case TAltimeterAlgorithm::aaMADIS: {
      const double n = kRoundedExponent;
      const double base = Checked(Power(Checked(p - 0.3), n) + Checked(0.000084184960528 * h));
      return Power(base, 1 / n);
    }
    case TAltimeterAlgorithm::aaNOAA: {
      const double n = kRoundedExponent;
      const double q = Checked(p - 0.3);
      const double base = Checked(1 + Divide(Checked(0.0000842288069 * h), Power(q, n)));
      return Checked(q * Power(base, 1 / n));
    }
    case TAltimeterAlgorithm::aaWOB: {
      const double n = kStdAtmExponent;
      const double base = Checked(Power(HPaToIn(p), n) + Checked(0.00001312603 * MToFt(h)));
      return InToHPa(Power(base, 1 / n));
    }
    case TAltimeterAlgorithm::aaSMT: {
      const double n = kRoundedExponent;
      const double q = HPaToIn(p) - 0.01;
      const double base =
          Checked(1 + Divide(Checked(0.0000430899 * GeopotentialAltitude(h)), Power(q, n)));
      return InToHPa(Checked(q * Power(base, 1 / n)));
    }
  }
  return p;
}

double TWxUtils::PressureReductionRatio(double pressureHPa, double elevationM, double currentTempC,
                                        double meanTempC, std::uint8_t humidity,
                                        TSLPAlgorithm algorithm) {
  switch (algorithm) {
    case TSLPAlgorithm::paDavisVP: {
      const double c = HumidityTermF(currentTempC, elevationM, humidity, TVapAlgorithm::vaDavisVp);
      // 460, not 459.67: the offset belongs to this reduction's constants.
      const double t = Checked(CToF(meanTempC) + 460);
      const double z = MToFt(elevationM);
      const double d = Checked(Checked(0.00275 * z / 2 + t + c) * 122.8943111);
      return Power(10, Divide(z, d));
    }
    case TSLPAlgorithm::paUnivie: {
      const double h = GeopotentialAltitude(elevationM);
      const double tv = VirtualTempK(pressureHPa, meanTempC, humidity);
      // The column's mean temperature: the station's plus half the standard
      // lapse over the column.
      return uwx::Exp(Divide(Checked(kGMOverR * h), Checked(tv + 0.0065 * h / 2)));
    }
    case TSLPAlgorithm::paManBar: {
      const double c = HumidityTermF(currentTempC, elevationM, humidity, TVapAlgorithm::vaBuck);
      const double h = GeopotentialAltitude(elevationM);
      // 459.7, not 459.67. The height stays in metres while the temperature is
      // Rankine; 0.0117 is the standard lapse 0.0065 K/m times 1.8.
      const double t = Checked(CToF(meanTempC) + 459.7);
      return uwx::Exp(Divide(Checked(0.061454 * h), Checked(t + 0.0117 * h / 2 + c)));
    }
  }
  return 1;
}

double TWxUtils::StationToSeaLevelPressure(double pressureHPa, double elevationM,
                                           double currentTempC, double meanTempC,
                                           std::uint8_t humidity, TSLPAlgorithm algorithm) {
  return Checked(pressureHPa * PressureReductionRatio(pressureHPa, elevationM, currentTempC,
                                                      meanTempC, humidity, algorithm));
}

double TWxUtils::SeaLevelToStationPressure(double pressureHPa, double elevationM,
                                           double currentTempC, double meanTempC,
                                           std::uint8_t humidity, TSLPAlgorithm algorithm) {
  return Divide(pressureHPa, PressureReductionRatio(pressureHPa, elevationM, currentTempC,
                                                    meanTempC, humidity, algorithm));
}
