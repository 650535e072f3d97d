// Rounding for FormatFixed: the significant digits it keeps of a finite
// magnitude above zero, at a precision and a number of decimals. Two ways to
// the same digits: the general one through the value's 18-digit decimal
// form, and a fast one in exact integer arithmetic on the binary value,
// which either proves that it agrees or gives up (the proof stands beside
// RoundFast; a test compares the two over millions of values). format.cpp
// lays the digits out as text.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <limits>
#include <optional>

// 10^0 to 10^19, all that 64 bits hold.
inline constexpr std::uint64_t kPow10[20] = {1,
                                             10,
                                             100,
                                             1000,
                                             10000,
                                             100000,
                                             1000000,
                                             10000000,
                                             100000000,
                                             1000000000,
                                             10000000000,
                                             100000000000,
                                             1000000000000,
                                             10000000000000,
                                             100000000000000,
                                             1000000000000000,
                                             10000000000000000,
                                             100000000000000000,
                                             1000000000000000000,
                                             10000000000000000000u};

// Numbers up to 2^62: twice of them still fits in 63 bits.
inline constexpr std::uint64_t kLimit = std::uint64_t{1} << 62;

// kLimit / 10^i and the largest 64-bit number / 10^i, so that the checks
// of the fast ways need no division.
inline constexpr auto kLimitOverPow10 = [] {
  std::array<std::uint64_t, 19> table{};
  for (std::size_t i = 0; i < table.size(); ++i) table[i] = kLimit / kPow10[i];
  return table;
}();
inline constexpr auto kMaxOverPow10 = [] {
  std::array<std::uint64_t, 19> table{};
  for (std::size_t i = 0; i < table.size(); ++i) {
    table[i] = std::numeric_limits<std::uint64_t>::max() / kPow10[i];
  }
  return table;
}();

// Decimal digits of v (none for 0). A bit width of w gives about
// w × log10(2) ≈ w × 1233 / 4096 digits; one comparison settles it.
inline int DecimalLength(std::uint64_t v) {
  const int t = (std::bit_width(v | 1) * 1233) >> 12;
  return t + (v >= kPow10[t] ? 1 : 0);
}

// Whether q = num / den, 0 <= num < den, goes up when rounded half up, or
// std::nullopt when q lies so closely below a half that the general path's
// first rounding, to 18 significant digits, may have carried it onto the
// half: within half a unit of the 18th significant digit, that is
// 1/2 - q <= 1/2 × 10^(n - 18) for a rounding at n digits.
inline std::optional<bool> RoundsUp(std::uint64_t num, std::uint64_t den, int n) {
  if (2 * num >= den) return true;
  // den - 2 num >= 1, so only a denominator of 10^(18 - n) or more can tell
  // of a q that close; for the floats of the logs it is far smaller.
  const std::uint64_t scale = kPow10[18 - n];
  if (den >= scale && den - 2 * num <= den / scale) return std::nullopt;
  return false;
}

// The retained significant digits d1..dN of a value and its decimal exponent
// E: the magnitude is 0.d1d2...dN × 10^E. No digits means zero.
struct RoundedDigits {
  char d[20];
  int count = 0;
  int exponent = 0;
};

// The general way to the retained digits of a finite, non-zero magnitude:
// its 18 significant digits, half to even, rounded at N = min(E + digits,
// precision) on the 18th digit's side of the next one (5 or more goes up).
void RoundGeneral(double magnitude, int precision, int digits, RoundedDigits& r);

// A rounded value as an integer: q × 10^(exponent - n), where q has exactly n
// digits; q = 0 is zero. exponent is E, as in RoundedDigits.
struct RoundedInteger {
  std::uint64_t q = 0;
  int n = 0;
  int exponent = 0;
};

// The retained digits of a RoundedInteger.
void TakeDigits(const RoundedInteger& v, RoundedDigits& r);

// The same digits as RoundGeneral, found in exact 64-bit integer arithmetic
// on the binary value; false, with r untouched, where that cannot be sure.
// The value must be finite and above zero; precision 2 to 18, digits 0 to
// 18.
bool RoundFast(double magnitude, int precision, int digits, RoundedInteger& r);
