#include "conversion/fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "conversion/errors.h"

std::string ReplaceDecimalPoints(std::string_view AStr, std::string_view systemSeparator) {
  std::string result;
  result.reserve(AStr.size());
  for (char c : AStr) {
    if (c == '.') {
      result.append(systemSeparator);
    } else {
      result.push_back(c);
    }
  }
  return result;
}

namespace {

bool IsSeparator(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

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

}  // namespace

std::string& FieldList::Next() {
  if (count_ == items_.size()) items_.emplace_back();
  std::string& field = items_[count_++];
  field.clear();
  return field;
}

void FieldList::Split(std::string_view line) {
  count_ = 0;
  const std::size_t nul = line.find('\0');
  if (nul != std::string_view::npos) line = line.substr(0, nul);
  std::size_t i = 0;
  const std::size_t n = line.size();
  while (true) {
    while (i < n && IsSeparator(line[i])) ++i;
    if (i == n) return;
    std::string& field = Next();
    if (line[i] == '"') {
      ++i;
      while (i < n) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            field.push_back('"');
            i += 2;
            continue;
          }
          ++i;  // the closing quote; what follows starts the next field
          break;
        }
        field.push_back(line[i++]);
      }
    } else {
      const std::size_t start = i;
      while (i < n && !IsSeparator(line[i])) ++i;
      field.assign(line.substr(start, i - start));
    }
  }
}

const std::string& FieldList::at(std::size_t index) const {
  if (index >= count_) {
    throw ConversionError("List index out of bounds (" + std::to_string(index) + ")");
  }
  return items_[index];
}

std::int32_t ReadInteger(std::string_view text) {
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

double ReadNumber(std::string_view text, std::string_view decimalSep) {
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

float ReadSingle(std::string_view text, std::string_view decimalSep) {
  const float value = static_cast<float>(ReadNumber(text, decimalSep));
  if (std::isinf(value)) NotANumber(text);
  return value;
}

std::int32_t ReadIntegerField(const FieldList& fields, std::size_t index) {
  return ReadInteger(fields.at(index));
}

double ReadNumberField(const FieldList& fields, std::size_t index, std::string_view decimalSep) {
  return ReadNumber(fields.at(index), decimalSep);
}

float ReadSingleField(const FieldList& fields, std::size_t index, std::string_view decimalSep) {
  return ReadSingle(fields.at(index), decimalSep);
}
