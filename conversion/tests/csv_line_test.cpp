/*
 * Checks that CsvLineToText turns a comma-separated line into a text form that FieldList::Split
 * divides into the same fields as the blank-separated log line. FieldsOf takes either form through
 * the same steps: the CSV conversion, but only for CSV, then the replacement of decimal points,
 * then the split. The replacement comes after the conversion, so a comma used as decimal separator
 * is never read as a field separator. The tests pin fixed pairs, an embedded NUL, two separators
 * and 20000 random lines.
 */
#include "conversion/csv_line.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "conversion/fields.h"

namespace {

using Fields = std::vector<std::string>;

Fields FieldsOf(std::string line, const std::string& decimalSep, bool csv) {
  std::string buffer;
  if (csv) CsvLineToText(line, buffer);
  ReplaceDecimalPointsInPlace(line, decimalSep);
  FieldList fields;
  fields.Split(line);
  Fields result;
  for (std::size_t i = 0; i < fields.size(); ++i) result.push_back(fields.at(i));
  return result;
}

TEST(CsvLine, GivesTheFieldsOfTheTextForm) {
  const struct {
    const char* text;
    const char* csv;
  } cases[] = {
      // A main line, right-aligned in the text log.
      {" 1  1 2023  0  0 38.5  86 34.6 30.012   3.0   5.0 270   0.000 0.010 0.000 12.300  38.5",
       "1,1,2023,0,0,38.5,86,34.6,30.012,3.0,5.0,270,0.000,0.010,0.000,12.300,38.5"},
      {"1 1 2023 0 0 38.5", "1, 1, 2023, 0, 0, 38.5"},
      {"1 2 3", " 1 ,\t2  ,3 \r"},
      {"1 2", "1,2,"},
      {"1 2", "1,2, "},
      {"", ""},
      {"", "   "},
      {"-1.5e3 +7 $ff", "-1.5e3,+7,$ff"},
      {"\"two words\" x", "two words,x"},
      {"\"a,b\" c", "\"a,b\",c"},
      {"\"say \"\"hi\"\"\" x", "\"say \"\"hi\"\"\",x"},
      {"ab\"cd\" e", "ab\"cd\",e"},
      {"\"unclosed, rest\"", "\"unclosed, rest"},
      {"\"\" x", ",x"},
      {"a \"\" b", "a,,b"},
      {"a \"\" b", "a, ,b"},
      {"\"\"", ","},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.csv);
    EXPECT_EQ(FieldsOf(c.csv, ".", true), FieldsOf(c.text, ".", false));
  }
}

TEST(CsvLine, ANulEndsTheLine) {
  EXPECT_EQ(FieldsOf(std::string("a,b\0,c", 6), ".", true), (Fields{"a", "b"}));
}

TEST(CsvLine, ACommaAsDecimalSeparatorComesInAfterTheSplit) {
  // A separator of more than one byte replaces the "." whole.
  EXPECT_EQ(FieldsOf("12.5, 3, 0.25", ",", true), (Fields{"12,5", "3", "0,25"}));
  EXPECT_EQ(FieldsOf("12.5, 3", "\xD9\xAB", true), (Fields{"12\xD9\xAB"
                                                           "5",
                                                           "3"}));
}

// Any text line without quotes, its fields joined by commas with or without
// a blank, splits into the same fields.
TEST(CsvLine, RandomLinesGiveTheSameFieldsInBothForms) {
  std::mt19937 random(27);
  const std::string alphabet = "0123456789.-+eE$x\"abc";
  for (int round = 0; round < 20000; ++round) {
    Fields fields(random() % 20);
    std::string text, csv;
    for (std::string& field : fields) {
      const std::size_t length = 1 + random() % 8;
      for (std::size_t i = 0; i < length; ++i)
        field.push_back(alphabet[random() % alphabet.size()]);
      // A leading quote is replaced by '0', because at the start of a field it would open a quoted
      // field and the two forms would differ.
      if (field.front() == '"') field.front() = '0';  // a quote there starts a quoted field
      text += std::string(random() % 3, ' ') + field + " ";
      // No comma is written before the first field; the blank between fields is chosen at random.
      if (!csv.empty()) csv += random() % 2 ? ", " : ",";
      csv += field;
    }
    // The fields may contain '.', so both decimal separators must give equal results.
    const std::string sep = random() % 2 ? "." : ",";
    ASSERT_EQ(FieldsOf(csv, sep, true), FieldsOf(text, sep, false)) << csv;
  }
}

}  // namespace
