#include "conversion/fixed_rounding.h"

#include <algorithm>
#include <charconv>

void RoundGeneral(double magnitude, int precision, int digits, RoundedDigits& r) {
  char sci[40];
  const auto result =
      std::to_chars(sci, sci + sizeof sci, magnitude, std::chars_format::scientific, 17);
  // Form: d.ddddddddddddddddde±XX
  char* d = r.d;
  d[0] = sci[0];
  std::copy(sci + 2, sci + 19, d + 1);
  int sciExponent = 0;
  std::from_chars(sci + 20 + (sci[20] == '+' ? 1 : 0), result.ptr, sciExponent);
  r.exponent = sciExponent + 1;

  const int k = r.exponent + digits;
  if (k < 0) {
    r.count = 0;
    r.exponent = 0;
    return;
  }
  const int n = std::min(k, precision);
  if (n == 18) {
    r.count = 18;
  } else if (d[n] >= '5') {
    // Raise the first n digits by one unit in their last place.
    int i = n - 1;
    while (i >= 0 && d[i] == '9') d[i--] = '0';
    if (i >= 0) {
      ++d[i];
      r.count = n;
    } else {
      d[0] = '1';
      r.count = 1;
      ++r.exponent;
    }
  } else {
    r.count = n;
  }
  while (r.count > 0 && d[r.count - 1] == '0') --r.count;
}

void TakeDigits(const RoundedInteger& v, RoundedDigits& r) {
  std::uint64_t q = v.q;
  const int n = q == 0 ? 0 : v.n;
  for (int i = n - 1; i >= 0; --i) {
    r.d[i] = static_cast<char>('0' + q % 10);
    q /= 10;
  }
  r.count = n;
  r.exponent = v.exponent;
  while (r.count > 0 && r.d[r.count - 1] == '0') --r.count;
}

namespace {

// magnitude × 10^digits exactly as a / 2^f, for a finite magnitude above
// zero; false where a would reach kLimit or f pass 62.
bool ScaledExactly(double magnitude, int digits, std::uint64_t& a, int& f) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const int biased = static_cast<int>(bits >> 52);
  if (biased == 0 || biased == 0x7FF) return false;  // subnormal or not finite
  // magnitude = m × 2^e, m odd.
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  int e = biased - 1075;
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  e += zeros;

  a = m;
  f = 0;
  if (e >= 0) {
    if (e >= 62 || m >= (kLimit >> e)) return false;
    a = m << e;
  } else {
    f = -e;
    if (f > 62) return false;
  }
  if (a >= kLimitOverPow10[digits]) return false;
  a *= kPow10[digits];
  return true;
}

// RoundFast for x < 10^-digits, where x × 10^digits = a / den: E <= -digits.
// Below 10^(-digits-1), K = E + digits is negative and x counts as zero;
// otherwise E = -digits and N = 0: the first digit alone decides.
bool RoundBelowLastPlace(std::uint64_t a, std::uint64_t den, int digits, RoundedInteger& r) {
  if (a <= (den - 1) / 10) {
    r = {0, 0, 0};
    return true;
  }
  const std::optional<bool> up = RoundsUp(a, den, 0);
  if (!up) return false;
  r = *up ? RoundedInteger{1, 1, 1 - digits} : RoundedInteger{0, 0, -digits};
  return true;
}

}  // namespace

// Why it agrees with RoundGeneral: let x be the magnitude and D its 18-digit form. RoundGeneral
// rounds D half up at N digits, with D's exponent; this rounds x itself. The
// two can only differ when a boundary of that rounding lies between x and D:
// a half at N digits or a power of ten. D is x rounded to the nearest
// 18-digit number and every boundary is an 18-digit number (N < 18), so D
// passes no boundary above x and can only reach one from below, from within
// half an 18-digit unit. For a half, RoundsUp gives up there. For a power of
// ten, D = 10^E and x both round up to the single digit 1 at E + 1 (or both
// to zero when E + digits < 0), so the results agree anyway.
bool RoundFast(double magnitude, int precision, int digits, RoundedInteger& r) {
  if (precision >= 18) return false;  // N may be 18, where all 18 digits stay
  // q0 = magnitude × 10^digits = a / 2^f exactly.
  std::uint64_t a = 0;
  int f = 0;
  if (!ScaledExactly(magnitude, digits, a, f)) return false;
  const std::uint64_t den = std::uint64_t{1} << f;
  const std::uint64_t whole = a >> f;
  const std::uint64_t rest = a & (den - 1);
  if (whole == 0) return RoundBelowLastPlace(a, den, digits, r);

  // x × 10^digits has `length` integer digits: E = length - digits and
  // K = length.
  const int length = DecimalLength(whole);
  const int exponent = length - digits;
  int n = length;
  std::uint64_t q = whole, num = rest, qDen = den;
  if (length > precision) {
    // The precision binds: round at its digit, q = q0 / 10^(length - precision).
    n = precision;
    const std::uint64_t scale = kPow10[length - precision];
    if (den > kLimitOverPow10[length - precision]) return false;
    q = whole / scale;
    num = (whole % scale) * den + rest;
    qDen = den * scale;
  }
  const std::optional<bool> up = RoundsUp(num, qDen, n);
  if (!up) return false;
  if (*up && ++q == kPow10[n]) {
    r = {1, 1, exponent + 1};  // the carry ran past the first digit
  } else {
    r = {q, n, exponent};
  }
  return true;
}
