/*
 * Checks the report's comma-separated form and the printed month summary on FileSummary values
 * built by hand, with no conversion run. The report test puts a month with nothing converted
 * beside one with gaps and disordered time stamps. It expects names with commas or quotes to be
 * quoted, and figures that do not exist to be left empty. The summary tests follow the companions
 * line through every mix of present logs, and the wording for one or several lines of another
 * month.
 */
#include "cli/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ReportCsv, OddNamesAreQuotedAndMissingFiguresLeftEmpty) {
  // Nothing is converted here, so the time stamp and longest-gap columns come out empty, while the
  // counts show 0.
  FileSummary empty;
  // A comma and quotes in the name force quoting: each quote is doubled and the whole field
  // wrapped, giving "12023,""a""lg.txt".
  empty.name = "12023,\"a\"lg.txt";
  empty.year = 2023;
  empty.month = 1;
  empty.linesRead = 1;
  empty.linesSkipped = 1;
  empty.problems = 1;
  empty.vantageLog = "12023vantage,log.txt";
  FileSummary gaps;
  gaps.name = "122023lg.txt";
  gaps.year = 2023;
  gaps.month = 12;
  // The stamps 00:00, 02:00, 01:00, 01:00 give one gap over an hour (00:00 to 02:00, 120 minutes,
  // starting 00:00), one going backward (02:00 to 01:00) and one repeat (01:00 twice); linesRead
  // counts up to 4.
  for (const Timestamp& t : {Timestamp{2023, 12, 1, 0, 0}, Timestamp{2023, 12, 1, 2, 0},
                             Timestamp{2023, 12, 1, 1, 0}, Timestamp{2023, 12, 1, 1, 0}}) {
    gaps.timestamps.Add(t, ++gaps.linesRead);
  }
  gaps.linesConverted = 4;
  gaps.firstTimestamp = Timestamp{2023, 12, 1, 0, 0};
  gaps.lastTimestamp = Timestamp{2023, 12, 1, 1, 0};
  gaps.indoorLog = "122023indoorlog.txt";
  gaps.extraSensorsLog = "122023vantageextrasensorslog.csv";
  // One line of another month, which the report's last column shows as 1.
  gaps.otherMonth.Add(4, Timestamp{2024, 1, 1, 0, 0}, Timestamp{2023, 12, 1, 0, 0});
  EXPECT_EQ(
      ReportCsv({empty, gaps}),
      "main log,month,lines read,converted,skipped,problems,first time stamp,last time "
      "stamp,gaps over 1 h,longest gap start,longest gap minutes,repeated,backward,existing "
      "lines kept,converted lines already present,verified,indoor log,vantage log,"
      "extra-sensors log,lines of another month\r\n"
      "\"12023,\"\"a\"\"lg.txt\",2023-01,1,0,1,1,,,0,,,0,0,0,0,,,\"12023vantage,log.txt\",,0\r\n"
      "122023lg.txt,2023-12,4,4,0,0,2023-12-01T00:00,2023-12-01T01:00,1,2023-12-01T00:00,"
      "120,1,1,0,0,,122023indoorlog.txt,,122023vantageextrasensorslog.csv,1\r\n");
}

TEST(PrintFileSummary, ACleanMonthIsOneLineAndItsCompanions) {
  FileSummary f;
  f.name = "12023lg.txt";
  f.linesConverted = 1;
  f.firstTimestamp = f.lastTimestamp = Timestamp{2023, 1, 1, 0, 0};
  f.timestamps.Add(*f.firstTimestamp, 1);
  // Each case sets the three companions; the part after the semicolon names only the kinds that
  // are missing, and drops out when all three are present.
  const struct {
    const char *indoor, *vantage, *extraSensors, *companions;
  } cases[] = {
      {"", "", "", "none; no indoor, vantage or extra-sensors log"},
      {"12023indoorlog.txt", "", "", "12023indoorlog.txt; no vantage or extra-sensors log"},
      {"", "12023vantagelogcsv.csv", "", "12023vantagelogcsv.csv; no indoor or extra-sensors log"},
      {"12023indoorlog.txt", "12023vantagelog.txt", "",
       "12023indoorlog.txt, 12023vantagelog.txt; no extra-sensors log"},
      {"12023indoorlog.txt", "12023vantagelog.txt", "12023vantageextrasensorslog.csv",
       "12023indoorlog.txt, 12023vantagelog.txt, 12023vantageextrasensorslog.csv"},
  };
  // The same summary is reused, so each case must set all three companion names.
  for (const auto& c : cases) {
    f.indoorLog = c.indoor;
    f.vantageLog = c.vantage;
    f.extraSensorsLog = c.extraSensors;
    std::ostringstream out;
    PrintFileSummary(out, f);
    EXPECT_EQ(out.str(), std::string("12023lg.txt: 1 line converted, 2023-01-01 00:00 to "
                                     "2023-01-01 00:00\n  companions: ") +
                             c.companions + "\n");
  }
}

TEST(PrintFileSummary, LinesOfAnotherMonthAreCountedAndTheFirstNamed) {
  FileSummary f;
  f.name = "12023lg.txt";
  // With one such line the summary names its line and time stamp; with two it counts them and
  // names only the first.
  f.otherMonth.Add(44641, Timestamp{2023, 2, 1, 0, 0}, Timestamp{2023, 1, 1, 0, 0});
  std::ostringstream one;
  PrintFileSummary(one, f);
  EXPECT_TRUE(one.str().ends_with("\n  1 line of another month, at line 44641 (01/02/23 00:00)\n"))
      << one.str();
  f.otherMonth.Add(44642, Timestamp{2023, 2, 1, 0, 1}, Timestamp{2023, 1, 1, 0, 1});
  std::ostringstream two;
  PrintFileSummary(two, f);
  EXPECT_TRUE(two.str().ends_with(
      "\n  2 lines of another month, the first at line 44641 (01/02/23 00:00)\n"))
      << two.str();
}

}  // namespace
