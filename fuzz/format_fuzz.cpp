// FormatFixed on any value, precision and number of decimals. The input is
// eight bytes of a double (or four of a float, as the writers pass them),
// then the precision, the decimals and the separator's choice.
//
// Invariants: only digits, the minus sign, the separator and E appear; a
// value and its negation differ by the minus sign alone, and a text whose
// digits are all zero has none; the fixed form carries exactly the wanted
// decimals; the scientific form appears only when the integer part would
// have more digits than the precision; and the text reads back to within
// half a unit of its last retained digit (half a unit of the last decimal
// whenever the precision does not bind).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/format.h"
#include "fuzz_check.h"

namespace {

std::string Describe(double value, int precision, int digits, const std::string& text) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.17g (%a) precision %d digits %d -> ", value, value,
                precision, digits);
  return buffer + text;
}

// The decimal exponent E of |value|, after rounding to 18 significant
// digits: |value| = 0.d1d2...d18 × 10^E with d1 not 0.
int DecimalExponent(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.17e", std::fabs(value));
  return std::atoi(std::strchr(buffer, 'e') + 1) + 1;
}

void Check(double value, int precision, int digits, std::string_view sep) {
  const std::string text = FormatFixed(value, precision, digits, sep);
  const std::string what = Describe(value, precision, digits, text);

  std::string appended = "x";
  AppendFixed(appended, value, precision, digits, sep);
  FUZZ_CHECK(appended == "x" + text, what);

  if (std::isnan(value)) {
    FUZZ_CHECK(text == "NAN", what);
    return;
  }
  if (std::isinf(value)) {
    FUZZ_CHECK(text == (value < 0 ? "-INF" : "INF"), what);
    return;
  }
  const int p = std::clamp(precision, 2, 18);
  const int d = std::clamp(digits, 0, 18);

  // The C form: "." for the separator.
  std::string c = text;
  for (std::size_t at = c.find(sep); at != std::string::npos; at = c.find(sep, at + 1)) {
    c.replace(at, sep.size(), ".");
  }
  bool allZero = true;
  for (std::size_t i = 0; i < c.size(); ++i) {
    const char ch = c[i];
    FUZZ_CHECK((ch >= '0' && ch <= '9') || ch == '.' || ch == 'E' || (ch == '-' && i == 0), what);
    if (ch >= '1' && ch <= '9' && c.find('E') > i) allZero = false;
  }
  if (allZero) FUZZ_CHECK(c[0] != '-', what);

  const std::string negated = FormatFixed(-value, precision, digits, sep);
  if (allZero) {
    FUZZ_CHECK(negated == text, what + " / " + negated);
  } else {
    FUZZ_CHECK((text[0] == '-' ? text.substr(1) : "-" + text) == negated, what + " / " + negated);
  }

  const std::size_t e = c.find('E');
  const std::size_t point = c.find('.');
  if (e == std::string::npos) {
    if (d == 0) {
      FUZZ_CHECK(point == std::string::npos, what);
    } else {
      FUZZ_CHECK(point != std::string::npos && c.size() - point - 1 == static_cast<std::size_t>(d),
                 what);
    }
    const std::size_t integerDigits =
        (point == std::string::npos ? c.size() : point) - (c[0] == '-' ? 1 : 0);
    FUZZ_CHECK(integerDigits <= static_cast<std::size_t>(p) || integerDigits == 1, what);
  } else {
    // Scientific: one digit, maybe the separator and more, E and E − 1.
    const std::string exponent = c.substr(e + 1);
    FUZZ_CHECK(!exponent.empty() && exponent.find_first_not_of("0123456789") == std::string::npos,
               what);
    FUZZ_CHECK(std::atoi(exponent.c_str()) + 1 > p, what);
    if (d >= 1 && d <= 4) FUZZ_CHECK(exponent.size() >= static_cast<std::size_t>(d), what);
  }

  // Reads back within half a unit of the last retained digit, N digits
  // after the first, plus the error of the first rounding to 18 digits.
  const long double parsed = std::strtold(c.c_str(), nullptr);
  const long double error = std::fabs(parsed - static_cast<long double>(value));
  if (value == 0) {
    FUZZ_CHECK(parsed == 0, what);
    return;
  }
  const int exponentE = DecimalExponent(value);
  const int k = exponentE + d;
  long double bound;
  if (k < 0) {
    FUZZ_CHECK(parsed == 0, what);
    bound = std::pow(10.0L, -d) / 2;
  } else {
    const int n = std::min(k, p);
    bound = std::pow(10.0L, exponentE - n) / 2;
  }
  bound += std::pow(10.0L, exponentE - 18) + std::fabs(static_cast<long double>(value)) * 1e-18L;
  FUZZ_CHECK(error <= bound, what);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 11) return 0;
  double value;
  std::memcpy(&value, data, sizeof value);
  const auto precision = static_cast<std::int8_t>(data[8]);
  const auto digits = static_cast<std::int8_t>(data[9]);
  static constexpr std::string_view kSeparators[] = {".", ",", "\xD9\xAB"};
  const std::uint8_t options = data[10];
  const std::string_view sep = kSeparators[options % 3];
  if (options & 0x80) {
    // As the writers pass it: a 32-bit float.
    float single;
    std::memcpy(&single, data, sizeof single);
    value = single;
  }
  Check(value, precision, digits, sep);
  return 0;
}
