#include "conversion/numbers.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "conversion/errors.h"

#if defined(__GNUC__)
#define WD2BREVLO_NOINLINE __attribute__((noinline))
#else
#define WD2BREVLO_NOINLINE
#endif

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

[[noreturn]] void NotAnInteger(std::string_view text) {
  throw ConversionError("''" + std::string(text) + "'' is not a valid integer value");
}

[[noreturn]] void NotANumber(std::string_view text) {
  throw ConversionError("'" + std::string(text) + "' is not a valid floating point value");
}

// The common field, one to nine decimal digits, which cannot leave the
// 32-bit range: read as the general reader reads it. False for anything
// else.
bool ReadPlainInteger(std::string_view text, std::int32_t& value) {
  if (text.empty() || text.size() > 9) return false;
  std::int32_t result = 0;
  for (char c : text) {
    if (!IsDigit(c)) return false;
    result = result * 10 + (c - '0');
  }
  value = result;
  return true;
}

}  // namespace

std::int32_t ReadInteger(std::string_view text) {
  std::int32_t plain;
  if (ReadPlainInteger(text, plain)) return plain;
  return ReadIntegerGeneral(text);
}

std::int32_t ReadIntegerGeneral(std::string_view text) {
  std::string_view rest = text;
  bool negative = false;
  if (!rest.empty() && (rest[0] == '+' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  int base = 10;
  if (rest.starts_with('$') || rest.starts_with('x') || rest.starts_with('X')) {
    base = 16;
    rest.remove_prefix(1);
  } else if (rest.starts_with("0x") || rest.starts_with("0X")) {
    base = 16;
    rest.remove_prefix(2);
  }
  if (rest.empty()) NotAnInteger(text);
  std::int64_t magnitude = 0;
  for (char c : rest) {
    const int digit = base == 16 ? HexDigit(c) : (IsDigit(c) ? c - '0' : -1);
    if (digit < 0) NotAnInteger(text);
    magnitude = magnitude * base + digit;
    if (magnitude > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) NotAnInteger(text);
  }
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (value > std::numeric_limits<std::int32_t>::max()) NotAnInteger(text);
  return static_cast<std::int32_t>(value);
}

namespace {

// The common source number, an optional sign, at most 15 digits and at most
// one decimal separator among them, read exactly: the digits make an integer
// w < 10^15 < 2^53 and the k decimals a power of ten 10^k, k <= 15, both
// held exactly by a double, so the one rounding of w / 10^k gives the double
// nearest to the decimal number, which is what from_chars gives. Returns
// false for anything else, which the general reader takes.
bool ReadPlainDecimal(std::string_view text, std::string_view decimalSep, double& value) {
  const char* p = text.data();
  const char* const end = p + text.size();
  bool negative = false;
  if (p != end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  // Past 19 digits w wraps around, but then there are too many anyway.
  std::uint64_t w = 0;
  const char* const integerStart = p;
  while (p != end && IsDigit(*p)) w = w * 10 + static_cast<std::uint64_t>(*p++ - '0');
  const auto integerDigits = p - integerStart;
  std::ptrdiff_t decimals = 0;
  if (p != end) {
    if (decimalSep.empty() || *p != decimalSep[0] ||
        (decimalSep.size() > 1 &&
         !std::string_view(p, static_cast<std::size_t>(end - p)).starts_with(decimalSep))) {
      return false;
    }
    p += decimalSep.size();
    const char* const fractionStart = p;
    while (p != end && IsDigit(*p)) w = w * 10 + static_cast<std::uint64_t>(*p++ - '0');
    decimals = p - fractionStart;
    if (p != end) return false;
  }
  if (integerDigits + decimals == 0 || integerDigits + decimals > 15) return false;
  value = PlainDecimalValue(w, static_cast<std::size_t>(decimals), negative);
  return true;
}

// ReadNumber for what ReadPlainDecimal leaves: kept out of line, so that the
// common case does not carry its weight.
WD2BREVLO_NOINLINE double ReadGeneralNumber(std::string_view text, std::string_view decimalSep);

}  // namespace

double ReadNumber(std::string_view text, std::string_view decimalSep) {
  double plain;
  if (ReadPlainDecimal(text, decimalSep, plain)) return plain;
  return ReadGeneralNumber(text, decimalSep);
}

namespace {

double ReadGeneralNumber(std::string_view text, std::string_view decimalSep) {
  // Validate the syntax ourselves (no "inf", "nan" or hexadecimal forms) and
  // build the form with "." that from_chars reads.
  std::string buffer;
  buffer.reserve(text.size() + 1);
  std::size_t i = 0;
  const std::size_t n = text.size();
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    if (text[i] == '-') buffer.push_back('-');
    ++i;
  }
  std::size_t mantissaDigits = 0;
  // Decimal place of the first significant digit (1 for 1 to 9.99, 0 for
  // 0.1 to 0.99, ...), to tell underflow from overflow below.
  long long integerDigits = 0;
  long long zerosAfterPoint = 0;
  bool significant = false;
  while (i < n && IsDigit(text[i])) {
    significant |= text[i] != '0';
    if (significant) ++integerDigits;
    buffer.push_back(text[i++]);
    ++mantissaDigits;
  }
  if (!decimalSep.empty() && text.substr(i).starts_with(decimalSep)) {
    i += decimalSep.size();
    buffer.push_back('.');
    while (i < n && IsDigit(text[i])) {
      if (!significant && text[i] == '0') ++zerosAfterPoint;
      significant |= text[i] != '0';
      buffer.push_back(text[i++]);
      ++mantissaDigits;
    }
  }
  if (mantissaDigits == 0) NotANumber(text);
  long long exponent = 0;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    buffer.push_back('e');
    ++i;
    bool negativeExponent = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
      negativeExponent = text[i] == '-';
      buffer.push_back(text[i++]);
    }
    const std::size_t expStart = i;
    while (i < n && IsDigit(text[i])) {
      // Clamped: beyond this only the sign matters.
      exponent = std::min<long long>(exponent * 10 + (text[i] - '0'), 1'000'000);
      buffer.push_back(text[i++]);
    }
    if (i == expStart) NotANumber(text);
    if (negativeExponent) exponent = -exponent;
  }
  if (i != n) NotANumber(text);

  double value = 0;
  const auto [end, error] = std::from_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::general);
  if (error == std::errc::result_out_of_range) {
    const long long leadingPlace = integerDigits > 0 ? integerDigits : -zerosAfterPoint;
    if (leadingPlace + exponent <= 0) return buffer[0] == '-' ? -0.0 : 0.0;  // underflow
    NotANumber(text);
  }
  if (error != std::errc() || end != buffer.data() + buffer.size()) NotANumber(text);
  return value;
}

}  // namespace

float ReadSingle(std::string_view text, std::string_view decimalSep) {
  const float value = static_cast<float>(ReadNumber(text, decimalSep));
  if (std::isinf(value)) NotANumber(text);
  return value;
}
