/*
 * Checks how the day, month and year fields of a line give its own timestamp, keeping the file's
 * month whenever they make no valid date. It also checks how lines that fall in another month are
 * counted, with the first of them kept.
 */
#include "conversion/other_month_lines.h"

#include <gtest/gtest.h>

namespace {

TEST(OwnTimestamp, TakesTheLinesYearAndMonthWhenTheyGiveADate) {
  const Timestamp stamped{2023, 1, 1, 0, 0};
  const struct {
    const char* line;
    Timestamp own;
  } cases[] = {
      {" 1  1 2023  0  0 38.5", {2023, 1, 1, 0, 0}},
      {" 1  2 2023  0  0 38.5", {2023, 2, 1, 0, 0}},
      {" 1 12 2022  0  0", {2022, 12, 1, 0, 0}},
      // Fields that do not tell leave the file's month, and nothing fails.
      {" 1  x 2023  0  0", {2023, 1, 1, 0, 0}},
      {" 1  2 20x3  0  0", {2023, 1, 1, 0, 0}},
      {" 1  2", {2023, 1, 1, 0, 0}},
      {" 1 13 2023  0  0", {2023, 1, 1, 0, 0}},
      {" 1  2    0  0  0", {2023, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    FieldList fields;
    fields.Split(c.line);
    // Each line is split into fields and judged against a stamp of 1 January 2023; month 13, year
    // 0 or a missing year all leave that stamp.
    EXPECT_EQ(OwnTimestamp(fields, stamped), c.own) << c.line;
  }
  // A day that the line's own month lacks: the file's month.
  FieldList fields;
  fields.Split("31  2 2023  0  0");
  EXPECT_EQ(OwnTimestamp(fields, Timestamp{2023, 1, 31, 0, 0}), (Timestamp{2023, 1, 31, 0, 0}));
}

TEST(OtherMonthLines, CountsTheLinesOfAnotherMonthAndKeepsTheFirst) {
  const Timestamp january{2023, 1, 31, 23, 59};
  OtherMonthLines lines;
  lines.Add(1, january, january);
  EXPECT_EQ(lines.count(), 0);
  EXPECT_FALSE(lines.first());
  // Only the month differs here and only the year in the next call; both are counted.
  lines.Add(44641, Timestamp{2023, 2, 1, 0, 0}, Timestamp{2023, 1, 1, 0, 0});
  lines.Add(44642, Timestamp{2022, 1, 1, 0, 1}, Timestamp{2023, 1, 1, 0, 1});
  lines.Add(44643, january, january);
  EXPECT_EQ(lines.count(), 2);
  EXPECT_EQ(lines.first()->line, 44641);
  EXPECT_EQ(lines.first()->timestamp, (Timestamp{2023, 2, 1, 0, 0}));
}

}  // namespace
