// FormatFixed's integer shortcut against the general conversion through 18
// significant digits, on millions of values: random bit patterns of finite
// floats, weather-sized floats, floats next to the halves and powers of ten
// where rounding turns, exact binary fractions, and doubles. Every value is
// formatted with the precisions and decimals that the output formats use.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "conversion/format.h"

namespace {

// Values over all tests of this file in this build, each formatted with
// five numbers of decimals; WD2BREVLO_FORMAT_VALUES overrides it. The
// sanitizer and debug builds check fewer, to stay fast.
#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr long kDefaultValues = 150'000;
#else
constexpr long kDefaultValues = 2'000'000;
#endif

// This test's share of the values, in percent.
long ValueCount(long percent) {
  long total = kDefaultValues;
  if (const char* text = std::getenv("WD2BREVLO_FORMAT_VALUES")) {
    if (std::atol(text) > 0) total = std::atol(text);
  }
  return total * percent / 100;
}

// The formats' precisions (wind, humidity and UV 3; temperature 4; rain and
// evapotranspiration 5; pressure 6) and decimals (0 to 4).
constexpr int kPrecisions[] = {3, 4, 5, 6};
constexpr int kMaxDigits = 4;

class Comparison {
 public:
  // Formats value both ways with one of the precisions (taking turns) and
  // every number of decimals.
  explicit Comparison(bool countShortcuts = false) : countShortcuts_(countShortcuts) {}

  void Check(double value) {
    const int precision = kPrecisions[turn_++ % 4];
    for (int digits = 0; digits <= kMaxDigits; ++digits) {
      const std::string fast = FormatFixed(value, precision, digits, ".");
      const std::string general = FormatFixedGeneral(value, precision, digits, ".");
      ++checked_;
      if (fast != general && ++mismatches_ <= 10) {
        ADD_FAILURE() << "value " << std::hexfloat << value << std::defaultfloat << " (" << value
                      << ") precision " << precision << " digits " << digits << ": fast " << fast
                      << ", general " << general;
      }
      if (countShortcuts_ && !FormatFixedTakesFastPath(value, precision, digits)) ++general_;
    }
  }

  long checked() const { return checked_; }
  long mismatches() const { return mismatches_; }
  long generalOnly() const { return general_; }

 private:
  bool countShortcuts_;
  long turn_ = 0;
  long checked_ = 0;
  long mismatches_ = 0;
  long general_ = 0;
};

class Values {
 public:
  explicit Values(std::uint64_t seed) : random_(seed) {}

  // Uniform in [0, 1).
  double Uniform() { return static_cast<double>(random_() >> 11) * 0x1.0p-53; }
  std::uint64_t Below(std::uint64_t n) { return random_() % n; }
  double Sign() { return (random_() & 1) != 0 ? -1.0 : 1.0; }

  // A finite float from a random bit pattern.
  float AnyFloat() {
    for (;;) {
      const auto f = std::bit_cast<float>(static_cast<std::uint32_t>(random_()));
      if (std::isfinite(f)) return f;
    }
  }
  // Log-uniform magnitude between 10^low and 10^high, random sign.
  double LogUniform(double low, double high) {
    return Sign() * std::pow(10.0, low + (high - low) * Uniform());
  }
  // value's float neighbour `steps` float units away (negative: downwards).
  static float StepFloat(float value, int steps) {
    const float toward = steps < 0 ? -INFINITY : INFINITY;
    for (int i = 0; i < std::abs(steps); ++i) value = std::nextafter(value, toward);
    return value;
  }
  int Steps(int most) { return static_cast<int>(Below(2 * most + 1)) - most; }

