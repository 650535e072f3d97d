// Damaged Weather Display logs through the command line: one fixture per kind
// of damage (tests/data/damaged) and a generated month with all of them,
// converted without and with --skip-bad-lines, and the --report figures
// checked against the time stamps of the monthly log written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "conversion/tests/test_support.h"

namespace {

namespace fs = std::filesystem;

struct CliResult {
  int status = -1;
  std::string out, err;
};

// A bad main line: its number and the message it gets in the error log
// (empty: any message).
struct BadLine {
  int number;
  std::string message;
};

// The error log's lines, each cut after its line number where bad leaves
// the message open.
std::vector<std::string> WithOpenMessages(std::vector<std::string> errors,
                                          const std::vector<BadLine>& bad) {
  for (std::size_t i = 0; i < errors.size() && i < bad.size(); ++i) {
    if (bad[i].message.empty()) errors[i] = errors[i].substr(0, errors[i].find(": ") + 2);
  }
  return errors;
}

// The data lines of a main log (after its header), cut at CR LF; a last line
// without line end counts.
std::vector<std::string> DataLines(const std::string& log) {
  std::vector<std::string> lines = Lines(log);
  lines.erase(lines.begin());
  return lines;
}

std::vector<std::string> Fields(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> fields;
  for (std::string field; in >> field;) fields.push_back(field);
  return fields;
}

// The date, time and temperature that a good January 2023 main line gives
// in the monthly log (°F in, °F out: the temperature as it stands).
std::string Expected(const std::string& line) {
  const std::vector<std::string> f = Fields(line);
  char text[64];
  std::snprintf(text, sizeof text, "%02d/01/23,%02d:%02d,%s", std::stoi(f[0]), std::stoi(f[3]),
                std::stoi(f[4]), f[5].c_str());
  return text;
}

// Date, time and temperature of each line of a monthly log.
std::vector<std::string> Written(const std::string& log) {
  std::vector<std::string> written;
  for (const std::string& line : Lines(log)) {
    const std::vector<std::string> c = Columns(line);
    written.push_back(c[0] + "," + c[1] + "," + c[2]);
  }
  return written;
}

// The figures a report row must hold, worked out from a monthly log's own
// time stamps: converted, first, last, gaps, longest gap start and minutes,
// repeated, backward.
std::vector<std::string> FiguresOf(const std::string& monthlyLog) {
  int gaps = 0, repeated = 0, backward = 0, longest = 0;
  std::string first, last, longestStart;
  int previous = -1;
  std::string previousIso;
  const std::vector<std::string> lines = Lines(monthlyLog);
  for (const std::string& line : lines) {
    const std::vector<std::string> c = Columns(line);
    const int day = std::stoi(c[0].substr(0, 2));
    const int minute = (day * 24 + std::stoi(c[1].substr(0, 2))) * 60 + std::stoi(c[1].substr(3));
    const std::string iso = "2023-01-" + c[0].substr(0, 2) + "T" + c[1];
    if (previous >= 0) {
      const int step = minute - previous;
      if (step == 0) ++repeated;
      if (step < 0) ++backward;
      if (step > 60) {
        ++gaps;
        if (step > longest) {
          longest = step;
          longestStart = previousIso;
        }
      }
    }
    if (first.empty()) first = iso;
    last = iso;
    previous = minute;
    previousIso = iso;
  }
  return {std::to_string(lines.size()),
          first,
          last,
          std::to_string(gaps),
          longestStart,
          gaps > 0 ? std::to_string(longest) : "",
          std::to_string(repeated),
          std::to_string(backward)};
}

class DamagedLogs : public ::testing::Test {
 protected:
  DamagedLogs() {
    folder.MakeFolder("wd");
    folder.MakeFolder("out");
  }

  CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"wd2brevlo-cli", "--locale", kPlainLocale, "--temp", "f", "--output",
                               folder / "out"});
    args.push_back(folder / "wd/12023lg.txt");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    std::ostringstream out, err;
    const int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, false);
    return {status, out.str(), err.str()};
  }
  // Converts afresh; returns the monthly log and the error log's lines.
  CliResult Convert(std::vector<std::string> args) {
    folder.Remove("out/Jan23log.txt");
    folder.Remove("out/ExtraLog202301.txt");
    folder.Remove("out/errorlog.txt");
    return Run(std::move(args));
  }
  std::string MonthlyLog() const {
    return folder.Exists("out/Jan23log.txt") ? folder.Read("out/Jan23log.txt") : "";
  }
  std::vector<std::string> ErrorLog() const {
    return folder.Exists("out/errorlog.txt") ? Lines(folder.Read("out/errorlog.txt"))
                                             : std::vector<std::string>{};
  }

  // Checks the conversion of mainLog, whose bad lines are bad (in order),
  // without and with --skip-bad-lines.
  void CheckBothWays(const std::string& mainLog, const std::vector<BadLine>& bad) {
    const std::vector<std::string> lines = DataLines(mainLog);
    std::set<int> badNumbers;
    for (const BadLine& b : bad) badNumbers.insert(b.number);

    {
      SCOPED_TRACE("without --skip-bad-lines: the first bad line ends the month");
      const CliResult r = Convert({});
      EXPECT_EQ(r.status, bad.empty() ? kExitOk : kExitProblems) << r.err;
      std::vector<std::string> expected;
      for (int n = 1; n <= static_cast<int>(lines.size()) && !badNumbers.contains(n); ++n) {
        expected.push_back(Expected(lines[n - 1]));
      }
      EXPECT_EQ(Written(MonthlyLog()), expected);
      std::vector<std::string> errors;
      if (!bad.empty()) {
        errors.push_back("12023lg.txt line " + std::to_string(bad[0].number) + ": " +
                         bad[0].message);
      }
      EXPECT_EQ(WithOpenMessages(ErrorLog(), bad), errors);
      const std::string note = "  ended at line " +
                               std::to_string(bad.empty() ? 0 : bad[0].number) +
                               ", which cannot be converted; --skip-bad-lines would convert the "
                               "lines after it\n";
      const bool linesFollow = !bad.empty() && bad[0].number < static_cast<int>(lines.size());
      EXPECT_EQ(r.out.find(note) != std::string::npos, linesFollow) << r.out;
    }

    SCOPED_TRACE("with --skip-bad-lines: every good line once, in order");
    const CliResult r = Convert({"--skip-bad-lines", "--report", folder / "report.csv"});
    EXPECT_EQ(r.status, bad.empty() ? kExitOk : kExitProblems) << r.err;
    std::vector<std::string> expected;
    for (int n = 1; n <= static_cast<int>(lines.size()); ++n) {
      if (!badNumbers.contains(n)) expected.push_back(Expected(lines[n - 1]));
    }
    const std::string monthly = MonthlyLog();
    EXPECT_EQ(Written(monthly), expected);
    std::vector<std::string> errors;
    for (const BadLine& b : bad) {
      errors.push_back("12023lg.txt line " + std::to_string(b.number) + ": " + b.message);
    }
    EXPECT_EQ(WithOpenMessages(ErrorLog(), bad), errors);
    EXPECT_EQ(r.out.find("ended at line"), std::string::npos) << r.out;
    if (!bad.empty()) {
      EXPECT_NE(r.out.find(", " + std::to_string(bad.size()) + " skipped, "), std::string::npos)
          << r.out;
    }

    const std::vector<std::string> report = Lines(folder.Read("report.csv"));
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0],
              "main log,month,lines read,converted,skipped,problems,first time stamp,"
              "last time stamp,gaps over 1 h,longest gap start,longest gap minutes,repeated,"
              "backward,existing lines kept,converted lines already present,verified,"
              "indoor log,vantage log,extra-sensors log,lines of another month");
    std::vector<std::string> row = Columns(report[1]);
    ASSERT_EQ(row.size(), 20u) << report[1];
    // Every line of the month's own: no line of another month.
    EXPECT_EQ(row.back(), "0");
    row.erase(row.end() - 4, row.end());  // and the companions
    EXPECT_EQ(std::vector<std::string>(row.begin(), row.begin() + 6),
              (std::vector<std::string>{"12023lg.txt", "2023-01", std::to_string(lines.size()),
                                        std::to_string(expected.size()), std::to_string(bad.size()),
                                        std::to_string(bad.size())}));
    row.erase(row.begin(), row.begin() + 3);  // the rest against the monthly log
    row.erase(row.begin() + 1, row.begin() + 3);
    // No merge, no verification.
    EXPECT_EQ(std::vector<std::string>(row.end() - 3, row.end()),
              (std::vector<std::string>{"0", "0", ""}));
    row.erase(row.end() - 3, row.end());
    EXPECT_EQ(row, FiguresOf(monthly));
  }

