#include "conversion/written_number.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

constexpr int kTabledPlaces = 64;
const std::array<double, 2 * kTabledPlaces + 1> kPowersOfTen = [] {
  std::array<double, 2 * kTabledPlaces + 1> powers{};
  for (int i = -kTabledPlaces; i <= kTabledPlaces; ++i)
    powers[i + kTabledPlaces] = std::pow(10.0, i);
  return powers;
}();

// The powers of ten that a double holds exactly.
constexpr double kExactPowers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                   1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                   1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// A number's value is the correctly rounded double of its text, as
// std::from_chars gives it: where at most 15 significant digits and a power
// of ten of at most 22 make both exact doubles, one multiplication or
// division rounds correctly; otherwise std::from_chars reads it.

// The digits of a number's whole part and fraction as one run.
struct Significand {
  std::uint64_t value = 0;  // of the first 15 significant digits
  int digits = 0;           // significant: from the first that is not 0
  int leadingZeros = 0;
};

// Reads the digits from p on into s; returns where they end.
const char* ReadDigits(const char* p, const char* end, Significand& s) {
  for (; p != end && IsDigit(*p); ++p) {
    const unsigned digit = static_cast<unsigned>(*p - '0');
    if (s.digits == 0 && digit == 0) {
      ++s.leadingZeros;
    } else if (++s.digits <= 15) {
      s.value = s.value * 10 + digit;
    }
  }
  return p;
}

// The usual number of a log, an optional "-", digits, and optionally a
// one-byte decimal separator and digits, with at most 15 digits, read as
// ReadWrittenNumber reads it; nothing for any other text.
std::optional<LogNumber> ReadPlainNumber(std::string_view text, char decimalSep) {
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  std::uint64_t significand = 0;
  int digits = 0;
  const char* point = nullptr;
  for (; p != end; ++p) {
    const unsigned digit = static_cast<unsigned char>(*p) - unsigned{'0'};
    if (digit < 10) {
      significand = significand * 10 + digit;
      ++digits;
    } else if (*p == decimalSep && point == nullptr && digits != 0) {
      point = p;
    } else {
      return std::nullopt;
    }
  }
  if (digits == 0 || digits > 15 || (point != nullptr && point + 1 == end)) return std::nullopt;
  LogNumber number;
  number.zero = significand == 0;
  number.lastPlace = point == nullptr ? 0 : -static_cast<int>(end - point - 1);
  if (!number.zero) {
    // The significand's first digit is the first that is not 0.
    int significant = 1;
    for (std::uint64_t power = 10; significant < 15 && significand >= power; power *= 10) {
      ++significant;
    }
    number.firstPlace = number.lastPlace + significant;
  }
  const double m = static_cast<double>(significand);
  number.value = number.lastPlace < 0 ? m / kExactPowers[-number.lastPlace] : m;
  if (negative) number.value = -number.value;
  return number;
}

}  // namespace

std::optional<LogNumber> ReadWrittenNumber(std::string_view text, std::string_view decimalSep) {
  if (decimalSep.size() == 1) {
    if (std::optional<LogNumber> number = ReadPlainNumber(text, decimalSep[0])) return number;
  }
  const char* p = text.data();
  const char* const end = p + text.size();
  const bool negative = p != end && *p == '-';
  if (negative) ++p;
  Significand significand;
  const char* const whole = p;
  p = ReadDigits(p, end, significand);
  const int wholeDigits = static_cast<int>(p - whole);
  if (wholeDigits == 0) return std::nullopt;
  const char* fraction = p;
  int fractionDigits = 0;
  if (!decimalSep.empty() && static_cast<std::size_t>(end - p) >= decimalSep.size() &&
      *p == decimalSep[0] && std::memcmp(p, decimalSep.data(), decimalSep.size()) == 0) {
    p += decimalSep.size();
    fraction = p;
    p = ReadDigits(p, end, significand);
    fractionDigits = static_cast<int>(p - fraction);
    if (fractionDigits == 0) return std::nullopt;
  }
  int exponent = 0;
  if (p != end && *p == 'E') {
    ++p;
    const bool negativeExponent = p != end && *p == '-';
    if (negativeExponent) ++p;
    const char* const digits = p;
    while (p != end && IsDigit(*p)) ++p;
    if (p == digits || p - digits > 6) return std::nullopt;
    for (const char* d = digits; d != p; ++d) exponent = exponent * 10 + (*d - '0');
    if (negativeExponent) exponent = -exponent;
  }
  if (p != end) return std::nullopt;

  LogNumber number;
  number.zero = significand.digits == 0;
  // The place of a digit: the whole part's last digit is ten to the 0.
  if (!number.zero) number.firstPlace = wholeDigits - significand.leadingZeros + exponent;
  number.lastPlace = exponent - fractionDigits;
  const int power = number.lastPlace;
  if (significand.digits <= 15 && power >= -22 && power <= 22) {
    const double m = static_cast<double>(significand.value);
    number.value = power < 0 ? m / kExactPowers[-power] : m * kExactPowers[power];
    if (negative) number.value = -number.value;
    return number;
  }
  std::string plain = negative ? "-" : "";
  plain.append(whole, static_cast<std::size_t>(wholeDigits));
  if (fractionDigits != 0)
    plain.append(".").append(fraction, static_cast<std::size_t>(fractionDigits));
  plain += "e" + std::to_string(exponent);
  const auto [stop, error] = std::from_chars(plain.data(), plain.data() + plain.size(),
                                             number.value, std::chars_format::scientific);
  if (error != std::errc() || stop != plain.data() + plain.size()) return std::nullopt;
  return number;
}

double PowerOfTen(int place) {
  if (place < -kTabledPlaces || place > kTabledPlaces) return std::pow(10.0, place);
  return kPowersOfTen[static_cast<std::size_t>(place + kTabledPlaces)];
}

bool NumberMatches(const LogNumber& number, double value, int precision) {
  const int place =
      number.zero ? number.lastPlace : std::max(number.lastPlace, number.firstPlace - precision);
  const double half = 0.5 * PowerOfTen(place);
  // The text's own value is a double read from decimal digits: allow for
  // its last bit.
  const double slack = 1e-9 * half + 1e-15 * std::fabs(value);
  return std::fabs(number.value - value) <= half + slack;
}
