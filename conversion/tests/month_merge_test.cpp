// Reading existing monthly and extra logs back, and merging a month's
// converted lines into them.
#include "conversion/month_merge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/log_read_back.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

const LogSeparators kSeparators{",", ".", "/", ":"};

// The places count decimal exponents: firstPlace is one above the leading nonzero digit and
// lastPlace is the last written digit, so "1013.20" spans 4 to -2 and "-2.5E-3" (0.0025) spans -2
// to -4.
TEST(ReadLogNumber, GivesTheValueAndThePlacesOfItsDigits) {
  struct Case {
    const char* text;
    double value;
    bool zero;
    int firstPlace, lastPlace;
  };
  const Case cases[] = {{"5.3", 5.3, false, 1, -1},
                        {"-0.05", -0.05, false, -1, -2},
                        {"87", 87, false, 2, 0},
                        {"1013.20", 1013.2, false, 4, -2},
                        {"0.00", 0, true, 0, -2},
                        {"0", 0, true, 0, 0},
                        {"1E3", 1000, false, 4, 3},
                        {"1.23E3", 1230, false, 4, 1},
                        {"1.2346E5", 123460, false, 6, 1},
                        {"1E03", 1000, false, 4, 3},
                        {"-2.5E-3", -0.0025, false, -2, -4}};
  for (const Case& c : cases) {
    const std::optional<LogNumber> n = ReadLogNumber(c.text, ".");
    ASSERT_TRUE(n) << c.text;
    EXPECT_DOUBLE_EQ(n->value, c.value) << c.text;
    EXPECT_EQ(n->zero, c.zero) << c.text;
    // A zero has no leading digit, so only lastPlace is compared; it still follows the written
    // places, -2 for "0.00".
    if (!c.zero) {
      EXPECT_EQ(n->firstPlace, c.firstPlace) << c.text;
    }
    EXPECT_EQ(n->lastPlace, c.lastPlace) << c.text;
  }
  // The separator passed in decides the decimal mark: "5,3" reads with "," and is refused with
  // ".".
  EXPECT_DOUBLE_EQ(ReadLogNumber("5,3", ",")->value, 5.3);
}

TEST(ReadLogNumber, RefusesWhatTheWritersNeverWrite) {
  // Each form is refused outright: lowercase e, a sign other than minus after E, a leading plus, a
  // point without digits on both sides, spaces, trailing text, hexadecimal and INF or NAN.
  for (const char* text : {"", "-", "+5", "5.", ".5", "5,3", "1e3", "1E", "1E+3", "5.3x", " 5",
                           "INF", "NAN", "0x10", "5..3"}) {
    EXPECT_FALSE(ReadLogNumber(text, ".")) << text;
  }
}

// A monthly-log line of January 2023 with the given time stamp, its 25
// other fields all "1.0".
std::string LogLine(const std::string& stamp, const std::string& sep = ",") {
  // The stamp supplies the date and time fields, so 2 + 25 makes the 27 fields the reader expects;
  // for 14 stamp characters the line is 114 bytes.
  std::string line = stamp;
  for (int i = 0; i < 25; ++i) line += sep + "1.0";
  return line;
}