#ifdef _WIN32
  static constexpr const char* kPlainLocale = "en-US";
#else
  static constexpr const char* kPlainLocale = "C";
#endif
  TempFolder folder;
};

TEST_F(DamagedLogs, EachKindOfDamage) {
  const std::string kNotANumber = "'---' is not a valid floating point value";
  const struct {
    const char* fixture;
    std::vector<BadLine> bad;
    const char* shape;  // what the summary says of the time stamps with --skip-bad-lines
  } cases[] = {
      // Fields 0 to 5 are read, the NULs end the line.
      {"nul-in-line", {{40, "List index out of bounds (6)"}}, nullptr},
      // The record written after the zeros is lost with them.
      {"nul-block", {{61, "List index out of bounds (0)"}}, nullptr},
      {"cut-last-line", {{96, "List index out of bounds (8)"}}, nullptr},
      {"not-a-number",
       {{20, kNotANumber},
        {21, kNotANumber},
        {22, kNotANumber},
        {90, "''---'' is not a valid integer value"}},
       "  1 gap of more than an hour, the longest 2 h 0 min after 2023-01-01 09:00\n"},
      {"missing-day",
       {},
       "  1 gap of more than an hour, the longest 1 d 0 h 30 min after 2023-01-01 23:30\n"},
      {"clock-change",
       {},
       "  1 gap of more than an hour, the longest 1 h 30 min after 2023-01-01 01:30\n"
       "  1 repeated time stamp, at line 12\n"
       "  1 time stamp going backwards, at line 54\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const fs::path source =
        fs::path(WD2BREVLO_CLI_TEST_DATA) / "damaged" / c.fixture / "12023lg.txt";
    std::ifstream in(source, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    folder.Write("wd/12023lg.txt", bytes.str());
    CheckBothWays(bytes.str(), c.bad);
    const CliResult r = Convert({"--skip-bad-lines"});
    const std::string shape = r.out.substr(r.out.find('\n') + 1);
    EXPECT_EQ(shape.substr(0, shape.find("Output folder: ")),
              std::string("  companions: none; no indoor, vantage or extra-sensors log\n") +
                  (c.shape ? c.shape : ""));
  }
}

// A January of ten-minute lines with both companions, damaged in every way
// the fixtures show, at lines drawn with a fixed seed: a day without lines,
// clock changes forward and back, a time stamp written twice, and bad main
// lines. The indoor humidity and the solar radiation of the companions' k-th
// line are k, so that the monthly log shows which companion line each main
// line was paired with.
struct GeneratedMonth {
  std::string main, indoor, vantage;
  std::vector<BadLine> bad;
};

GeneratedMonth MixedMonth() {
  struct Time {
    int day, hour, minute;
  };
  std::vector<Time> times;
  for (int day = 1; day <= 31; ++day) {
    if (day == 12) continue;
    for (int minute = 0; minute < 24 * 60; minute += 10) {
      const int hour = minute / 60;
      if (day == 26 && hour == 2) continue;  // the clock goes forward an hour
      times.push_back({day, hour, minute % 60});
      if (day == 5 && hour == 10 && minute % 60 == 0) times.push_back(times.back());
      if (day == 20 && hour == 2 && minute % 60 == 50) {  // and back an hour
        for (int again = 0; again < 60; again += 10) times.push_back({day, 2, again});
      }
    }
  }
  std::vector<std::string> lines;
  for (const Time& t : times) {
    char line[160];
    std::snprintf(line, sizeof line,
                  "%2d  1 2023 %2d %2d %5.1f  50  41.0 30.000  10.0  20.0 270  0.000  0.100  "
                  "1.000  1.000  50.0",
                  t.day, t.hour, t.minute, 30 + static_cast<double>(lines.size() + 1) / 10);
    lines.push_back(line);
  }

  // The damage, each to a line of its own; the last line is cut off.
  const std::vector<std::function<std::string(const std::string&)>> damage = {
      [](const std::string& l) { return l.substr(0, 24) + std::string(200, '\0') + l.substr(24); },
      [](const std::string& l) { return std::string(1000, '\0') + l; },
      [](const std::string& l) { return l.substr(0, 18) + "  ---" + l.substr(23); },
      [](const std::string& l) { return l.substr(0, 23) + " ---" + l.substr(27); },
      [](const std::string& l) { return l.substr(0, 11) + "24" + l.substr(13); },
      [](const std::string& l) { return l + std::string(1 << 20, 'x'); },
      [](const std::string& l) { return l.substr(0, 30); },
  };
  std::mt19937 random(2023);
  std::set<int> chosen;
  while (chosen.size() < damage.size()) {
    chosen.insert(
        std::uniform_int_distribution<int>(1, static_cast<int>(lines.size()) - 1)(random));
  }
  std::vector<int> order(chosen.begin(), chosen.end());
  std::shuffle(order.begin(), order.end(), random);
  for (std::size_t i = 0; i < damage.size(); ++i)
    lines[order[i] - 1] = damage[i](lines[order[i] - 1]);
  lines.back() = lines.back().substr(0, 40);
  chosen.insert(static_cast<int>(lines.size()));

  GeneratedMonth month;
  for (int number : chosen) month.bad.push_back({number, ""});
  month.main = kHeader;
  month.indoor = kHeader;
  month.vantage = kHeader;
  for (std::size_t k = 1; k <= lines.size(); ++k) {
    month.main += lines[k - 1] + (k < lines.size() ? "\r\n" : "");
    month.indoor += " 1  1 2023  0  0  68.0  " + std::to_string(k) + "\r\n";
    month.vantage += " 1  1 2023  0  0 " + std::to_string(k) + " 1.0 0.01 10.0 50.0\r\n";
  }
  return month;
}

TEST_F(DamagedLogs, AGeneratedMonthWithEveryKindOfDamage) {
  const GeneratedMonth month = MixedMonth();
  folder.Write("wd/12023lg.txt", month.main);
  folder.Write("wd/12023indoorlog.txt", month.indoor);
  folder.Write("wd/12023vantagelog.txt", month.vantage);
  CheckBothWays(month.main, month.bad);

  // The companions stayed in step: each written line carries the indoor
  // humidity and the solar radiation of the companion lines at its own
  // position.
  std::set<int> bad;
  for (const BadLine& b : month.bad) bad.insert(b.number);
  std::vector<std::string> expected, paired;
  for (int k = 1; k <= static_cast<int>(DataLines(month.main).size()); ++k) {
    if (!bad.contains(k)) expected.push_back(std::to_string(k) + "," + std::to_string(k));
  }
  for (const std::string& line : Lines(MonthlyLog())) {
    const std::vector<std::string> c = Columns(line);
    paired.push_back(c[13] + "," + c[18]);
  }
  EXPECT_EQ(paired, expected);
}

}  // namespace
