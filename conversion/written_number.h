// The numbers of a log read back as it was written, for verification: the
// same syntax and values as ReadLogNumber, without allocating, and whether
// a number's text stands for a converted value.
#pragma once

#include <optional>
#include <string_view>

#include "conversion/log_read_back.h"

// Reads a number of a log as ReadLogNumber does, without allocating: an
// optional "-", digits, optionally the decimal separator and digits,
// optionally "E", an optional "-" and up to six digits. Nothing for any
// other text.
std::optional<LogNumber> ReadWrittenNumber(std::string_view text, std::string_view decimalSep);

// Ten to the power place, exactly as std::pow(10.0, place) gives it, from
// a table for the places that numbers of a log have.
double PowerOfTen(int place);

// Whether a number's text stands for value: within half a unit of its last
// significant place. That is the last digit written, or, where the text
// carries more digits than the column's precision (123.0 for 123.4 with
// three significant digits), the last one the precision allows.
bool NumberMatches(const LogNumber& number, double value, int precision);
