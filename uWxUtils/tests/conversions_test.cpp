/*
 * Tests of TWxUtils' wind chill, power functions and unit conversions. Value cases are gathered
 * into tables of Case and checked by ExpectAll, each within its own tolerance; the limits of wind
 * chill and the special cases of Power use exact equality, and failures are checked by the
 * exception type thrown.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "uWxUtils/uWxUtils.h"

namespace {

// One table row: compute is a lambda run only inside ExpectAll, and name is streamed into the
// failure message to tell rows apart; a tolerance of 0 demands an exact match.
struct Case {
  const char* name;
  std::function<double()> compute;
  double expected;
  double tolerance;
};

void ExpectAll(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_NEAR(c.compute(), c.expected, c.tolerance) << c.name;
  }
}

TEST(WindChill, PublishedIndexValuesAndItsLimits) {
  using T = TWxUtils;
  ExpectAll({
      {"-10 C, 20 km/h", [] { return T::WindChill(-10, 20); }, -17.8606, 5e-5},
      {"0 C, 5 km/h", [] { return T::WindChill(0, 5); }, -1.5894, 5e-5},
      {"5 C, 10 km/h", [] { return T::WindChill(5, 10); }, 2.6584, 5e-5},
      {"-20 C, 100 km/h", [] { return T::WindChill(-20, 100); }, -39.6334, 5e-5},
      {"9.9 C, 5 km/h", [] { return T::WindChill(9.9, 5); }, 9.6417, 5e-5},
      // Environment Canada's table: -20 C at 30 km/h gives -33 (rounded).
      {"table -20 C, 30 km/h", [] { return std::round(T::WindChill(-20, 30)); }, -33, 0},
  });
  // The index starts strictly above 4.8 km/h and strictly below 10 C.
  EXPECT_EQ(TWxUtils::WindChill(5, 4.8), 5);
  // At 10 C or above the air temperature itself comes back, whatever the wind.
  EXPECT_EQ(TWxUtils::WindChill(10, 50), 10);
  // Zero and negative wind speeds fall below the threshold too and return the temperature
  // unchanged.
  EXPECT_EQ(TWxUtils::WindChill(0, 0), 0);
  EXPECT_EQ(TWxUtils::WindChill(0, -3), 0);
}

TEST(Power, SpecialCasesAndFailures) {
  EXPECT_EQ(TWxUtils::Power(0, 0), 1);
  // A zero exponent gives 1 even for a negative base, before the ln path that would fail.
  EXPECT_EQ(TWxUtils::Power(-8, 0), 1);
  EXPECT_EQ(TWxUtils::Power(0, 2), 0);
  EXPECT_NEAR(TWxUtils::Power(2, 10), 1024, 1024 * 4e-16);
  // No integer-exponent path: a negative base always goes through ln.
  EXPECT_THROW(TWxUtils::Power(-8, 2), uwx::InvalidOperationError);
  EXPECT_THROW(TWxUtils::Power(0, -1), uwx::DivisionByZeroError);
  EXPECT_THROW(TWxUtils::Power(10, 400), uwx::OverflowError);
  EXPECT_EQ(TWxUtils::Power(10, -400), 0);  // underflow is silent
}

TEST(Power10, UsesTheShortLn10Factor) {
  EXPECT_EQ(TWxUtils::Power10(0), 1.0);
  // The result exceeds 100 by about 1.2e-9, which the next check pins above 100.000000001.
  EXPECT_NEAR(TWxUtils::Power10(2), 100.0000000012, 2e-11);
  EXPECT_GT(TWxUtils::Power10(2), 100.000000001);
  EXPECT_NEAR(TWxUtils::Power10(-1), 0.0999999999994, 2e-14);
  EXPECT_THROW(TWxUtils::Power10(309), uwx::OverflowError);
}

TEST(UnitConversions, ReferenceValues) {
  using T = TWxUtils;
  ExpectAll({
      {"FToC(212)", [] { return T::FToC(212); }, 100, 1e-12},
      {"CToF(-40)", [] { return T::CToF(-40); }, -40, 1e-12},
      {"CToF(37)", [] { return T::CToF(37); }, 98.6, 1e-12},
      {"CToK(0)", [] { return T::CToK(0); }, 273.15, 1e-12},
      {"KToC(273.15)", [] { return T::KToC(273.15); }, 0, 1e-12},
      {"FToR(0)", [] { return T::FToR(0); }, 459.67, 1e-12},
      {"RToF(459.67)", [] { return T::RToF(459.67); }, 0, 1e-12},
      {"InToHPa(29.92)", [] { return T::InToHPa(29.92); }, 1013.2069, 5e-5},
      {"HPaToIn(1013.25)", [] { return T::HPaToIn(1013.25); }, 29.9212725, 5e-8},
      {"FtToM(1000)", [] { return T::FtToM(1000); }, 304.8, 1e-12},
      {"MToFt(1000)", [] { return T::MToFt(1000); }, 3280.8399, 5e-5},
      {"MToKm(1)", [] { return T::MToKm(1); }, 1.609344, 1e-15},
      {"KmToM(100)", [] { return T::KmToM(100); }, 62.1371, 5e-5},
      {"InToMm(1)", [] { return T::InToMm(1); }, 25.4, 1e-15},
      {"MmToIn(25.4)", [] { return T::MmToIn(25.4); }, 1, 1e-15},
  });
}

TEST(UnitConversions, PressureConversionsInvertEachOther) {
  for (double x : {0.0, 1.0, 29.92, 31.5, 1e-3, 123456.0}) {
    // The tolerance is relative to x, so x = 0 must round-trip exactly.
    EXPECT_NEAR(TWxUtils::HPaToIn(TWxUtils::InToHPa(x)), x, std::abs(x) * 1e-15) << x;
  }
}

TEST(UnitConversions, OverflowIsRaised) {
  EXPECT_THROW(TWxUtils::CToF(1e308), uwx::OverflowError);
  // 1e307 inches times about 33.86 hPa per inch exceeds the largest double.
  EXPECT_THROW(TWxUtils::InToHPa(1e307), uwx::OverflowError);
}

}  // namespace
