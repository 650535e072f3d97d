// TWxUtils: a stateless library of meteorological formulas and unit
// conversions. Every quantity is a double whose unit ends its parameter name
// (tempC, windSpeedKmph, pressureHPa, elevationM); relative humidity is a byte
// of whole percent. No operation checks its inputs: arithmetic that leaves the
// real numbers throws uwx::InvalidOperationError, uwx::DivisionByZeroError or
// uwx::OverflowError (uWxUtils/uWxErrors.h); underflow passes silently.
#pragma once

#include <cstdint>

#include "uWxUtils/uWxErrors.h"

// Saturation vapour pressure formula over water (see SaturationVaporPressure).
// One byte; a value outside the listed members selects no formula.
enum class TVapAlgorithm : std::uint8_t {
  vaDavisVp,      // Magnus form, WMO constants 6.112, 17.62, 243.12
  vaBuck,         // Buck 1996
  vaBuck81,       // Buck 1981
  vaBolton,       // Bolton 1980
  vaTetenNWS,     // Tetens form, 6.112 × 10^(7.5 T / (237.7 + T))
  vaTetenMurray,  // Tetens form as one power of ten, 10^(7.5 T / (237.5 + T) + 0.7858)
  vaTeten,        // Tetens 1930, 6.1078 × 10^(7.5 T / (237.3 + T))
};

// Sea-level pressure reduction formula (see PressureReductionRatio).
enum class TSLPAlgorithm : std::uint8_t {
  paDavisVP,  // Rankine column in feet, humidity term by the Magnus form
  paUnivie,   // hypsometric equation with the virtual temperature
  paManBar,   // Rankine column in geopotential metres, humidity term by Buck 1996
};

// Altimeter setting formula (see StationToAltimeter).
enum class TAltimeterAlgorithm : std::uint8_t {
  aaASOS,   // rounded exponents 0.1903 and 5.255, inHg and feet
  aaASOS2,  // full-precision exponent, hPa and geopotential metres
  aaMADIS,  // n = 0.190284, hPa less 0.3, geometric metres
  aaNOAA,   // n = 0.190284, hPa less 0.3, ratio form, geometric metres
  aaWOB,    // full-precision exponent, inHg and feet
  aaSMT,    // n = 0.190284, inHg less 0.01, ratio form, geopotential metres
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
  // M is miles here, not metres: miles -> kilometres and back.
  static double MToKm(double value);  // statute miles -> kilometres
  static double KmToM(double value);  // kilometres -> statute miles

  // --- Humidity and comfort indices (humidity.cpp) ---
  // Relative humidity is whole percent; values above 100 are not rejected.

  // Saturation vapour pressure over water, hPa, at tempC (°C), by the formula
  // `algorithm` selects (see TVapAlgorithm). No ice formula and no branch on
  // sign: each is applied as written at any temperature. The exponential forms
  // use e^x directly; the decimal forms (vaTetenNWS, vaTetenMurray, vaTeten)
  // go through Power(10, x) with the full ln 10. At 0 °C every formula but
  // vaTetenMurray gives its leading factor exactly. An algorithm outside the
  // enumeration gives 0. Throws DivisionByZeroError at the formula's pole
  // (tempC = -243.12 for vaDavisVp, -257.14 for vaBuck, ...) and
  // OverflowError where the exponent grows too large just beyond it.
  static double SaturationVaporPressure(double tempC, TVapAlgorithm algorithm);

  // Vapour pressure, hPa: SaturationVaporPressure(tempC, algorithm) ×
  // humidity ÷ 100. Fails only as SaturationVaporPressure does.
  static double ActualVaporPressure(double tempC, std::uint8_t humidity, TVapAlgorithm algorithm);

  // Mixing ratio, grams of water vapour per kilogram of dry air, at
  // pressureHPa (hPa), tempC (°C) and humidity (%): 622 × e ÷ (p − e), with e
  // by vaBuck and the molar-mass ratio of water vapour to dry air
  // (18.01528 ÷ 28.9644) to full precision. Negative when pressureHPa is below
  // e; throws DivisionByZeroError when it equals e.
  static double MixingRatio(double pressureHPa, double tempC, std::uint8_t humidity);

  // Virtual temperature, K, of moist air at pressureHPa (hPa), tempC (°C) and
  // humidity (%): T ÷ (1 − 0.378 × e ÷ p), with e by vaBuck. Dry air gives
  // CToK(tempC) exactly. Throws DivisionByZeroError for a pressureHPa of 0 in
  // moist air (InvalidOperationError in dry air, 0 ÷ 0).
  static double VirtualTempK(double pressureHPa, double tempC, std::uint8_t humidity);

  // Humidity term of the paDavisVP and paManBar sea-level reductions, K (they
  // scale it by 1.8 onto the Fahrenheit column temperature): the vapour
  // pressure e (hPa, by `algorithm`, at tempC °C and humidity %) times a
  // quadratic in the elevation elevationM (m), 2.8322e-9 h² + 2.225e-5 h +
  // 0.10743. An algorithm outside the enumeration gives 0.
  static double HumidityCorrection(double tempC, double elevationM, std::uint8_t humidity,
                                   TVapAlgorithm algorithm);

  // Dew point, °C, from tempC (°C) and humidity (%), with the vapour pressure
  // by `algorithm`, inverted by the Magnus form: for vaDavisVp its own
  // constants (243.12, 17.62, with ln 6.112 folded into 440.1 and 19.43); for
  // every other algorithm the one inverse of 6.11 × 10^(7.5 T / (237.7 + T)),
  // so at 100 % those give a dew point a few hundredths of a degree off the
  // temperature. Throws DivisionByZeroError for humidity 0 or an algorithm
  // outside the enumeration (the logarithm of a vapour pressure of 0).
  static double DewPoint(double tempC, std::uint8_t humidity, TVapAlgorithm algorithm);

