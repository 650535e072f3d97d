/*
 * Checks FormatFixed on worked examples of rounding, significant digits and the switch to
 * scientific notation, the quantity formatters whose decimals follow the units in the settings,
 * RoundHalfEven's tie rule and range errors, and AppendTimestamp's layout of two-digit fields. In
 * FormatFixed the precision is the number of significant digits and digits is the number of
 * decimals.
 */
#include "conversion/format.h"

#include <gtest/gtest.h>

#include "conversion/units.h"
#include "uWxUtils/uWxErrors.h"

namespace {

// One FormatFixed case: the value, its significant digits, its decimals and the expected text.
struct FixedCase {
  double value;
  int precision;
  int digits;
  const char* expected;
};

TEST(FormatFixed, WorkedExamples) {
  // Float literals widen to double, so rounding works on the stored float: 0.15f lies just above
  // 0.15 and rounds up, while 0.35f lies just below and rounds down. When the integer digits
  // outnumber the precision, the output turns scientific, with the trailing zeros of the mantissa
  // dropped. For example, 1234.5f at precision 3 becomes 1.23E3. A result that rounds to zero
  // loses its minus sign.
  const FixedCase cases[] = {
      {5.25f, 4, 1, "5.3"},                       // stored exactly: halfway goes away from zero
      {-5.25f, 4, 1, "-5.3"},                     //
      {0.15f, 4, 1, "0.2"},                       // stored as 0.1500000060
      {0.35f, 4, 1, "0.3"},                       // stored as 0.3499999940
      {-0.04f, 4, 1, "0.0"},                      // rounds to zero: no minus sign
      {-0.0, 4, 1, "0.0"},                        //
      {-0.05f, 4, 1, "-0.1"},                     // stored as -0.0500000007
      {0.05f, 5, 2, "0.05"},                      // E = -1
      {0.5f, 3, 0, "1"},                          // N = 0 decides on d1 alone
      {0.4f, 3, 0, "0"},                          //
      {1013.2f, 6, 2, "1013.20"},                 // decimals filled with zeros
      {123.4f, 3, 1, "123.0"},                    // precision binds
      {99.96f, 3, 1, "100.0"},                    // the carry adds a digit
      {1000.5f, 4, 1, "1001.0"},                  //
      {1000, 3, 1, "1E3"},                        // scientific: E above precision
      {999.96f, 3, 1, "1E3"},                     // carry into a fourth integer digit
      {1234.5f, 3, 1, "1.23E3"},                  //
      {123456.7f, 5, 1, "1.2346E5"},              //
      {100000, 5, 1, "1E5"},                      //
      {100000, 5, 2, "1E05"},                     // exponent padded to as many places as decimals
      {1000, 3, 2, "1E03"},                       //
      {1e10, 3, 5, "1E10"},                       // more than 4 decimals: no padding
      {2.5f, 3, 0, "3"},                          // UVFormat(2.5)
      {1.6f, 3, 0, "2"},                          //
      {29.92f, 6, 3, "29.920"},                   //
      {0, 2, 0, "0"},                             //
      {0.001, 4, 1, "0.0"},                       // K negative counts as zero
      {-0.001, 4, 1, "0.0"},                      //
      {0.0049, 5, 2, "0.00"},                     //
      {0.005, 5, 2, "0.01"},                      // 0.005000000000000000104 in binary
      {12.5, 1, 0, "13"},                         // precision below 2 counts as 2
      {1.0 / 3, 30, 20, "0.333333333333333315"},  // at most 18 digits and decimals
  };
  for (const FixedCase& c : cases) {
    EXPECT_EQ(FormatFixed(c.value, c.precision, c.digits, "."), c.expected)
        << c.value << " precision " << c.precision << " digits " << c.digits;
  }
}

TEST(FormatFixed, UsesTheGivenDecimalSeparator) {
  // The separator replaces the point in a scientific mantissa too.
  EXPECT_EQ(FormatFixed(1234.5f, 3, 1, ","), "1,23E3");
  EXPECT_EQ(FormatFixed(5.25f, 4, 1, ","), "5,3");
  // A multi-byte separator is inserted whole between the integer part and the decimals.
  EXPECT_EQ(FormatFixed(-1.5f, 4, 2, "\xD9\xAB"),
            "-1\xD9\xAB"
            "50");
}

TEST(FormatFixed, NonFiniteValues) {
  // Non-finite values ignore precision and decimals and print in upper case.
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::infinity(), 4, 1, "."), "INF");
  EXPECT_EQ(FormatFixed(-std::numeric_limits<double>::infinity(), 4, 1, "."), "-INF");
  EXPECT_EQ(FormatFixed(std::numeric_limits<double>::quiet_NaN(), 4, 1, "."), "NAN");
}

