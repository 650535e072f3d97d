#include "conversion/format.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>

#include "conversion/fixed_rounding.h"

namespace {

// Writes text at p; returns the end. A one-byte separator needs no copy loop.
char* WriteText(char* p, std::string_view text) {
  if (text.size() == 1) {
    *p = text[0];
    return p + 1;
  }
  return std::copy(text.begin(), text.end(), p);
}

// Writes the retained digits at p, which has room for
// FixedTextRoom(decimalSep) bytes, and returns the end: the sign unless the
// value rounded to zero; then the scientific form (first digit, separator
// and the others, "E", the exponent padded to `digits` places for 1 to 4
// decimals) when there are more integer digits than precision, else the
// fixed form with exactly `digits` decimals, padded with zeros.
char* WriteLayout(char* p, bool negative, const RoundedDigits& r, int precision, int digits,
                  std::string_view decimalSep) {
  const char* d = r.d;
  const int count = r.count;
  const int exponent = r.exponent;
  if (count == 0) negative = false;
  if (negative) *p++ = '-';

  if (exponent > precision) {
    *p++ = d[0];
    if (count > 1) {
      p = WriteText(p, decimalSep);
      p = std::copy(d + 1, d + count, p);
    }
    *p++ = 'E';
    char expText[8];
    const auto result = std::to_chars(expText, expText + sizeof expText, exponent - 1);
    const int width = (digits >= 1 && digits <= 4) ? digits : 1;
    for (int pad = static_cast<int>(result.ptr - expText); pad < width; ++pad) *p++ = '0';
    return std::copy(expText, result.ptr, p);
  }

  // Here exponent <= precision <= 18 and digits <= 18.
  int next = 0;  // index of the next retained digit to write
  if (exponent <= 0) {
    *p++ = '0';
  } else {
    for (int i = 0; i < exponent; ++i) *p++ = i < count ? d[i] : '0';
    next = exponent;
  }
  if (digits > 0) {
    p = WriteText(p, decimalSep);
    int written = 0;
    for (int z = 0; z < -exponent && written < digits; ++z, ++written) *p++ = '0';
    for (; next < count && written < digits; ++next, ++written) *p++ = d[next];
    for (; written < digits; ++written) *p++ = '0';
  }
  return p;
}

// "00" to "99".
constexpr auto kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Writes the last `count` decimal digits of v backwards, ending at q, two at
// a time, and drops them from v; returns where they start.
char* WriteDigitsBackwards(char* q, std::uint64_t& v, int count) {
  for (; count >= 2; count -= 2) {
    q -= 2;
    std::memcpy(q, kDigitPairs.data() + 2 * (v % 100), 2);
    v /= 100;
  }
  if (count == 1) {
    *--q = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  return q;
}

// Writes scaled, a number of scaledLength digits (none for zero), with the
// separator before its last `digits` digits and at least one integer digit:
// 0.05 has scaled = 5 and digits = 2. Returns the end.
char* WriteScaled(char* p, std::uint64_t scaled, int scaledLength, int digits,
                  std::string_view decimalSep) {
  const int length = std::max(scaledLength, digits + 1);
  char* end = p + length + (digits > 0 ? decimalSep.size() : 0);
  char* q = end;
  if (digits > 0) {
    q = WriteDigitsBackwards(q, scaled, digits);
    q -= decimalSep.size();
    WriteText(q, decimalSep);
  }
  WriteDigitsBackwards(q, scaled, length - digits);
  return end;
}

// The fixed form of v, as WriteLayout writes it, when v.exponent <= precision and v times
// 10^digits fits in 64 bits: that integer, written with the separator
// before its last `digits` digits. Returns the end, or nullptr (with
// nothing written) when it does not fit.
char* WriteFixedFromInteger(char* p, bool negative, const RoundedInteger& v, int digits,
                            std::string_view decimalSep) {
  // scaled = q × 10^(exponent - n + digits), and exponent - n + digits >= 0
  // because n <= E + digits.
  std::uint64_t scaled = 0;
  int scaledLength = 0;  // digits of scaled: none for zero
  if (v.q != 0) {
    const int shift = v.exponent - v.n + digits;
    if (shift > 18 || v.q > kMaxOverPow10[shift]) return nullptr;
    scaled = v.q * kPow10[shift];
    scaledLength = v.n + shift;
    if (negative) *p++ = '-';
  }
  return WriteScaled(p, scaled, scaledLength, digits, decimalSep);
}

enum class Path { kFastWherePossible, kGeneral };

// FormatFixed written at p, which has room for FixedTextRoom(decimalSep).
char* WriteFixedBy(Path path, char* p, double value, int precision, int digits,
                   std::string_view decimalSep) {
  if (std::isnan(value)) return std::copy_n("NAN", 3, p);
  if (std::isinf(value)) return value < 0 ? std::copy_n("-INF", 4, p) : std::copy_n("INF", 3, p);
  precision = std::clamp(precision, 2, 18);
  digits = std::clamp(digits, 0, 18);
  const bool negative = std::signbit(value);

  RoundedInteger v;  // zero unless set
  const bool exact = path == Path::kFastWherePossible &&
                     (value == 0 || RoundFast(std::fabs(value), precision, digits, v));
  if (exact && v.exponent <= precision) {
    if (char* end = WriteFixedFromInteger(p, negative, v, digits, decimalSep)) return end;
  }
  RoundedDigits r;
  if (exact) {
    TakeDigits(v, r);
  } else if (value != 0) {
    RoundGeneral(std::fabs(value), precision, digits, r);
  }
  return WriteLayout(p, negative, r, precision, digits, decimalSep);
}

void AppendFixedBy(Path path, std::string& out, double value, int precision, int digits,
                   std::string_view decimalSep) {
  char text[kMaxFixedLength + 8];
  if (decimalSep.size() <= 8) {
    out.append(text, WriteFixedBy(path, text, value, precision, digits, decimalSep));
  } else {
    std::string longer(FixedTextRoom(decimalSep), '\0');
    out.append(longer.data(),
               WriteFixedBy(path, longer.data(), value, precision, digits, decimalSep));
  }
}

// The last two decimal digits of value, which is not negative.
char* WriteTwoDigits(char* p, int value) {
  std::memcpy(p, kDigitPairs.data() + 2 * (static_cast<unsigned>(value) % 100), 2);
  return p + 2;
}

// The usual case in one pass, for values from 10^-digits up to 2^53 whose
// integer digits fit the precision, at most 6 decimals: the same rounding,
// half up on the exact value, and the same guard as RoundFast, written
// straight from the rounded integer. nullptr where it does not apply.
char* WriteFixedCommon(char* p, double value, int precision, int digits,
                       std::string_view decimalSep) {
  if (precision < 2 || precision > 17 || digits < 0 || digits > 6) return nullptr;
  const auto bits = std::bit_cast<std::uint64_t>(value);
  const int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (biased == 0 || biased == 0x7FF) return nullptr;  // subnormal or not finite
  // |value| = m × 2^-f, m odd.
  std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int zeros = std::countr_zero(m);
  m >>= zeros;
  const int f = 1075 - biased - zeros;
  if (f < 0 || f > 62 || m >= kLimitOverPow10[digits]) return nullptr;
  // |value| × 10^digits = a / den.
  const std::uint64_t a = m * kPow10[digits];
  const std::uint64_t den = std::uint64_t{1} << f;
  std::uint64_t whole = a >> f;
  if (whole == 0) return nullptr;
  const int length = DecimalLength(whole);  // E + digits
  if (length > precision) return nullptr;   // the precision binds
  const std::optional<bool> up = RoundsUp(a & (den - 1), den, length);
  if (!up) return nullptr;
  int wholeLength = length;
  if (*up && ++whole == kPow10[length]) {
    // The carry adds a digit; past the precision the form is scientific.
    if (length + 1 - digits > precision) return nullptr;
    ++wholeLength;
  }
  if (std::signbit(value)) *p++ = '-';
  return WriteScaled(p, whole, wholeLength, digits, decimalSep);
}

}  // namespace

char* WriteFixed(char* p, double value, int precision, int digits, std::string_view decimalSep) {
  if (value == 0) {
    // Most columns of an extra-log line: 0, the separator and zeros.
    *p++ = '0';
    if (digits > 0) {
      p = WriteText(p, decimalSep);
      for (int i = std::min(digits, 18); i > 0; --i) *p++ = '0';
    }
    return p;
  }
  if (char* end = WriteFixedCommon(p, value, precision, digits, decimalSep)) return end;
  return WriteFixedBy(Path::kFastWherePossible, p, value, precision, digits, decimalSep);
}

void AppendFixed(std::string& out, double value, int precision, int digits,
                 std::string_view decimalSep) {
  if (decimalSep.size() <= 8) {
    char text[kMaxFixedLength + 8];
    out.append(text, WriteFixed(text, value, precision, digits, decimalSep));
  } else {
    AppendFixedBy(Path::kFastWherePossible, out, value, precision, digits, decimalSep);
  }
}

std::string FormatFixed(double value, int precision, int digits, std::string_view decimalSep) {
  std::string text;
  AppendFixed(text, value, precision, digits, decimalSep);
  return text;
}

std::string FormatFixedGeneral(double value, int precision, int digits,
                               std::string_view decimalSep) {
  std::string text;
  AppendFixedBy(Path::kGeneral, text, value, precision, digits, decimalSep);
  return text;
}

bool FormatFixedTakesFastPath(double value, int precision, int digits) {
  if (!std::isfinite(value) || value == 0) return false;
  RoundedInteger r;
  return RoundFast(std::fabs(value), std::clamp(precision, 2, 18), std::clamp(digits, 0, 18), r);
}

char* WriteWhole(char* p, std::int64_t value) {
  return std::to_chars(p, p + kMaxWholeLength, value).ptr;
}

void AppendWhole(std::string& out, std::int64_t value) {
  char text[kMaxWholeLength];
  out.append(text, WriteWhole(text, value));
}

#define WD2BREVLO_QUANTITY_FORMAT(Name, Member)                                       \
  std::string Name(float v, const ConversionSettings& s, const UserLocaleFormat& f) { \
    std::string text;                                                                 \
    QuantityFormat(s, f).Member(text, v);                                             \
    return text;                                                                      \
  }
WD2BREVLO_QUANTITY_FORMAT(PressFormat, Press)
WD2BREVLO_QUANTITY_FORMAT(WindFormat, Wind)
WD2BREVLO_QUANTITY_FORMAT(RainFormat, Rain)
WD2BREVLO_QUANTITY_FORMAT(ETFormat, ET)
WD2BREVLO_QUANTITY_FORMAT(TempFormat, Temp)
WD2BREVLO_QUANTITY_FORMAT(HumFormat, Hum)
WD2BREVLO_QUANTITY_FORMAT(UVFormat, UV)
#undef WD2BREVLO_QUANTITY_FORMAT

// Five two-digit numbers and four separators.
std::size_t TimestampTextRoom(std::string_view listSep, const UserLocaleFormat& locale) {
  return 10 + 2 * locale.dateSeparator.size() + listSep.size() + locale.timeSeparator.size();
}

char* WriteTimestamp(char* p, const Timestamp& t, std::string_view listSep,
                     const UserLocaleFormat& locale) {
  p = WriteTwoDigits(p, t.day);
  p = WriteText(p, locale.dateSeparator);
  p = WriteTwoDigits(p, t.month);
  p = WriteText(p, locale.dateSeparator);
  p = WriteTwoDigits(p, t.year % 100);
  p = WriteText(p, listSep);
  p = WriteTwoDigits(p, t.hour);
  p = WriteText(p, locale.timeSeparator);
  return WriteTwoDigits(p, t.minute);
}

void AppendTimestamp(std::string& out, const Timestamp& t, std::string_view listSep,
                     const UserLocaleFormat& locale) {
  const std::size_t start = out.size();
  out.resize(start + TimestampTextRoom(listSep, locale));
  char* end = WriteTimestamp(out.data() + start, t, listSep, locale);
  out.resize(static_cast<std::size_t>(end - out.data()));
}
