/*
 * Each routine widens its float input to double, scales it or calls TWxUtils, and narrows the
 * result with NarrowToFloat, which sends unusual results to NarrowUnusual so that they throw
 * instead of yielding an infinite float.
 */
#include "conversion/units.h"

#include <cmath>
#include <limits>

#include "uWxUtils/uWxErrors.h"
#include "uWxUtils/uWxUtils.h"

float NarrowUnusual(double value) {
  const double checked = uwx::Checked(value);
  const float narrowed = static_cast<float>(checked);
  // A finite double too large for a float becomes infinite in the cast, and that is reported as
  // overflow.
  if (std::isinf(narrowed)) throw uwx::OverflowError();
  return narrowed;
}

float MPHtoKPH(float speed) { return NarrowToFloat(double{speed} * 1.60934); }
float MPHtoMS(float speed) { return NarrowToFloat(double{speed} * 0.44704); }
float MPHtoKTS(float speed) { return NarrowToFloat(double{speed} * 0.868976); }
float KTStoKPH(float speed) { return NarrowToFloat(double{speed} * 1.852); }
float KTStoMS(float speed) { return NarrowToFloat(double{speed} * 0.514444444); }
float KTStoMPH(float speed) { return NarrowToFloat(double{speed} * 1.15077945); }
// Not TWxUtils::InToHPa: that divides by 0.02953 (× 33.8638672...), which
// would change the last written digit of some pressures.
float INtoMB(float press) { return NarrowToFloat(double{press} * 33.8638866667); }
double MBToIn(double value) { return TWxUtils::HPaToIn(value); }
float FtoC(float temp) { return NarrowToFloat(TWxUtils::FToC(temp)); }
float CtoF(float temp) { return NarrowToFloat(TWxUtils::CToF(temp)); }
float InToMm(float value) { return NarrowToFloat(TWxUtils::InToMm(value)); }

float SaturationVapourPressure(float TempC) {
  return NarrowToFloat(TWxUtils::SaturationVaporPressure(TempC, TVapAlgorithm::vaDavisVp));
}

float ActualVapourPressure(float TempC, std::int32_t humidity) {
  // At 20 °C and 50 %: 23.326 × 50 ÷ 100 = 11.663 hPa; the saturation value is narrowed to float
  // before it is scaled.
  return NarrowToFloat(double{SaturationVapourPressure(TempC)} * humidity / 100);
}

std::int64_t RoundHalfEven(double value) {
  // 2^63 is exact in a double; the range is [-2^63, 2^63).
  constexpr double kLimit = 9223372036854775808.0;
  const double rounded = std::nearbyint(value);  // the default mode: to nearest, ties to even
  // The negated comparison also rejects NaN, which fails both tests; 2^63 itself is rejected
  // because it does not fit in int64.
  if (!(rounded >= -kLimit && rounded < kLimit)) throw uwx::InvalidOperationError();
  return static_cast<std::int64_t>(rounded);
}
