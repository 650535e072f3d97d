#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

#include "outcome_count.h"
#include "uWxUtils/uWxUtils.h"

namespace {

using T = TWxUtils;
using enum TVapAlgorithm;

// Half a unit of the fourth decimal.
constexpr double kFourDecimals = 5e-5;

TVapAlgorithm Vap(int value) { return static_cast<TVapAlgorithm>(value); }

struct Case {
  const char* name;
  std::function<double()> compute;
  double expected;
};

void ExpectAll(const std::vector<Case>& cases, double tolerance) {
  for (const Case& c : cases) EXPECT_NEAR(c.compute(), c.expected, tolerance) << c.name;
}

TEST(SaturationVaporPressure, EachFormulaAt20C) {
  const double expected[] = {23.3260, 23.3834, 23.3728, 23.3695, 23.3483, 23.3520, 23.3809};
  for (int a = 0; a < 7; ++a) {
    EXPECT_NEAR(T::SaturationVaporPressure(20, Vap(a)), expected[a], kFourDecimals) << a;
  }
}

TEST(SaturationVaporPressure, FreezingPointGivesTheLeadingFactorExactly) {
  const double expected[] = {6.112, 6.1121, 6.1121, 6.112, 6.112, 0, 6.1078};
  for (int a : {0, 1, 2, 3, 4, 6}) EXPECT_EQ(T::SaturationVaporPressure(0, Vap(a)), expected[a]);
  // The one formula without a leading factor: 10^0.7858.
  EXPECT_NEAR(T::SaturationVaporPressure(0, vaTetenMurray), 6.1066, kFourDecimals);
}

TEST(SaturationVaporPressure, NoIceFormulaTakesOverBelowFreezing) {
  EXPECT_NEAR(T::SaturationVaporPressure(-10, vaDavisVp), 2.8703, kFourDecimals);
  EXPECT_NEAR(T::SaturationVaporPressure(-10, vaTeten), 2.8571, kFourDecimals);
}

TEST(SaturationVaporPressure, EveryFormulaAgreesWithTheStandardTables) {
  // Saturation vapour pressure over water from the standard meteorological
  // tables, hPa; each approximation is within half a percent of them.
  const struct { double tempC, tableHPa; } table[] = {{0, 6.11}, {20, 23.39}, {30, 42.47}};
  for (int a = 0; a < 7; ++a) {
    for (const auto& row : table) {
      EXPECT_NEAR(T::SaturationVaporPressure(row.tempC, Vap(a)), row.tableHPa, row.tableHPa * 0.005)
          << "algorithm " << a << " at " << row.tempC << " C";
    }
  }
}

TEST(SaturationVaporPressure, PoleDividesByZeroAndOverflowsJustBeyond) {
  const double poleC[] = {-243.12, -257.14, -240.97, -243.5, -237.7, -237.5, -237.3};
  for (int a = 0; a < 7; ++a) {
    EXPECT_THROW(T::SaturationVaporPressure(poleC[a], Vap(a)), uwx::DivisionByZeroError) << a;
    EXPECT_THROW(T::SaturationVaporPressure(poleC[a] - 0.1, Vap(a)), uwx::OverflowError) << a;
  }
}

TEST(VapourPressure, AlgorithmOutsideTheEnumerationMeansNoVapour) {
  for (int a : {7, 255}) {
    EXPECT_EQ(T::SaturationVaporPressure(20, Vap(a)), 0) << a;
    EXPECT_EQ(T::ActualVaporPressure(20, 50, Vap(a)), 0) << a;
    EXPECT_EQ(T::HumidityCorrection(20, 100, 50, Vap(a)), 0) << a;
    EXPECT_THROW(T::DewPoint(20, 50, Vap(a)), uwx::DivisionByZeroError) << a;
  }
}

TEST(ActualVaporPressure, ScalesTheSaturationPressureByHumidity) {
  EXPECT_NEAR(T::ActualVaporPressure(20, 50, vaBuck), 11.6917, kFourDecimals);
  EXPECT_EQ(T::ActualVaporPressure(20, 0, vaBuck), 0);
}

TEST(MixingRatio, ReferenceValuesAndSaturatedAir) {
  EXPECT_NEAR(T::MixingRatio(1013.25, 20, 50), 7.2607, kFourDecimals);
  // Psychrometric tables: 14.76 g/kg in saturated air at 20 C and 1013.25 hPa
  // (with the small enhancement factor this formula leaves out).
  EXPECT_NEAR(T::MixingRatio(1013.25, 20, 100), 14.76, 0.1);
}

TEST(MixingRatio, PressureAtOrBelowTheVapourPressure) {
  const double e = T::ActualVaporPressure(20, 50, vaBuck);
  EXPECT_THROW(T::MixingRatio(e, 20, 50), uwx::DivisionByZeroError);
  EXPECT_LT(T::MixingRatio(e / 2, 20, 50), 0);
}

TEST(VirtualTempK, MoistAirIsWarmerThanDryAir) {
  EXPECT_NEAR(T::VirtualTempK(1013.25, 20, 50), 294.4343, kFourDecimals);
  EXPECT_EQ(T::VirtualTempK(1013.25, 20, 0), T::CToK(20));
  EXPECT_THROW(T::VirtualTempK(0, 20, 50), uwx::DivisionByZeroError);
  EXPECT_THROW(T::VirtualTempK(0, 20, 0), uwx::InvalidOperationError);
}

TEST(HumidityCorrection, GrowsWithElevation) {
  ExpectAll(
      {
          {"0 m, vaDavisVp", [] { return T::HumidityCorrection(20, 0, 50, vaDavisVp); }, 1.2530},
          {"100 m, vaDavisVp", [] { return T::HumidityCorrection(20, 100, 50, vaDavisVp); },
           1.2792},
          {"1000 m, vaBuck", [] { return T::HumidityCorrection(20, 1000, 50, vaBuck); }, 1.5493},
      },
      kFourDecimals);
}

TEST(DewPoint, ReferenceValues) {
  ExpectAll(
      {
          {"20 C 50 %, vaDavisVp", [] { return T::DewPoint(20, 50, vaDavisVp); }, 9.2558},
          {"20 C 50 %, vaBuck", [] { return T::DewPoint(20, 50, vaBuck); }, 9.2807},
          {"-10 C 80 %, vaDavisVp", [] { return T::DewPoint(-10, 80, vaDavisVp); }, -12.7966},
          // Saturated air misses the air temperature a little: the inverses
          // carry rounded constants, and one inverse serves six formulas.
          {"20 C 100 %, vaDavisVp", [] { return T::DewPoint(20, 100, vaDavisVp); }, 20.0009},
          {"20 C 100 %, vaBuck", [] { return T::DewPoint(20, 100, vaBuck); }, 20.0287},
      },
      kFourDecimals);
  // Psychrometric tables: 9.3 C at 20 C and 50 %.
  EXPECT_NEAR(T::DewPoint(20, 50, vaBolton), 9.3, 0.05);
}

TEST(DewPoint, DryAirDividesByZero) {
  for (int a = 0; a < 7; ++a) {
    EXPECT_THROW(T::DewPoint(20, 0, Vap(a)), uwx::DivisionByZeroError) << a;
  }
}

TEST(HeatIndex, ReferenceValuesAroundThresholdAndAdjustments) {
  const struct {
    double tempC;
    std::uint8_t humidity;
    double expected;
  } cases[] = {
      {25, 50, 25},                             // 77 F: below the regression's threshold
      {26.6, 40, 26.6},   {26.7, 40, 26.6503},  // just above 80 F: below the air temperature
      {30, 70, 35.0380},  {40, 50, 54.7680},
      {35, 10, 31.9164},   // 0.75 F taken off for dry air at 95 F
      {30, 12, 28.0367},   // dry-air adjustment
      {30, 13, 28.1304},   // none
      {44.5, 5, 39.8492},  // 112.1 F: beyond the dry-air adjustment
      {28, 90, 34.0032},   // 0.46 F added for humid air at 82.4 F
      {30, 86, 39.4586},   // humid-air adjustment
      {30, 85, 39.1402},   // none
      {32, 90, 48.9524},   // 89.6 F: beyond the humid-air adjustment
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(T::HeatIndex(c.tempC, c.humidity), c.expected, kFourDecimals)
        << c.tempC << " C, " << int{c.humidity} << " %";
  }
}

TEST(HeatIndex, MatchesTheNationalWeatherServiceTable) {
  // The published heat index chart, whole degrees Fahrenheit.
  const struct {
    double tempF;
    std::uint8_t humidity;
    double chartF;
  } chart[] = {{90, 70, 106}, {100, 40, 109}, {86, 90, 105}, {96, 55, 112}};
  for (const auto& row : chart) {
    const double indexF = T::CToF(T::HeatIndex(T::FToC(row.tempF), row.humidity));
    EXPECT_EQ(std::round(indexF), row.chartF) << row.tempF << " F, " << int{row.humidity} << " %";
  }
}

TEST(Humidex, ReferenceValues) {
  ExpectAll(
      {
          {"30 C 70 %", [] { return T::Humidex(30, 70); }, 40.9072},
          {"20 C 50 %", [] { return T::Humidex(20, 50); }, 20.9301},
          {"0 C 100 %", [] { return T::Humidex(0, 100); }, -2.16},
          {"25 C 0 %", [] { return T::Humidex(25, 0); }, 19.4444},
      },
      kFourDecimals);
  // The vapour pressure's pole lies below absolute zero, but it is there.
  EXPECT_THROW(T::Humidex(-237.7, 50), uwx::DivisionByZeroError);
}

TEST(HumidityFormulas, ExtremeInputsRaiseRatherThanReturnNaNOrInfinity) {
  const double temps[] = {-1e308, -1e200, -273.15, -257.14, -243.12, 0, 1e5, 1e200, 1e308};
  const double others[] = {-1e308, -1e10, 0, 1013.25, 1e10, 1e308};
  OutcomeCount expectFinite;
  for (double t : temps) {
    for (std::uint8_t rh : {0, 1, 50, 100, 255}) {
      expectFinite([&] { return T::HeatIndex(t, rh); });
      expectFinite([&] { return T::Humidex(t, rh); });
      for (double x : others) {
        expectFinite([&] { return T::MixingRatio(x, t, rh); });
        expectFinite([&] { return T::VirtualTempK(x, t, rh); });
      }
      for (int a = 0; a < 8; ++a) {
        expectFinite([&] { return T::SaturationVaporPressure(t, Vap(a)); });
        expectFinite([&] { return T::DewPoint(t, rh, Vap(a)); });
        for (double x : others)
          expectFinite([&] { return T::HumidityCorrection(t, x, rh, Vap(a)); });
      }
    }
  }
  // Both outcomes occur over this grid: the test exercises the failure paths
  // as well as the results.
  EXPECT_GT(expectFinite.results, 0);
  EXPECT_GT(expectFinite.failures, 0);
}

}  // namespace
