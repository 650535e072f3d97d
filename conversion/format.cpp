#include "conversion/format.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

void AppendTwoDigits(std::string& out, int value) {
  out.push_back(static_cast<char>('0' + value / 10 % 10));
  out.push_back(static_cast<char>('0' + value % 10));
}

}  // namespace

void AppendWhole(std::string& out, std::int64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendFixed(std::string& out, double value, int precision, int digits,
                 std::string_view decimalSep) {
  if (std::isnan(value)) {
    out += "NAN";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-INF" : "INF";
    return;
  }
  precision = std::clamp(precision, 2, 18);
  digits = std::clamp(digits, 0, 18);

  // Retained significant digits d1..dN and decimal exponent E, such that the
  // magnitude is 0.d1d2...dN × 10^E. No digits means zero.
  char d[20];
  int count = 0;
  int exponent = 0;
  bool negative = std::signbit(value);
  if (value != 0) {
    // 18 significant digits of the exact binary value, half to even.
    char sci[40];
    const auto result =
        std::to_chars(sci, sci + sizeof sci, std::fabs(value), std::chars_format::scientific, 17);
    // Form: d.ddddddddddddddddde±XX
    d[0] = sci[0];
    std::copy(sci + 2, sci + 19, d + 1);
    int sciExponent = 0;
    std::from_chars(sci + 20 + (sci[20] == '+' ? 1 : 0), result.ptr, sciExponent);
    exponent = sciExponent + 1;

    const int k = exponent + digits;
    if (k < 0) {
      count = 0;
      exponent = 0;
    } else {
      const int n = std::min(k, precision);
      if (n == 18) {
        count = 18;
      } else if (d[n] >= '5') {
        // Raise the first n digits by one unit in their last place.
        int i = n - 1;
        while (i >= 0 && d[i] == '9') d[i--] = '0';
        if (i >= 0) {
          ++d[i];
          count = n;
        } else {
          d[0] = '1';
          count = 1;
          ++exponent;
        }
      } else {
        count = n;
      }
      while (count > 0 && d[count - 1] == '0') --count;
    }
  }
  if (count == 0) negative = false;

  if (exponent > precision) {
    if (negative) out.push_back('-');
    out.push_back(d[0]);
    if (count > 1) {
      out.append(decimalSep);
      out.append(d + 1, static_cast<std::size_t>(count - 1));
    }
    out.push_back('E');
    char expText[8];
    const auto result = std::to_chars(expText, expText + sizeof expText, exponent - 1);
    const int width = (digits >= 1 && digits <= 4) ? digits : 1;
    for (int pad = static_cast<int>(result.ptr - expText); pad < width; ++pad) out.push_back('0');
    out.append(expText, result.ptr);
    return;
  }

  if (negative) out.push_back('-');
  int next = 0;  // index of the next retained digit to write
  if (exponent <= 0) {
    out.push_back('0');
  } else {
    for (int i = 0; i < exponent; ++i) out.push_back(i < count ? d[i] : '0');
    next = exponent;
  }
  if (digits > 0) {
    out.append(decimalSep);
    int written = 0;
    for (int z = 0; z < -exponent && written < digits; ++z, ++written) out.push_back('0');
    for (; next < count && written < digits; ++next, ++written) out.push_back(d[next]);
    for (; written < digits; ++written) out.push_back('0');
  }
}

std::string FormatFixed(double value, int precision, int digits, std::string_view decimalSep) {
  std::string text;
  AppendFixed(text, value, precision, digits, decimalSep);
  return text;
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

void AppendTimestamp(std::string& out, const Timestamp& t, std::string_view listSep,
                     const UserLocaleFormat& locale) {
  AppendTwoDigits(out, t.day);
  out += locale.dateSeparator;
  AppendTwoDigits(out, t.month);
  out += locale.dateSeparator;
  AppendTwoDigits(out, t.year % 100);
  out += listSep;
  AppendTwoDigits(out, t.hour);
  out += locale.timeSeparator;
  AppendTwoDigits(out, t.minute);
}
