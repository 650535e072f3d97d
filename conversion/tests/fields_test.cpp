/*
 * Tests the field splitter, the integer reader and the number reader on small fixed tables,
 * checking both the values they return and the exact ConversionError messages on failure.
 * SplitToVector copies every field out through at(), so each split line is compared with one
 * vector of strings. ReadNumber takes its decimal separator as a string, which may be more than
 * one byte.
 */
#include "conversion/fields.h"
#include "conversion/numbers.h"

#include <gtest/gtest.h>

#include <vector>

#include "conversion/errors.h"

namespace {

// A line with no fields gives an empty vector, since size() is then zero and the loop never runs.
std::vector<std::string> SplitToVector(std::string_view line) {
  FieldList fields;
  fields.Split(line);
  std::vector<std::string> result;
  for (std::size_t i = 0; i < fields.size(); ++i) result.push_back(fields.at(i));
  return result;
}

using Fields = std::vector<std::string>;

TEST(FieldList, SplitsOnRunsOfBlanksAndControlCharacters) {
  // Blanks, tabs and control bytes below 0x20 all separate fields. A quote opening a field starts
  // a quoted field, where a doubled quote stands for one quote, the closing quote ends the field
  // even with no blank after it, and an unclosed quote runs to the line's end. A quote inside an
  // unquoted field stays literal, and UTF-8 bytes pass through as field text.
  const std::pair<std::string_view, Fields> cases[] = {
      {" 1  7 2023  0  0 63.7  79", {"1", "7", "2023", "0", "0", "63.7", "79"}},
      {"a\tb\x01\x1f c  ", {"a", "b", "c"}},
      {"", {}},
      {"   \t ", {}},
      {"\"two words\" x", {"two words", "x"}},
      {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
      {"\"unclosed rest of line", {"unclosed rest of line"}},
      {"\"ab\"cd e", {"ab", "cd", "e"}},
      {"\"\" x", {"", "x"}},
      {"ab\"cd\" e", {"ab\"cd\"", "e"}},
      {std::string_view("a b\0c d", 7), {"a", "b"}},  // NUL ends the line
      {"caf\xC3\xA9 \xE2\x82\xAC", {"caf\xC3\xA9", "\xE2\x82\xAC"}},
  };
  for (const auto& [line, expected] : cases) EXPECT_EQ(SplitToVector(line), expected) << line;
}

TEST(FieldList, IndexBeyondTheLastFieldFails) {
  FieldList fields;
  fields.Split("0 1 2");
  EXPECT_EQ(fields.at(2), "2");
  // Asking for index 16 of three fields must throw ConversionError with the index in its message;
  // FAIL() runs only if nothing is thrown.
  try {
    (void)fields.at(16);
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "List index out of bounds (16)");
  }
}

TEST(ReadInteger, AcceptsDecimalAndHexadecimal) {
  // A sign may come before any of the hexadecimal prefixes $, x, X, 0x and 0X, and leading zeros
  // are allowed; both ends of the 32-bit range are accepted.
  const std::pair<std::string_view, std::int32_t> cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {"007", 7},
      {"$ff", 255},
      {"xFF", 255},
      {"X10", 16},
      {"0x1A", 26},
      {"0X1a", 26},
      {"-$10", -16},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(ReadInteger(text), expected) << text;
}

TEST(ReadInteger, RejectsWithTheIntegerMessage) {
  // "2147483648" is one past the 32-bit maximum, and a leading blank, a lone sign or prefix, a
  // fraction or an exponent is rejected.
  for (std::string_view text :
       {"", "-", "1.5", "12a", " 1", "bclg", "$", "0x", "2147483648", "99999999999", "1e3"}) {
    try {
      ReadInteger(text);
      ADD_FAILURE() << text;
    } catch (const ConversionError& e) {
      // The integer message wraps the text in doubled single quotes, unlike the floating point
      // message below, which uses single ones.
      EXPECT_EQ(e.what(), "''" + std::string(text) + "'' is not a valid integer value");
    }
  }
}

TEST(ReadNumber, AcceptsSignDigitsSeparatorAndExponent) {
  // "1e-400" underflows quietly to zero, while "1e400" is rejected below; the last case uses a
  // two-byte separator.
  const std::tuple<std::string_view, std::string_view, double> cases[] = {
      {"12.5", ".", 12.5},
      {"12,5", ",", 12.5},
      {"-0.5", ".", -0.5},
      {"+3", ".", 3},
      {".5", ".", 0.5},
      {"5.", ".", 5},
      {"1e3", ".", 1000},
      {"1.5E-2", ".", 0.015},
      {"2E+2", ".", 200},
      {"1e-400", ".", 0},
      {"0.0", ".", 0},
      {"29.867", ".", 29.867},
      {"1\xD9\xAB"
       "5",
       "\xD9\xAB", 1.5},
  };
  for (const auto& [text, sep, expected] : cases) {
    EXPECT_EQ(ReadNumber(text, sep), expected) << text;
  }
}

TEST(ReadNumber, RejectsWithTheFloatingPointMessage) {
  // "12.5" fails with "," because only the given separator counts as a decimal point; infinity,
  // NaN and hexadecimal floats are not accepted.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"abc", "."},   {"", "."},      {"12.5", ","}, {"1e", "."},    {"inf", "."}, {"nan", "."},
      {"0x1p3", "."}, {"1.2.3", "."}, {"--1", "."},  {"1e400", "."}, {".", "."},   {"1 2", "."},
  };
  for (const auto& [text, sep] : cases) {
    try {
      ReadNumber(text, sep);
      ADD_FAILURE() << text;
    } catch (const ConversionError& e) {
      EXPECT_EQ(e.what(), "'" + std::string(text) + "' is not a valid floating point value");
    }
  }
  // Beyond the 32-bit float range a single-precision field fails the same way.
  EXPECT_THROW(ReadSingle("1e39", "."), ConversionError);
  // 3.4e38 lies just inside the largest float, about 3.40282e38, so it reads without error.
  EXPECT_EQ(ReadSingle("3.4e38", "."), 3.4e38f);
}

TEST(ReplaceDecimalPoints, ReplacesEveryPoint) {
  // Every '.' is replaced, even one that is not inside a number.
  EXPECT_EQ(ReplaceDecimalPoints("1.5 2.25 x.y", ","), "1,5 2,25 x,y");
  EXPECT_EQ(ReplaceDecimalPoints("1.5", "."), "1.5");
}

}  // namespace
