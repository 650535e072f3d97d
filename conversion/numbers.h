// Reading whole numbers and decimal numbers from the text of source fields,
// with the messages that the error log records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/fields.h"

// Reads a whole number: an optional sign and decimal digits, or a "$", "x" or
// "0x" prefix (either case) before hexadecimal digits. Throws ConversionError
// "''text'' is not a valid integer value" for anything else or a value
// outside the 32-bit range.
std::int32_t ReadInteger(std::string_view text);
// ReadInteger always through the general reader. ReadInteger takes a
// shortcut for plain digits; tests compare the two.
std::int32_t ReadIntegerGeneral(std::string_view text);

// Reads a number: an optional sign, digits, optionally decimalSep and more
// digits, optionally E or e, an optional sign and digits. Throws
// ConversionError "'text' is not a valid floating point value" for anything
// else, or for a value beyond the double range; a value too small for it
// reads as zero.
double ReadNumber(std::string_view text, std::string_view decimalSep);

// The value ReadNumber gives for a plain decimal: an optional "-", and at
// most 15 digits (at least one) with at most one decimal separator among
// them, that make the integer digits and of which the last decimals follow
// the separator. Exact: digits and 10^decimals are both exact doubles, so
// the one rounding of the division gives the double nearest to the decimal
// number, as from_chars does.
inline constexpr double kExactPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
inline double PlainDecimalValue(std::uint64_t digits, std::size_t decimals, bool negative) {
  const double magnitude = decimals > 0 ? static_cast<double>(digits) / kExactPowersOfTen[decimals]
                                        : static_cast<double>(digits);
  return negative ? -magnitude : magnitude;
}

// ReadNumber narrowed to the nearest 32-bit float; a value beyond the float
// range fails with the same message.
float ReadSingle(std::string_view text, std::string_view decimalSep);

// Field readers: the field's index check, then the reader above.
inline std::int32_t ReadIntegerField(const FieldList& fields, std::size_t index) {
  return ReadInteger(fields.view(index));
}
inline double ReadNumberField(const FieldList& fields, std::size_t index,
                              std::string_view decimalSep) {
  return ReadNumber(fields.view(index), decimalSep);
}
inline float ReadSingleField(const FieldList& fields, std::size_t index,
                             std::string_view decimalSep) {
  return ReadSingle(fields.view(index), decimalSep);
}