TEST(QuantityFormats, DecimalPlacesFollowTheUnits) {
  ConversionSettings s;
  UserLocaleFormat f;
  // DeriveDecimalPlaces must run again whenever a unit changes, because the formatters read the
  // decimals from the settings. With these units, wind, temperature and rain show one decimal,
  // pressure and evapotranspiration two, and humidity and UV none.
  s.DeriveDecimalPlaces();  // m/s, °C, mb, mm
  EXPECT_EQ(WindFormat(123.4f, s, f), "123.0");
  EXPECT_EQ(WindFormat(1000, s, f), "1E3");
  EXPECT_EQ(TempFormat(1000.5f, s, f), "1001.0");
  EXPECT_EQ(PressFormat(1013.2f, s, f), "1013.20");
  EXPECT_EQ(RainFormat(123456.7f, s, f), "1.2346E5");
  EXPECT_EQ(ETFormat(0.05f, s, f), "0.05");
  EXPECT_EQ(HumFormat(80, s, f), "80");
  EXPECT_EQ(HumFormat(1000, s, f), "1E3");
  EXPECT_EQ(UVFormat(0.5f, s, f), "1");
  // Inches of mercury raise pressure to three decimals. Inches of rain give rain two decimals, so
  // its exponent is padded to "05", and evapotranspiration three.
  s.PressUnit = PressureUnit::InchesOfMercury;
  s.RainUnit = RainfallUnit::Inches;
  s.DeriveDecimalPlaces();
  EXPECT_EQ(PressFormat(29.92f, s, f), "29.920");
  EXPECT_EQ(RainFormat(100000, s, f), "1E05");
  EXPECT_EQ(ETFormat(0, s, f), "0.000");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // Ties go to the even neighbour (0.5 gives 0, -2.5 gives -2), and every other value goes to the
  // nearest integer (-0.6 gives -1).
  const std::pair<double, std::int64_t> cases[] = {{12.5, 12},  {13.5, 14}, {0.5, 0}, {-2.5, -2},
                                                   {2.4999, 2}, {-0.6, -1}, {2.5, 2}, {3.5, 4}};
  for (const auto& [value, expected] : cases) EXPECT_EQ(RoundHalfEven(value), expected) << value;
  // Values beyond the 64-bit integer range throw; -1e19 is below the minimum of about -9.22e18.
  EXPECT_THROW(RoundHalfEven(1e30), uwx::InvalidOperationError);
  EXPECT_THROW(RoundHalfEven(-1e19), uwx::InvalidOperationError);
}

TEST(TimestampText, TwoDigitFieldsWithTheLocaleSeparators) {
  // The default UserLocaleFormat puts the day first, then the month and a two-digit year, joined
  // by "/". The second argument goes between the date and the time.
  UserLocaleFormat slash;
  std::string text;
  AppendTimestamp(text, {2014, 1, 9, 7, 5}, ",", slash);
  EXPECT_EQ(text, "09/01/14,07:05");
  text.clear();
  AppendTimestamp(text, {2009, 6, 1, 0, 0}, ",", slash);
  EXPECT_EQ(text, "01/06/09,00:00");
  text.clear();
  AppendTimestamp(text, {2099, 12, 31, 23, 59}, ",", slash);
  EXPECT_EQ(text, "31/12/99,23:59");
  UserLocaleFormat dots;
  // Only the date separator changes; the time still uses ':'.
  dots.dateSeparator = ".";
  text.clear();
  AppendTimestamp(text, {2014, 1, 14, 9, 5}, ";", dots);
  EXPECT_EQ(text, "14.01.14;09:05");
}

}  // namespace
