// The integer and number readers against plain readings of their grammar:
// what one accepts the other accepts, with the same value, and a rejected
// text fails with the reader's message only. The first byte of the input
// chooses the decimal separator.
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/errors.h"
#include "conversion/fields.h"
#include "conversion/numbers.h"
#include "fuzz_check.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) { return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// An optional sign, then decimal digits or a "$", "x" or "0x" prefix before
// hexadecimal digits; the value must fit 32 bits.
std::optional<std::int32_t> ReferenceInteger(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  int base = 10;
  if (text.starts_with("0x") || text.starts_with("0X")) {
    base = 16;
    text.remove_prefix(2);
  } else if (text.starts_with('$') || text.starts_with('x') || text.starts_with('X')) {
    base = 16;
    text.remove_prefix(1);
  }
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (base == 16 ? !IsHexDigit(c) : !IsDigit(c)) return std::nullopt;
  }
  while (text.size() > 1 && text[0] == '0') text.remove_prefix(1);
  std::uint64_t magnitude = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  const std::int64_t limit = negative ? std::int64_t{1} << 31 : (std::int64_t{1} << 31) - 1;
  if (magnitude > static_cast<std::uint64_t>(limit)) return std::nullopt;
  const auto value = static_cast<std::int64_t>(magnitude);
  return static_cast<std::int32_t>(negative ? -value : value);
}

// The text of a number in C form ("." as decimal point) when it follows the
// grammar: sign, digits, separator and digits (one digit at least), then E
// or e, sign and digits.
std::optional<std::string> NumberGrammar(std::string_view text, std::string_view sep) {
  std::string c;
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) c += text[i++];
  std::size_t digits = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i, ++digits) c += text[i];
  if (text.substr(i).starts_with(sep)) {
    c += '.';
    for (i += sep.size(); i < text.size() && IsDigit(text[i]); ++i, ++digits) c += text[i];
  }
  if (digits == 0) return std::nullopt;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    c += text[i++];
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) c += text[i++];
    std::size_t exponentDigits = 0;
    for (; i < text.size() && IsDigit(text[i]); ++i, ++exponentDigits) c += text[i];
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != text.size()) return std::nullopt;
  return c;
}

bool SameDouble(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// what() of a failure is a C string: a message stops at a NUL character of
// the text it quotes.
bool SameMessage(const char* what, const std::string& expected) {
  return what == expected.substr(0, expected.find('\0'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static constexpr std::string_view kSeparators[] = {".", ",", "\xD9\xAB"};
  const std::string_view sep = kSeparators[data[0] % 3];
  const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);

  const std::optional<std::int32_t> integer = ReferenceInteger(text);
  try {
    const std::int32_t value = ReadInteger(text);
    FUZZ_CHECK(integer && *integer == value, text + " read as " + std::to_string(value));
  } catch (const ConversionError& error) {
    FUZZ_CHECK(!integer, text + " rejected");
    FUZZ_CHECK(SameMessage(error.what(), "''" + text + "'' is not a valid integer value"),
               error.what());
  }

  const std::string numberMessage = "'" + text + "' is not a valid floating point value";
  const std::optional<std::string> cText = NumberGrammar(text, sep);
  std::optional<double> reference;
  if (cText) reference = std::strtod(cText->c_str(), nullptr);
  try {
    const double value = ReadNumber(text, sep);
    FUZZ_CHECK(reference, text + " accepted");
    // Beyond the double range a number fails; below its normal range it
    // reads as the nearest value or as zero.
    FUZZ_CHECK(!std::isinf(*reference), text + " beyond the range accepted");
    if (std::fpclassify(*reference) == FP_SUBNORMAL) {
      FUZZ_CHECK(SameDouble(value, *reference) || value == 0, text);
    } else {
      FUZZ_CHECK(SameDouble(value, *reference), text);
    }
    try {
      const float single = ReadSingle(text, sep);
      FUZZ_CHECK(!std::isinf(static_cast<float>(value)), text);
      FUZZ_CHECK(single == static_cast<float>(value), text);
    } catch (const ConversionError& error) {
      FUZZ_CHECK(std::isinf(static_cast<float>(value)), text + " rejected as a float");
      FUZZ_CHECK(SameMessage(error.what(), numberMessage), error.what());
    }
  } catch (const ConversionError& error) {
    FUZZ_CHECK(!reference || std::isinf(*reference), text + " rejected");
    FUZZ_CHECK(SameMessage(error.what(), numberMessage), error.what());
  }
  return 0;
}
