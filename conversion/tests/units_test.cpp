/*
 * Checks the unit routines against known conversions, checks that a result beyond the float range
 * throws instead of becoming infinite, and checks the Magnus vapour-pressure form up to its pole.
 */
#include "conversion/units.h"

#include <gtest/gtest.h>

#include "uWxUtils/uWxErrors.h"

namespace {

TEST(UnitRoutines, ConvertInDoubleAndNarrowToFloat) {
  const std::tuple<const char*, float, float> cases[] = {
      {"10 mph in km/h", MPHtoKPH(10), 16.0934f},
      {"10 mph in m/s", MPHtoMS(10), 4.4704f},
      {"10 mph in kts", MPHtoKTS(10), 8.68976f},
      {"10 kts in km/h", KTStoKPH(10), 18.52f},
      {"10 kts in m/s", KTStoMS(10), 5.14444444f},
      {"10 kts in mph", KTStoMPH(10), 11.5077945f},
      {"30 inHg in mb", INtoMB(30), 1015.9166f},
      {"1000 mb in inHg", static_cast<float>(MBToIn(1000)), 29.53f},
      {"50 F in C", FtoC(50), 10.0f},
      {"41 F in C", FtoC(41), 5.0f},
      {"10 C in F", CtoF(10), 50.0f},
      {"1 in in mm", InToMm(1), 25.4f},
  };
  // EXPECT_FLOAT_EQ allows four units in the last place, so the double-computed, float-narrowed
  // results need not match the rounded reference values bit for bit; the case name labels any
  // failure.
  for (const auto& [name, actual, expected] : cases) EXPECT_FLOAT_EQ(actual, expected) << name;
}

TEST(UnitRoutines, FloatOverflowIsRaised) {
  // 3e38 × 1.60934 is about 4.8e38, beyond the float maximum of about 3.4e38, so narrowing the
  // double result throws.
  EXPECT_THROW(MPHtoKPH(3e38f), uwx::OverflowError);
  EXPECT_THROW(NarrowToFloat(1e39), uwx::OverflowError);
  EXPECT_EQ(NarrowToFloat(1e-50), 0.0f);  // underflow is silent
}

TEST(VapourPressure, MagnusFormWithWmoConstants) {
  EXPECT_NEAR(SaturationVapourPressure(20), 23.3260, 5e-5);
  EXPECT_NEAR(SaturationVapourPressure(0), 6.112, 1e-6);
  EXPECT_NEAR(ActualVapourPressure(20, 50), 11.6630, 5e-5);
  EXPECT_EQ(ActualVapourPressure(20, 0), 0);
  // Just below the pole at -243.12 °C the exponent grows beyond the double range.
  EXPECT_THROW(SaturationVapourPressure(-243.1201f), uwx::OverflowError);
}

}  // namespace