TEST(ReadExistingLogLine, TellsWhyALineCannotBeRead) {
  struct Case {
    std::string line;
    const char* reason;  // empty: readable
  };
  // A time stamp must be a real minute of the month asked for, with two-digit day and hour, so a
  // day of 32, an hour of 24, a day written "1" and another month all fail alike.
  const std::vector<Case> cases = {
      {LogLine("15/01/23,11:00"), ""},
      {LogLine("15/01/23,11:00") + ",7", ""},  // more fields than ours: a later version's
      {LogLine("15.01.23,11:00"),
       "its time stamp \"15.01.23,11:00\" is not a minute of 01/23 written dd/mm/yy,hh:mm"},
      {LogLine("15/02/23,11:00"),
       "its time stamp \"15/02/23,11:00\" is not a minute of 01/23 written dd/mm/yy,hh:mm"},
      {LogLine("32/01/23,11:00"),
       "its time stamp \"32/01/23,11:00\" is not a minute of 01/23 written dd/mm/yy,hh:mm"},
      {LogLine("15/01/23,24:00"),
       "its time stamp \"15/01/23,24:00\" is not a minute of 01/23 written dd/mm/yy,hh:mm"},
      {LogLine("1/01/23,11:00"),
       "its time stamp \"1/01/23,11:00\" is not a minute of 01/23 written dd/mm/yy,hh:mm"},
      {LogLine("15/01/23;11:00", ";"), "it has 1 field where 27 are expected"},
      {"15/01/23,11:00,5.3,87", "it has 4 fields where 27 are expected"},
      {LogLine("15/01/23,11:00").replace(16, 1, std::string(1, '\0')),
       "it holds 1 NUL byte, which no line of a log has"},
      {std::string(300, '\0'), "it holds 300 NUL bytes, which no line of a log has"},
  };
  for (const Case& c : cases) {
    // The 27 is the field count, and 2023 and 1 are the year and month every stamp must fall in.
    const ReadLogLine read = ReadExistingLogLine(c.line, kSeparators, 27, 2023, 1);
    EXPECT_EQ(read.reason, c.reason) << c.line;
    EXPECT_EQ(read.minute.has_value(), *c.reason == '\0') << c.line;
  }
  // The minute counts from the month's start: day 15 at 11:00 is 14 whole days and 11 hours, (14 ×
  // 24 + 11) × 60 = 20820.
  EXPECT_EQ(ReadExistingLogLine(LogLine("15/01/23,11:00"), kSeparators, 27, 2023, 1).minute,
            (14 * 24 + 11) * 60);
}

class MonthMergeTest : public ::testing::Test {
 protected:
  // Each test's merge targets January 2023 with 27 fields, matching the lines LogLine builds.
  MonthMerge NewMerge() { return MonthMerge("/out/Jan23log.txt", 27, kSeparators, 2023, 1); }

  platform::MemoryFileSystem files;
};

// The existing log holds 12:00 before 11:00, yet the merged text puts every line in minute order;
// the converted 11:00 line gives way to the existing one.
TEST_F(MonthMergeTest, KeepsEveryExistingLineAndAddsTheMinutesItLacksInOrder) {
  files.AddFile("/out/Jan23log.txt", LogLine("15/01/23,12:00") + "\r\n" +
                                         LogLine("15/01/23,11:00") + "\r\n" +
                                         LogLine("15/01/23,13:00") + "\r\n");
  MonthMerge merge = NewMerge();
  // An empty result means every existing line could be read.
  ASSERT_FALSE(merge.ReadExisting(files));
  EXPECT_TRUE(merge.existed());
  merge.AddConverted({2023, 1, 15, 10, 0}, "converted 10:00");
  merge.AddConverted({2023, 1, 15, 11, 0}, "converted 11:00");
  merge.AddConverted({2023, 1, 15, 12, 30}, "converted 12:30");
  merge.AddConverted({2023, 1, 1, 0, 0}, "converted 1st");
  merge.Merge();
  EXPECT_EQ(MergedText(merge), "converted 1st\r\nconverted 10:00\r\n" + LogLine("15/01/23,11:00") +
                                   "\r\n" + LogLine("15/01/23,12:00") + "\r\nconverted 12:30\r\n" +
                                   LogLine("15/01/23,13:00") + "\r\n");
  EXPECT_EQ(merge.existingKept(), 3);
  EXPECT_EQ(merge.alreadyPresent(), 1);
}

