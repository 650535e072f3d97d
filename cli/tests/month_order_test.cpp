// --all goes month by month, whatever order the folder lists its files in:
// the summaries, the error log's lines and the report's rows follow the
// calendar.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cli/cli.h"
#include "conversion/tests/test_support.h"
#include "platform/testing/memory_file_system.h"
#include "run_cli.h"

namespace {

// A main log of the month with one good line and, when bad, one that cannot
// be read.
std::string MainLog(int month, bool bad = true) {
  char line[200];
  std::snprintf(line, sizeof line,
                " 1 %2d 2013  0  0  5.0  80  1.8 30.0 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n", month);
  std::string log = "header\r\n" + std::string(line);
  if (bad) {
    std::snprintf(line, sizeof line,
                  " 1 %2d 2013  0  1  x  80  1.8 30.0 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n", month);
    log += line;
  }
  return log;
}

TEST(MonthOrder, AllGoesByYearAndMonthWhateverTheListing) {
#ifdef _WIN32
  GTEST_SKIP() << "in-memory paths are POSIX paths";
#endif
  platform::MemoryFileSystem files;
  // Listed by name: 112013, 122013, 12013, 12014, 42013, 52013.
  for (const char* name :
       {"52013lg.txt", "12014lg.txt", "122013lg.txt", "42013lg.txt", "12013lg.txt"}) {
    const std::string digits(name, std::string(name).find("lg"));
    const int month = std::stoi(digits.substr(0, digits.size() - 4));
    files.AddFile(std::string("/wd/") + name, MainLog(month));
  }
  files.AddFolder("/out");
  // The report goes to the disk.
  const TempFolder folder;
  const CliResult r = RunCliWith(
      {"--all", "--jobs", "1", "--report", folder / "r.csv", "--output", "/out", "/wd"}, files);
  EXPECT_EQ(r.status, kExitProblems) << r.err << r.out;
  std::vector<std::string> summaries;
  std::istringstream out(r.out);
  for (std::string line; std::getline(out, line);) {
    if (line.find(" converted") != std::string::npos) summaries.push_back(line.substr(0, 12));
  }
  EXPECT_EQ(summaries, (std::vector<std::string>{"12013lg.txt:", "42013lg.txt:", "52013lg.txt:",
                                                 "122013lg.txt", "12014lg.txt:"}))
      << r.out;
  EXPECT_EQ(
      Lines(files.Contents("/out/errorlog.txt")),
      (std::vector<std::string>{"12013lg.txt line 2: 'x' is not a valid floating point value",
                                "42013lg.txt line 2: 'x' is not a valid floating point value",
                                "52013lg.txt line 2: 'x' is not a valid floating point value",
                                "122013lg.txt line 2: 'x' is not a valid floating point value",
                                "12014lg.txt line 2: 'x' is not a valid floating point value"}));
  const std::vector<std::string> rows = Lines(folder.Read("r.csv"));
  ASSERT_EQ(rows.size(), 6u);
  for (std::size_t i = 0; i < 5; ++i) {
    EXPECT_TRUE(rows[i + 1].starts_with(summaries[i].substr(0, summaries[i].find(':')) + ","))
        << rows[i + 1];
  }
}

// A run that a failure ends says which months it left as they were: the one
// in hand and those after it, in the run's order.
TEST(MonthOrder, ARunThatEndsEarlySaysWhichMonthsAreLeftAsTheyWere) {
#ifdef _WIN32
  GTEST_SKIP() << "in-memory paths are POSIX paths";
#endif
  platform::MemoryFileSystem files;
  for (const auto& [name, month] : {std::pair{"52013lg.txt", 5}, std::pair{"12014lg.txt", 1},
                                    std::pair{"122013lg.txt", 12}, std::pair{"12013lg.txt", 1}}) {
    files.AddFile(std::string("/wd/") + name, MainLog(month, false));
  }
  files.AddFile("/wd/42013lg.txt", MainLog(4));
  files.AddFolder("/out");
  // April's problem cannot be written: the run ends there.
  files.unopenable = {"/out/errorlog.txt"};
  const CliResult r = RunCliWith({"--all", "--output", "/out", "/wd"}, files);
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.out.find("12013lg.txt: 1 line converted, 2013-01-01 00:00 to 2013-01-01 00:00\n"
                       "  companions: none; no indoor, vantage or extra-sensors log\nThe "
                       "run ended early; these months are "
                       "left as they were: 42013lg.txt 52013lg.txt 122013lg.txt 12014lg.txt\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(files.Has("/out/Apr13log.txt"));
}

}  // namespace