 private:
  std::mt19937_64 random_;
};

TEST(FormatFixedFastPath, RandomFloatBitPatterns) {
  Values v(1);
  Comparison c;
  for (long i = 0; i < ValueCount(25); ++i) c.Check(v.AnyFloat());
  EXPECT_EQ(c.mismatches(), 0);
}

TEST(FormatFixedFastPath, WeatherSizedFloatsAllTakeTheShortcut) {
  Values v(2);
  Comparison c(/*countShortcuts=*/true);
  for (long i = 0; i < ValueCount(25); ++i) {
    c.Check(static_cast<float>(v.LogUniform(-4, 6)));
  }
  EXPECT_EQ(c.mismatches(), 0);
  // Between 0.0001 and a million the shortcut is always sure of itself.
  EXPECT_EQ(c.generalOnly(), 0) << "of " << c.checked();
}

TEST(FormatFixedFastPath, FloatsNextToDecimalBoundaries) {
  Values v(3);
  Comparison c;
  for (long i = 0; i < ValueCount(20); ++i) {
    // k / 10^j, often a half at the next place, and the floats around it.
    const int j = static_cast<int>(v.Below(8));
    std::uint64_t k = v.Below(10'000'000);
    if (v.Below(2) == 0) k = k / 10 * 10 + 5;
    const auto value = static_cast<float>(static_cast<double>(k) / std::pow(10.0, j));
    c.Check(v.Sign() * Values::StepFloat(value, v.Steps(3)));
  }
  EXPECT_EQ(c.mismatches(), 0);
}

TEST(FormatFixedFastPath, FloatsNextToPowersOfTen) {
  Values v(4);
  Comparison c;
  for (long i = 0; i < ValueCount(10); ++i) {
    const int j = static_cast<int>(v.Below(18)) - 8;
    const auto power = static_cast<float>(std::pow(10.0, j));
    // Also the largest values that round to the power from below at some
    // precision: 0.9995, 99.95, ...
    const double below = 1 - 0.5 * std::pow(10.0, -static_cast<double>(v.Below(7) + 1));
    const auto value = v.Below(2) == 0 ? power : static_cast<float>(power * below);
    c.Check(v.Sign() * Values::StepFloat(value, v.Steps(4)));
  }
  EXPECT_EQ(c.mismatches(), 0);
}

TEST(FormatFixedFastPath, ExactBinaryFractions) {
  Values v(5);
  Comparison c;
  for (long i = 0; i < ValueCount(10); ++i) {
    // n / 2^k: halves, quarters, ... stored exactly, so a decimal half is a
    // true tie.
    const double n = static_cast<double>(v.Below(1 << 20));
    c.Check(v.Sign() * std::ldexp(n, -static_cast<int>(v.Below(12))));
  }
  EXPECT_EQ(c.mismatches(), 0);
}

TEST(FormatFixedFastPath, Doubles) {
  Values v(6);
  Comparison c;
  for (long i = 0; i < ValueCount(10) / 2; ++i) {
    c.Check(v.LogUniform(-8, 9));
    // The double nearest to a decimal with a 5 in its last place.
    const int j = static_cast<int>(v.Below(6)) + 1;
    const double k = static_cast<double>(v.Below(10'000'000) / 10 * 10 + 5);
    c.Check(v.Sign() * k / std::pow(10.0, j));
  }
  EXPECT_EQ(c.mismatches(), 0);
}

TEST(FormatFixedFastPath, ValuesJustBelowAHalfTakeTheGeneralPath) {
  // The double 1000.005 is 1000.0049999999999954525...: its 18 digits are
  // 1000.00500000000000, which then rounds half up. The shortcut must not
  // round the exact value down.
  EXPECT_FALSE(FormatFixedTakesFastPath(1000.005, 6, 2));
  EXPECT_EQ(FormatFixed(1000.005, 6, 2, "."), "1000.01");
  EXPECT_EQ(FormatFixedGeneral(1000.005, 6, 2, "."), "1000.01");
  // Its float is far from the half and takes the shortcut.
  EXPECT_TRUE(FormatFixedTakesFastPath(1000.005f, 6, 2));
  EXPECT_EQ(FormatFixed(1000.005f, 6, 2, "."), FormatFixedGeneral(1000.005f, 6, 2, "."));
}

}  // namespace
