// The text form of every number and time stamp in the output files.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "conversion/settings.h"

// Fixed notation of value's exact binary value with at most precision
// significant digits (clamped to 2..18) and exactly digits decimals (0..18):
// a value exactly halfway goes away from zero; a value that rounds to zero
// has no minus sign; more integer digits than precision give the scientific
// form (1.23E3, exponent padded to digits places for 1 to 4 decimals).
// Infinity gives "INF" or "-INF", NaN "NAN".
std::string FormatFixed(double value, int precision, int digits, std::string_view decimalSep);
// The same, appended to out.
void AppendFixed(std::string& out, double value, int precision, int digits,
                 std::string_view decimalSep);

// FormatFixed always through the general conversion to 18 significant
// digits. FormatFixed takes an exact integer shortcut where it can prove the
// same result; tests compare the two.
std::string FormatFixedGeneral(double value, int precision, int digits,
                               std::string_view decimalSep);
// Whether FormatFixed takes its shortcut for these arguments.
bool FormatFixedTakesFastPath(double value, int precision, int digits);

// Appends a whole number in decimal, with "-" when negative.
void AppendWhole(std::string& out, std::int64_t value);

// The same texts written into a caller's buffer, for lines built in one
// piece. Each returns the end of what it wrote at p; p must have room for
// the longest text:
//   WriteFixed      FixedTextRoom(decimalSep) bytes
//   WriteWhole      kMaxWholeLength bytes
//   WriteTimestamp  TimestampTextRoom(listSep, locale) bytes
inline constexpr std::size_t kMaxFixedLength = 40;  // sign, 18 + 18 digits, or E form
inline constexpr std::size_t kMaxWholeLength = 20;  // "-9223372036854775808"
inline std::size_t FixedTextRoom(std::string_view decimalSep) {
  return kMaxFixedLength + decimalSep.size();
}
char* WriteFixed(char* p, double value, int precision, int digits, std::string_view decimalSep);
char* WriteWhole(char* p, std::int64_t value);

// The per-quantity forms: FormatFixed with the quantity's precision and the
// decimal places of settings, and the user's decimal separator.
class QuantityFormat {
 public:
  QuantityFormat(const ConversionSettings& settings, const UserLocaleFormat& locale)
      : settings_(settings), decimalSep_(locale.decimalSeparator) {}

  void Press(std::string& out, float press) const { Fixed(out, press, 6, settings_.pressDPlaces); }
  void Wind(std::string& out, float wind) const { Fixed(out, wind, 3, settings_.windDPlaces); }
  void Rain(std::string& out, float rain) const { Fixed(out, rain, 5, settings_.rainDPlaces); }
  void ET(std::string& out, float et) const { Fixed(out, et, 5, settings_.rainDPlaces + 1); }
  void Temp(std::string& out, float temp) const { Fixed(out, temp, 4, settings_.tempDPlaces); }
  void Hum(std::string& out, float hum) const { Fixed(out, hum, 3, settings_.humDPlaces); }
  void UV(std::string& out, float value) const { Fixed(out, value, 3, settings_.UVdecimals); }

  // The same, written at p, which has room for Room() bytes; each returns
  // the end.
  std::size_t Room() const { return FixedTextRoom(decimalSep_); }
  char* Press(char* p, float press) const { return Fixed(p, press, 6, settings_.pressDPlaces); }
  char* Wind(char* p, float wind) const { return Fixed(p, wind, 3, settings_.windDPlaces); }
  char* Rain(char* p, float rain) const { return Fixed(p, rain, 5, settings_.rainDPlaces); }
  char* ET(char* p, float et) const { return Fixed(p, et, 5, settings_.rainDPlaces + 1); }
  char* Temp(char* p, float temp) const { return Fixed(p, temp, 4, settings_.tempDPlaces); }
  char* Hum(char* p, float hum) const { return Fixed(p, hum, 3, settings_.humDPlaces); }
  char* UV(char* p, float value) const { return Fixed(p, value, 3, settings_.UVdecimals); }

 private:
  void Fixed(std::string& out, float value, int precision, int digits) const {
    AppendFixed(out, value, precision, digits, decimalSep_);
  }
  char* Fixed(char* p, float value, int precision, int digits) const {
    if (value == 0 && digits >= 0 && digits <= 6 && decimalSep_.size() == 1) {
      // Zero, most of an extra-log line, in one store: 0, 0.0, 0.00, ...
      std::uint64_t text = 0x3030303030303030;  // eight '0's
      if constexpr (std::endian::native == std::endian::little) {
        text = (text & ~std::uint64_t{0xFF00}) |
               std::uint64_t{static_cast<unsigned char>(decimalSep_[0])} << 8;
      } else {
        text = (text & ~(std::uint64_t{0xFF} << 48)) |
               std::uint64_t{static_cast<unsigned char>(decimalSep_[0])} << 48;
      }
      std::memcpy(p, &text, sizeof text);
      return p + (digits == 0 ? 1 : 2 + digits);
    }
    return WriteFixed(p, value, precision, digits, decimalSep_);
  }

  const ConversionSettings& settings_;
  std::string_view decimalSep_;
};

// One value's text in its quantity's form, as QuantityFormat appends it to
// a line. The writers do not call these; they are the single-value form for
// tests and tools.
std::string PressFormat(float press, const ConversionSettings& s, const UserLocaleFormat& f);
std::string WindFormat(float Wind, const ConversionSettings& s, const UserLocaleFormat& f);
std::string RainFormat(float rain, const ConversionSettings& s, const UserLocaleFormat& f);
std::string ETFormat(float ET, const ConversionSettings& s, const UserLocaleFormat& f);
std::string TempFormat(float temp, const ConversionSettings& s, const UserLocaleFormat& f);
std::string HumFormat(float hum, const ConversionSettings& s, const UserLocaleFormat& f);
std::string UVFormat(float value, const ConversionSettings& s, const UserLocaleFormat& f);

// Appends the two time-stamp columns: dd/mm/yy, listSep, hh:mm, with the
// user's date and time separators.
void AppendTimestamp(std::string& out, const Timestamp& t, std::string_view listSep,
                     const UserLocaleFormat& locale);
std::size_t TimestampTextRoom(std::string_view listSep, const UserLocaleFormat& locale);
char* WriteTimestamp(char* p, const Timestamp& t, std::string_view listSep,
                     const UserLocaleFormat& locale);
