#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "outcome_count.h"
#include "uWxUtils/uWxUtils.h"

namespace {

using T = TWxUtils;
using enum TAltimeterAlgorithm;
using enum TSLPAlgorithm;

// Half a unit of the fourth decimal.
constexpr double kFourDecimals = 5e-5;

TAltimeterAlgorithm Altimeter(int value) { return static_cast<TAltimeterAlgorithm>(value); }
TSLPAlgorithm Slp(int value) { return static_cast<TSLPAlgorithm>(value); }

TEST(GeopotentialAltitude, ReferenceValues) {
  const struct {
    double geometricM, expected;
  } cases[] = {{0, 0}, {1000, 999.8427}, {10000, 9984.2934}, {-100, -100.0016}};
  for (const auto& c : cases) {
    EXPECT_NEAR(T::GeopotentialAltitude(c.geometricM), c.expected, kFourDecimals) << c.geometricM;
  }
  EXPECT_THROW(T::GeopotentialAltitude(-6356766), uwx::DivisionByZeroError);
}

TEST(GeopotentialAltitude, MatchesTheStandardAtmosphereLayerBases) {
  // 1976 US Standard Atmosphere: geometric heights, m, of the layer bases at
  // geopotential 11, 20 and 32 km, as tabulated to the metre.
  const struct {
    double geometricM, geopotentialM;
  } bases[] = {{11019, 11000}, {20063, 20000}, {32162, 32000}};
  for (const auto& b : bases) {
    EXPECT_NEAR(T::GeopotentialAltitude(b.geometricM), b.geopotentialM, 1) << b.geometricM;
  }
}

TEST(SensorPressure, ReferenceValues) {
  EXPECT_NEAR(T::StationToSensorPressure(1000, 10, 0, 15), 998.8166, kFourDecimals);
  EXPECT_NEAR(T::StationToSensorPressure(1000, 0, 10, 15), 1001.1848, kFourDecimals);
  // 998.8166 is itself rounded, so its way back is good to the fourth decimal.
  EXPECT_NEAR(T::SensorToStationPressure(998.8166, 10, 0, 15), 1000, 1e-4);
  EXPECT_NEAR(T::StationToSensorPressure(1000, 25, 25, 15), 1000, 1e-12);
  EXPECT_NEAR(T::SensorToStationPressure(1000, 25, 25, 15), 1000, 1e-12);
}

TEST(SensorPressure, StationToSensorAndBackRoundTrips) {
  const struct {
    double pressureHPa, sensorM, stationM, tempC;
  } cases[] = {
      {1000, 10, 0, 15}, {850, 0, 30, -25}, {1030, 1503, 1500, 35}, {700, 3000, 2990, -40}};
  for (const auto& c : cases) {
    const double sensor = T::StationToSensorPressure(c.pressureHPa, c.sensorM, c.stationM, c.tempC);
    EXPECT_NE(sensor, c.pressureHPa);
    EXPECT_NEAR(T::SensorToStationPressure(sensor, c.sensorM, c.stationM, c.tempC), c.pressureHPa,
                1e-10)
        << c.pressureHPa << " hPa, sensor " << c.sensorM << " m, station " << c.stationM << " m";
  }
}

TEST(StationToAltimeter, EachFormula) {
  const struct {
    double pressureHPa, elevationM;
    double expected[6];
  } cases[] = {
      {1000, 100, {1012.0340, 1011.9429, 1011.6389, 1011.6452, 1011.9431, 1011.6059}},
      {900, 1000, {1014.7217, 1014.6133, 1014.2886, 1014.3512, 1014.6319, 1014.2895}},
      // At sea level only the full-precision exponent gives the pressure back:
      // aaASOS's rounded exponents do not cancel, and aaMADIS, aaNOAA and aaSMT
      // keep the offset they subtract.
      {1013.25, 0, {1013.3413, 1013.25, 1012.95, 1012.95, 1013.25, 1012.9114}},
  };
  for (const auto& c : cases) {
    for (int a = 0; a < 6; ++a) {
      EXPECT_NEAR(T::StationToAltimeter(c.pressureHPa, c.elevationM, Altimeter(a)), c.expected[a],
                  kFourDecimals)
          << c.pressureHPa << " hPa at " << c.elevationM << " m, algorithm " << a;
    }
  }
}

TEST(StationToAltimeter, AlgorithmOutsideTheEnumerationReturnsThePressure) {
  for (int a : {6, 255}) EXPECT_EQ(T::StationToAltimeter(1000, 100, Altimeter(a)), 1000) << a;
}

TEST(StationToAltimeter, StandardAtmosphereGivesStandardSeaLevelPressure) {
  // 1976 US Standard Atmosphere: 898.76 hPa at 1000 m, 1013.25 hPa at sea
  // level. The altimeter setting is that sea-level pressure, within the
  // offsets some formulas keep (0.3 hPa, 0.01 inHg).
  for (int a = 0; a < 6; ++a) {
    EXPECT_NEAR(T::StationToAltimeter(898.76, 1000, Altimeter(a)), 1013.25, 0.4) << a;
  }
}

TEST(StationToAltimeter, NegativeBaseOfAPowerIsInvalid) {
  // Below the offset the formula subtracts.
  EXPECT_THROW(T::StationToAltimeter(0.2, 100, aaMADIS), uwx::InvalidOperationError);
  EXPECT_THROW(T::StationToAltimeter(0.2, 100, aaNOAA), uwx::InvalidOperationError);
  EXPECT_THROW(T::StationToAltimeter(0.3, 100, aaSMT), uwx::InvalidOperationError);
  // Exactly at aaNOAA's offset its inner power is 0 and divides.
  EXPECT_THROW(T::StationToAltimeter(0.3, 100, aaNOAA), uwx::DivisionByZeroError);
  // Far enough below sea level every formula's outer base turns negative.
  for (int a = 0; a < 6; ++a) {
    EXPECT_THROW(T::StationToAltimeter(1000, -100000, Altimeter(a)), uwx::InvalidOperationError)
        << a;
  }
}

TEST(PressureReductionRatio, EachFormulaInMoistAndDryAir) {
  const double moist[] = {1.0118655, 1.0118743, 1.0118658};
  const double dry[] = {1.0119041, 1.0119129, 1.0119045};
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(T::PressureReductionRatio(1000, 100, 15, 15, 50, Slp(a)), moist[a], 5e-8) << a;
    EXPECT_NEAR(T::PressureReductionRatio(1000, 100, 15, 15, 0, Slp(a)), dry[a], 5e-8) << a;
  }
}