// Rerunning the merge on its own result changes nothing, which is what allows a folder to be
// converted twice.
TEST_F(MonthMergeTest, MergingTheResultWithTheSameLinesAgainChangesNothing) {
  files.AddFile("/out/Jan23log.txt", LogLine("15/01/23,11:00") + "\r\n");
  // Two converted lines share 10:00 and are both kept, while the converted 11:00 line yields to
  // the existing one.
  const std::vector<std::pair<Timestamp, std::string>> converted = {
      {{2023, 1, 15, 10, 0}, LogLine("15/01/23,10:00")},
      {{2023, 1, 15, 10, 0}, LogLine("15/01/23,10:00").replace(15, 3, "2.0")},  // a repeated minute
      {{2023, 1, 15, 11, 0}, LogLine("15/01/23,11:00").replace(15, 3, "3.0")}};
  std::string first;
  for (int run = 0; run < 2; ++run) {
    MonthMerge merge = NewMerge();
    ASSERT_FALSE(merge.ReadExisting(files));
    for (const auto& [t, text] : converted) merge.AddConverted(t, text);
    merge.Merge();
    if (run == 0) {
      first = MergedText(merge);
      EXPECT_EQ(merge.alreadyPresent(), 1);
      // The merged text is put in place of the log, so the second run reads it back; there all
      // three converted minutes are already present.
      files.AddFile("/out/Jan23log.txt", first);
    } else {
      EXPECT_EQ(MergedText(merge), first);
      EXPECT_EQ(merge.alreadyPresent(), 3);
    }
  }
  EXPECT_EQ(Lines(first), (std::vector<std::string>{converted[0].second, converted[1].second,
                                                    LogLine("15/01/23,11:00")}));
}

TEST_F(MonthMergeTest, TakesAnyLineEndAndKeepsEmptyLinesWhereTheyStand) {
  // An empty line leads, LF alone ends 11:00, CR LF ends an empty line, CR alone ends 12:00 and
  // 13:00 has no end at all; the merge ends every line with CR LF.
  files.AddFile("/out/Jan23log.txt", "\r\n" + LogLine("15/01/23,11:00") + "\n\r\n" +
                                         LogLine("15/01/23,12:00") + "\r" +
                                         LogLine("15/01/23,13:00"));
  MonthMerge merge = NewMerge();
  std::vector<std::string> existing;
  // The callback is set before ReadExisting and gets each nonempty line without its end, so empty
  // lines are neither passed on nor counted as kept.
  merge.OnExistingLine([&](std::string_view line) { existing.emplace_back(line); });
  ASSERT_FALSE(merge.ReadExisting(files));
  merge.AddConverted({2023, 1, 15, 11, 30}, "converted 11:30");
  merge.AddConverted({2023, 1, 15, 12, 0}, "converted 12:00");
  merge.Merge();
  // The 11:30 line lands after the empty line that follows 11:00, since that empty line stays
  // where it stood.
  EXPECT_EQ(MergedText(merge), "\r\n" + LogLine("15/01/23,11:00") + "\r\n\r\nconverted 11:30\r\n" +
                                   LogLine("15/01/23,12:00") + "\r\n" + LogLine("15/01/23,13:00") +
                                   "\r\n");
  EXPECT_EQ(merge.existingKept(), 3);
  EXPECT_EQ(merge.alreadyPresent(), 1);
  EXPECT_FALSE(merge.byteOrderMark());
  EXPECT_EQ(existing,
            (std::vector<std::string>{LogLine("15/01/23,11:00"), LogLine("15/01/23,12:00"),
                                      LogLine("15/01/23,13:00")}));
}

// A byte order mark at the start is no part of the first line: the line
// reads, and the merge keeps the mark for the merged log.
TEST_F(MonthMergeTest, ReadsPastAByteOrderMarkAndKeepsIt) {
  files.AddFile("/out/Jan23log.txt", "\xEF\xBB\xBF" + LogLine("15/01/23,11:00") + "\r\n");
  MonthMerge merge = NewMerge();
  ASSERT_FALSE(merge.ReadExisting(files));
  EXPECT_TRUE(merge.byteOrderMark());
  merge.Merge();
  // The merged lines themselves carry no mark; it is reported by byteOrderMark alone.
  EXPECT_EQ(MergedText(merge), LogLine("15/01/23,11:00") + "\r\n");
}

