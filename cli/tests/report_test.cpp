#include "cli/report.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

TEST(ReportCsv, OddNamesAreQuotedAndMissingFiguresLeftEmpty) {
  FileSummary empty;
  empty.name = "12023,\"a\"lg.txt";
  empty.year = 2023;
  empty.month = 1;
  empty.linesRead = 1;
  empty.linesSkipped = 1;
  empty.problems = 1;
  FileSummary gaps;
  gaps.name = "122023lg.txt";
  gaps.year = 2023;
  gaps.month = 12;
  for (const Timestamp& t : {Timestamp{2023, 12, 1, 0, 0}, Timestamp{2023, 12, 1, 2, 0},
                             Timestamp{2023, 12, 1, 1, 0}, Timestamp{2023, 12, 1, 1, 0}}) {
    gaps.timestamps.Add(t, ++gaps.linesRead);
  }
  gaps.linesConverted = 4;
  gaps.firstTimestamp = Timestamp{2023, 12, 1, 0, 0};
  gaps.lastTimestamp = Timestamp{2023, 12, 1, 1, 0};
  EXPECT_EQ(ReportCsv({empty, gaps}),
            "main log,month,lines read,converted,skipped,problems,first time stamp,last time "
            "stamp,gaps over 1 h,longest gap start,longest gap minutes,repeated,backward,existing "
            "lines kept,converted lines already present,verified\r\n"
            "\"12023,\"\"a\"\"lg.txt\",2023-01,1,0,1,1,,,0,,,0,0,0,0,\r\n"
            "122023lg.txt,2023-12,4,4,0,0,2023-12-01T00:00,2023-12-01T01:00,1,2023-12-01T00:00,"
            "120,1,1,0,0,\r\n");
}

TEST(PrintFileSummary, ACleanMonthIsOneLine) {
  FileSummary f;
  f.name = "12023lg.txt";
  f.linesConverted = 1;
  f.firstTimestamp = f.lastTimestamp = Timestamp{2023, 1, 1, 0, 0};
  f.timestamps.Add(*f.firstTimestamp, 1);
  std::ostringstream out;
  PrintFileSummary(out, f);
  EXPECT_EQ(out.str(), "12023lg.txt: 1 line converted, 2023-01-01 00:00 to 2023-01-01 00:00\n");
}

}  // namespace