TEST(PressureReductionRatio, ExactlyOneAtSeaLevelAndForUnknownAlgorithms) {
  for (int a = 0; a < 3; ++a) {
    EXPECT_EQ(T::PressureReductionRatio(1000, 0, 15, 15, 50, Slp(a)), 1) << a;
    EXPECT_EQ(T::StationToSeaLevelPressure(1003.7, 0, 15, 15, 50, Slp(a)), 1003.7) << a;
  }
  for (int a : {3, 255}) {
    EXPECT_EQ(T::PressureReductionRatio(1000, 100, 15, 15, 50, Slp(a)), 1) << a;
    EXPECT_EQ(T::StationToSeaLevelPressure(1000, 100, 15, 15, 50, Slp(a)), 1000) << a;
    EXPECT_EQ(T::SeaLevelToStationPressure(1012, 100, 15, 15, 50, Slp(a)), 1012) << a;
  }
}

TEST(SeaLevelPressure, ReferenceValues) {
  const double expected[] = {1015.8750, 1015.8414, 1015.5704};
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(T::StationToSeaLevelPressure(900, 1000, 10, 5, 70, Slp(a)), expected[a],
                kFourDecimals)
        << a;
  }
  EXPECT_NEAR(T::SeaLevelToStationPressure(1012, 100, 15, 15, 50, paUnivie), 1000.1237,
              kFourDecimals);
}

TEST(SeaLevelPressure, StandardAtmosphereReducesToStandardSeaLevelPressure) {
  // 1976 US Standard Atmosphere: 898.76 hPa and 8.5 C at 1000 m, 1013.25 hPa
  // at sea level. Dry air; the column temperature is the station's.
  for (int a = 0; a < 3; ++a) {
    EXPECT_NEAR(T::StationToSeaLevelPressure(898.76, 1000, 8.5, 8.5, 0, Slp(a)), 1013.25, 1) << a;
  }
}

TEST(SeaLevelPressure, StationToSeaLevelAndBackRoundTrips) {
  const struct {
    double pressureHPa, elevationM, currentTempC, meanTempC;
    std::uint8_t humidity;
  } cases[] = {{900, 1000, 10, 5, 70},
               {1000, 100, 15, 15, 50},
               {780, 2200, -12, -9, 95},
               {990, 40, 33, 30, 0}};
  for (const auto& c : cases) {
    for (int a = 0; a < 3; ++a) {
      const double seaLevel = T::StationToSeaLevelPressure(
          c.pressureHPa, c.elevationM, c.currentTempC, c.meanTempC, c.humidity, Slp(a));
      const double back = T::SeaLevelToStationPressure(seaLevel, c.elevationM, c.currentTempC,
                                                       c.meanTempC, c.humidity, Slp(a));
      // paUnivie takes its virtual temperature at the pressure it is handed,
      // the station's one way and the sea level's the other, so in moist air
      // it comes back only to a few hundredths; in dry air, and with the other
      // two formulas, exactly up to rounding.
      const bool exact = Slp(a) != paUnivie || c.humidity == 0;
      EXPECT_NEAR(back, c.pressureHPa, exact ? 1e-10 : 0.1)
          << c.pressureHPa << " hPa at " << c.elevationM << " m, algorithm " << a;
    }
  }
}

TEST(PressureFormulas, ExtremeInputsRaiseRatherThanReturnNaNOrInfinity) {
  const double pressures[] = {-1e308, -1, 0, 0.3, 1013.25, 1e308};
  const double heights[] = {-1e308, -6356766, -1e5, 0, 1000, 1e308};
  const double temps[] = {-1e308, -273.15, -273.3, 15, 1e308};
  OutcomeCount expectFinite;
  for (double h : heights) {
    expectFinite([&] { return T::GeopotentialAltitude(h); });
    for (double p : pressures) {
      for (int a = 0; a < 7; ++a)
        expectFinite([&] { return T::StationToAltimeter(p, h, Altimeter(a)); });
      for (double t : temps) {
        expectFinite([&] { return T::StationToSensorPressure(p, h, 0, t); });
        expectFinite([&] { return T::SensorToStationPressure(p, 0, h, t); });
        for (std::uint8_t rh : {0, 50, 255}) {
          for (int a = 0; a < 4; ++a) {
            expectFinite([&] { return T::StationToSeaLevelPressure(p, h, t, t, rh, Slp(a)); });
            expectFinite([&] { return T::SeaLevelToStationPressure(p, h, t, t, rh, Slp(a)); });
          }
        }
      }
    }
  }
  EXPECT_GT(expectFinite.results, 0);
  EXPECT_GT(expectFinite.failures, 0);
}

}  // namespace