// The minutes both hold pair the first existing line of the minute with each
// converted line left out, as the converted lines come.
TEST_F(MonthMergeTest, SharedMinutesPairTheExistingAndTheConvertedLine) {
  // The second 11:00 line differs in its first value; only the first line of that minute is
  // paired.
  files.AddFile("/out/Jan23log.txt", LogLine("15/01/23,11:00") + "\r\n" +
                                         LogLine("15/01/23,11:00").replace(15, 3, "9.0") + "\r\n" +
                                         LogLine("15/01/23,12:00") + "\r\n");
  MonthMerge merge = NewMerge();
  ASSERT_FALSE(merge.ReadExisting(files));
  std::vector<std::pair<std::string, std::string>> shared;
  merge.OnSharedMinute([&](std::string_view existing, std::string_view converted) {
    shared.emplace_back(existing, converted);
  });
  merge.AddConverted({2023, 1, 15, 10, 0}, "converted 10:00");
  merge.AddConverted({2023, 1, 15, 11, 0}, "converted 11:00");
  merge.AddConverted({2023, 1, 15, 12, 0}, "converted 12:00");
  merge.Merge();
  EXPECT_EQ(shared, (std::vector<std::pair<std::string, std::string>>{
                        {LogLine("15/01/23,11:00"), "converted 11:00"},
                        {LogLine("15/01/23,12:00"), "converted 12:00"}}));
  // Only 11:00 and 12:00 count as present; the 10:00 line is simply added.
  EXPECT_EQ(merge.alreadyPresent(), 2);
}

// The existing log is read in chunks of 64 KiB: a CR LF split between two
// chunks ends one line, and the lines of the minutes that converted lines
// share, asked for out of order, are still the lines of the log.
TEST_F(MonthMergeTest, ReadsLinesAcrossChunksAndInAnyOrder) {
  const std::string first = LogLine("15/01/23,11:00") + "\r\n";
  const std::string second = LogLine("15/01/23,12:00");
  const std::string third = LogLine("15/01/23,13:00");
  constexpr std::size_t kChunk = 64 * 1024;
  // Empty lines ending in LF alone, so that the CR after the second line is
  // the last byte of the first chunk.
  const std::size_t empty = kChunk - 1 - first.size() - second.size();
  files.AddFile("/out/Jan23log.txt",
                first + std::string(empty, '\n') + second + "\r\n" + third + "\r\n");
  MonthMerge merge = NewMerge();
  std::vector<std::pair<std::string, std::string>> shared;
  merge.OnSharedMinute([&](std::string_view existing, std::string_view converted) {
    shared.emplace_back(existing, converted);
  });
  ASSERT_FALSE(merge.ReadExisting(files));
  // The converted lines come as 13:00, 11:00, 12:00, and the shared pairs follow that order, not
  // the log's.
  merge.AddConverted({2023, 1, 15, 13, 0}, "converted 13:00");
  merge.AddConverted({2023, 1, 15, 11, 0}, "converted 11:00");
  merge.AddConverted({2023, 1, 15, 12, 0}, "converted 12:00");
  merge.Merge();
  EXPECT_EQ(shared, (std::vector<std::pair<std::string, std::string>>{
                        {third, "converted 13:00"},
                        {LogLine("15/01/23,11:00"), "converted 11:00"},
                        {second, "converted 12:00"}}));
  std::string empties;
  for (std::size_t i = 0; i < empty; ++i) empties += "\r\n";
  EXPECT_EQ(MergedText(merge), first + empties + second + "\r\n" + third + "\r\n");
  // The LF-only line ends become CR LF, so the bytes differ even though no line is added.
  EXPECT_FALSE(merge.unchanged());
  EXPECT_EQ(merge.existingKept(), 3);
  EXPECT_EQ(merge.alreadyPresent(), 3);
}

