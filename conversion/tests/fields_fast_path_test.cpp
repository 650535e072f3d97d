// The number readers' shortcuts for plain decimals and plain integers
// against from_chars and the general reader, and the field list's views
// against its copies.
#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

#include "conversion/fields.h"
#include "conversion/numbers.h"

namespace {

#if defined(__SANITIZE_ADDRESS__) || !defined(NDEBUG)
constexpr int kTexts = 20'000;
#else
constexpr int kTexts = 300'000;
#endif

// A random source number: an optional sign, 1 to 18 digits (past 15 the
// general reader takes over) and a separator at a random place or none.
std::string RandomDecimal(std::mt19937_64& random) {
  std::string text;
  const auto sign = random() % 3;
  if (sign == 1) text += '-';
  if (sign == 2) text += '+';
  const int digits = 1 + static_cast<int>(random() % 18);
  const int point = static_cast<int>(random() % (digits + 2)) - 1;  // -1: none
  for (int i = 0; i < digits; ++i) {
    if (i == point) text += '.';
    text += static_cast<char>('0' + random() % 10);
  }
  if (point == digits) text += '.';
  return text;
}

TEST(ReadNumber, PlainDecimalsReadExactlyAsFromChars) {
  std::mt19937_64 random(7);
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = RandomDecimal(random);
    const std::string plain = text[0] == '+' ? text.substr(1) : text;
    double expected = 0;
    const auto result = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
    ASSERT_EQ(result.ec, std::errc()) << text;
    const double read = ReadNumber(text, ".");
    ASSERT_EQ(std::bit_cast<std::uint64_t>(read), std::bit_cast<std::uint64_t>(expected)) << text;
    std::string comma = text;
    for (char& c : comma) c = c == '.' ? ',' : c;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(ReadNumber(comma, ",")),
              std::bit_cast<std::uint64_t>(expected))
        << comma;
  }
}

TEST(ReadNumber, NegativeZeroKeepsItsSign) {
  EXPECT_TRUE(std::signbit(ReadNumber("-0.0", ".")));
  EXPECT_FALSE(std::signbit(ReadNumber("+0.0", ".")));
}

// An integer text: mostly plain digits of every length around the
// shortcut's limit of nine, and now and then a sign, a hexadecimal prefix or
// a stray character, which the general reader takes.
std::string RandomIntegerText(std::mt19937_64& random) {
  static const char* const kPrefixes[] = {"", "", "", "", "", "-", "+", "$", "x", "0x", "0X"};
  static const char kStray[] = {' ', '.', 'a', 'F', 'g', '\0', '-'};
  std::string text = kPrefixes[random() % std::size(kPrefixes)];
  const int digits = static_cast<int>(random() % 13);
  for (int i = 0; i < digits; ++i) text += static_cast<char>('0' + random() % 10);
  if (random() % 8 == 0 && !text.empty()) {
    text[random() % text.size()] = kStray[random() % std::size(kStray)];
  }
  return text;
}

// The value read, or the failure's message.
template <typename Read>
std::string Outcome(Read read, const std::string& text) {
  try {
    return std::to_string(read(text));
  } catch (const std::exception& error) {
    return std::string("failure: ") + error.what();
  }
}

TEST(ReadInteger, PlainDigitsReadAsTheGeneralReaderReadsThem) {
  std::mt19937_64 random(11);
  int plain = 0;
  for (int i = 0; i < kTexts; ++i) {
    const std::string text = RandomIntegerText(random);
    ASSERT_EQ(Outcome(ReadInteger, text), Outcome(ReadIntegerGeneral, text)) << text;
    plain += text.find_first_not_of("0123456789") == std::string::npos ? 1 : 0;
  }
  // Both sides of the shortcut were reached.
  EXPECT_GT(plain, kTexts / 4);
  EXPECT_GT(kTexts - plain, kTexts / 4);
  for (const char* text : {"0", "000000000", "999999999", "1000000000", "2147483647", "2147483648",
                           "-2147483648", "-2147483649", ""}) {
    EXPECT_EQ(Outcome(ReadInteger, text), Outcome(ReadIntegerGeneral, text)) << text;
  }
}

TEST(FieldList, ViewsAndCopiesAgree) {
  FieldList fields;
  fields.Split(" 1  7 \"say \"\"hi\"\"\"x  \"\" 63.7\t\"open");
  ASSERT_EQ(fields.size(), 7u);
  const char* expected[] = {"1", "7", "say \"hi\"", "x", "", "63.7", "open"};
  for (std::size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(fields.view(i), expected[i]) << i;
    EXPECT_EQ(fields.at(i), expected[i]) << i;
  }
  // A reference from at() stays valid while other fields are asked for.
  const std::string& first = fields.at(0);
  for (std::size_t i = 1; i < fields.size(); ++i) (void)fields.at(i);
  EXPECT_EQ(first, "1");
  EXPECT_THROW((void)fields.view(7), std::exception);
}

}  // namespace
