// The converter's own unit routines: each computes in double and narrows its
// result to its result type. A result beyond the float range throws
// uwx::OverflowError rather than becoming infinite.
#pragma once

#include <cmath>
#include <cstdint>

// NarrowToFloat for NaN, infinity and values beyond the float range, each
// with its failure; kept out of line.
float NarrowUnusual(double value);

// Narrows to the nearest float; throws uwx::OverflowError when the value is
// beyond the float range, uwx::InvalidOperationError when it is NaN.
inline float NarrowToFloat(double value) {
  // A finite float can only come from a finite double: no check needed.
  const float narrowed = static_cast<float>(value);
  if (std::isfinite(narrowed)) return narrowed;
  return NarrowUnusual(value);
}

float MPHtoKPH(float speed);  // × 1.60934
float MPHtoMS(float speed);   // × 0.44704
float MPHtoKTS(float speed);  // × 0.868976
float KTStoKPH(float speed);  // × 1.852
float KTStoMS(float speed);   // × 0.514444444
float KTStoMPH(float speed);  // × 1.15077945
float INtoMB(float press);    // × 33.8638866667
double MBToIn(double value);  // × 0.02953
float FtoC(float temp);       // (temp − 32) × 5 ÷ 9
float CtoF(float temp);       // temp × 9 ÷ 5 + 32
float InToMm(float value);    // × 25.4

// Saturation vapour pressure over water, hPa, for TempC in °C: the Magnus
// form 6.112 × e^(17.62 T ÷ (243.12 + T)) (WMO constants) of
// TWxUtils::SaturationVaporPressure. Throws uwx::DivisionByZeroError at
// −243.12 °C.
float SaturationVapourPressure(float TempC);

// Actual vapour pressure, hPa: SaturationVapourPressure × humidity ÷ 100.
float ActualVapourPressure(float TempC, std::int32_t humidity);

// Rounds to the nearest whole number, a half going to the even neighbour
// (2.5 gives 2, 3.5 gives 4). Throws uwx::InvalidOperationError when the
// result lies outside the 64-bit range.
std::int64_t RoundHalfEven(double value);