  // Heat index, °C, from tempC (°C) and humidity (%): the US National Weather
  // Service regression (Rothfusz) in °F, with its low-humidity adjustment
  // (humidity below 13, 80 to 112 °F) and high-humidity adjustment (humidity
  // above 85, 80 to 87 °F). Below 80 °F it returns FToC(CToF(tempC)), i.e.
  // tempC. From 80 °F up the regression applies at any humidity, so just above
  // the threshold it may fall slightly below the air temperature. Throws only
  // OverflowError for enormous tempC.
  static double HeatIndex(double tempC, std::uint8_t humidity);

  // Humidex, °C, from tempC (°C) and humidity (%): the Environment Canada
  // index T + 5/9 × (e − 10), e in hPa by vaTetenNWS. Fails only where that
  // vapour pressure does, at its pole below absolute zero (DivisionByZeroError
  // at -237.7 °C, OverflowError just below it), and by OverflowError for
  // enormous tempC.
  static double Humidex(double tempC, std::uint8_t humidity);

  // --- Pressure reduction and altimeter setting (pressure.cpp) ---

  // Geopotential altitude, m, of geometricAltitudeM (m): r z ÷ (r + z) with the
  // effective Earth radius r = 6356766 m of the 1976 US Standard Atmosphere.
  // Throws DivisionByZeroError at -6356766 m.
  static double GeopotentialAltitude(double geometricAltitudeM);

  // Pressure, hPa, at a sensor sensorElevationM (m) from pressureHPa (hPa) at
  // a station stationElevationM (m), through an isothermal layer at
  // currentTempC (°C): p ÷ 10^(0.00813 Δft ÷ T°R), with Power10's short ln 10.
  // A sensor below the station gives a higher pressure. SensorToStationPressure
  // is its inverse. Overflows only for absurd heights or temperatures; a
  // temperature at absolute zero divides by zero.
  static double StationToSensorPressure(double pressureHPa, double sensorElevationM,
                                        double stationElevationM, double currentTempC);

  // Pressure, hPa, at the station from pressureHPa (hPa) measured at the
  // sensor: 10^(0.00813 Δft ÷ T°R) × p, the inverse of StationToSensorPressure
  // with the same arguments.
  static double SensorToStationPressure(double pressureHPa, double sensorElevationM,
                                        double stationElevationM, double currentTempC);

  // Altimeter setting, hPa, from the station pressure pressureHPa (hPa) at
  // elevationM (m), by the altimeter equation of the US Standard Atmosphere,
  // (p^n + k h)^(1/n), in the variant `algorithm` selects (see
  // TAltimeterAlgorithm); every power by Power. aaMADIS and aaNOAA take 0.3 hPa
  // and aaSMT 0.01 inHg off the pressure and keep that offset, and aaASOS's
  // rounded exponents do not cancel, so at elevation 0 only aaASOS2 and aaWOB
  // give the pressure back. An algorithm outside the enumeration returns
  // pressureHPa. Throws InvalidOperationError when a power's base is negative:
  // a pressure below the offset, or an elevation far enough below sea level.
  static double StationToAltimeter(double pressureHPa, double elevationM,
                                   TAltimeterAlgorithm algorithm);

  // Sea-level pressure ÷ station pressure for a station at elevationM (m),
  // with currentTempC (°C) for the humidity term and meanTempC (°C) for the air
  // column, both used as passed, and humidity (%):
  //  paDavisVP: 10^(z ÷ ((0.00275 z ÷ 2 + T + C) × 122.8943111)), z in feet,
  //             T = meanTempC in °F + 460, C = 1.8 × HumidityCorrection
  //             (vaDavisVp; 0 in dry air). pressureHPa takes no part.
  //  paUnivie:  the hypsometric equation e^(g M/R × H ÷ (Tv + 0.0065 H ÷ 2)),
  //             H geopotential, Tv = VirtualTempK(pressureHPa, meanTempC,
  //             humidity), g M/R of the 1976 US Standard Atmosphere.
  //             currentTempC takes no part.
  //  paManBar:  e^(0.061454 H ÷ (T + 0.0117 H ÷ 2 + C)), H in geopotential
  //             metres, T = meanTempC in °F + 459.7, C as paDavisVP by vaBuck.
  //             pressureHPa takes no part.
  // Exactly 1 at elevation 0 and for an algorithm outside the enumeration.
  // Overflows only for absurd elevations or temperatures; the paDavisVP and
  // paManBar denominators vanish near -460 °F (DivisionByZeroError).
  static double PressureReductionRatio(double pressureHPa, double elevationM, double currentTempC,
                                       double meanTempC, std::uint8_t humidity,
                                       TSLPAlgorithm algorithm);

  // Sea-level pressure, hPa: pressureHPa (the station pressure, hPa) ×
  // PressureReductionRatio of the same arguments; pressureHPa unchanged for an
  // algorithm outside the enumeration. Fails as PressureReductionRatio does.
  static double StationToSeaLevelPressure(double pressureHPa, double elevationM,
                                          double currentTempC, double meanTempC,
                                          std::uint8_t humidity, TSLPAlgorithm algorithm);

  // Station pressure, hPa: pressureHPa (the sea-level pressure, hPa) ÷
  // PressureReductionRatio of the same arguments. paUnivie takes its virtual
  // temperature at the sea-level pressure, so in moist air it inverts
  // StationToSeaLevelPressure only to a few hundredths of a hPa; the other
  // two invert it exactly.
  static double SeaLevelToStationPressure(double pressureHPa, double elevationM,
                                          double currentTempC, double meanTempC,
                                          std::uint8_t humidity, TSLPAlgorithm algorithm);
};