// A log whose merged lines would be its own bytes need not be written; a
// line added, or a line end other than CR LF, makes it change.
TEST_F(MonthMergeTest, TellsWhenTheMergedLogIsTheExistingOne) {
  struct Case {
    std::string existing;
    bool addsALine;
    bool unchanged;
  };
  const std::string line = LogLine("15/01/23,11:00");
  // A mark and a trailing empty line still count as unchanged, while an LF end, a missing last end
  // or an empty log with a line to add do not.
  const Case cases[] = {
      {line + "\r\n", false, true}, {"\xEF\xBB\xBF" + line + "\r\n\r\n", false, true},
      {line + "\r\n", true, false}, {line + "\n", false, false},
      {line, false, false},         {"", false, false}};
  for (const Case& c : cases) {
    // Each case puts its own text in place of the previous case's log.
    files.AddFile("/out/Jan23log.txt", c.existing);
    MonthMerge merge = NewMerge();
    ASSERT_FALSE(merge.ReadExisting(files));
    merge.AddConverted({2023, 1, 15, 11, 0}, "converted 11:00");
    if (c.addsALine) merge.AddConverted({2023, 1, 15, 12, 0}, "converted 12:00");
    merge.Merge();
    EXPECT_EQ(merge.unchanged(), c.unchanged) << c.existing;
  }
}

TEST_F(MonthMergeTest, NamesTheFirstLineThatCannotBeRead) {
  files.AddFile("/out/Jan23log.txt", LogLine("15/01/23,11:00") + "\r\n\r\n" +
                                         LogLine("15/01/23,12:00").substr(0, 40) + "\r\n" +
                                         LogLine("15.01.23,13:00") + "\r\n");
  MonthMerge merge = NewMerge();
  const std::optional<MonthMerge::Unreadable> unreadable = merge.ReadExisting(files);
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->line, 3);
  EXPECT_EQ(unreadable->reason, "it has 9 fields where 27 are expected");
}

// A time read after a line of the same day is held to the same form as
// any other.
TEST_F(MonthMergeTest, ATimeAfterALineOfTheSameDayIsReadInFull) {
  for (const char* time : {"24:00", "11:60", "11.00", "11:0", "1:00", "11:000"}) {
    SCOPED_TRACE(time);
    const std::string stamp = std::string("15/01/23,") + time;
    files.AddFile("/out/Jan23log.txt",
                  LogLine("15/01/23,10:59") + "\r\n" + LogLine(stamp) + "\r\n");
    MonthMerge merge = NewMerge();
    const std::optional<MonthMerge::Unreadable> unreadable = merge.ReadExisting(files);
    ASSERT_TRUE(unreadable);
    EXPECT_EQ(unreadable->line, 2);
    // The reason may go on after a semicolon with a separator hint, so only its first part is
    // compared.
    EXPECT_EQ(unreadable->reason.substr(0, unreadable->reason.find(';')),
              "its time stamp \"" + stamp + "\" is not a minute of 01/23 written dd/mm/yy,hh:mm");
  }
}

// A line that reads with other separators says which, in the options of the
// command line.
TEST_F(MonthMergeTest, AnUnreadableLineNamesTheSeparatorsWithWhichItReads) {
  const std::string semicolons = LogLine("15/01/23;11:00", ";");
  files.AddFile("/out/Jan23log.txt", semicolons + "\r\n");
  MonthMerge merge = NewMerge();
  const std::optional<MonthMerge::Unreadable> unreadable = merge.ReadExisting(files);
  ASSERT_TRUE(unreadable);
  EXPECT_EQ(unreadable->line, 1);
  // With "," as the list separator the line is one field, and the hint after the semicolon names
  // the separator that would read it.
  EXPECT_EQ(unreadable->reason,
            "it has 1 field where 27 are expected; it is written with \";\" between fields: add "
            "--list-sep \";\" or a --locale that has it");
}

TEST_F(MonthMergeTest, AMonthWithoutALogHasOnlyItsConvertedLines) {
  MonthMerge merge = NewMerge();
  ASSERT_FALSE(merge.ReadExisting(files));
  // A missing log is not an error: ReadExisting succeeds and existed turns false.
  EXPECT_FALSE(merge.existed());
  merge.AddConverted({2023, 1, 2, 0, 0}, "b");
  merge.AddConverted({2023, 1, 1, 0, 0}, "a");
  merge.Merge();
  // The converted lines come out by minute, not in the order they were added.
  EXPECT_EQ(MergedText(merge), "a\r\nb\r\n");
  EXPECT_EQ(merge.existingKept(), 0);
  EXPECT_EQ(merge.alreadyPresent(), 0);
}

}  // namespace
