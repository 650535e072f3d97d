/*
 * Runs RunCli end to end on real temporary folders, often with the bundled example logs. The tests
 * cover whole-folder conversion, unit and separator options, refused arguments and their exit
 * statuses, problem counting, the report file, the progress line, version and help. Run builds
 * argv with the program name in front and captures out and err. Each test has its own folder, with
 * the output going into its "out" subfolder.
 */
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status;
  std::string out;
  std::string err;
};

class Cli : public ::testing::Test {
 protected:
  Cli() {
#ifndef _WIN32
    setenv("LC_ALL", "C", 1);  // separators and month names must not depend on the machine
#endif
  }

  // The argv pointers point into args, which lives until RunCli returns. showProgress turns on the
  // progress line written to err.
  Result Run(std::vector<std::string> args, bool showProgress = false) {
    args.insert(args.begin(), "wd2brevlo-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, showProgress);
    return {status, out.str(), err.str()};
  }
  std::string Output() const { return (folder / "out").string(); }
  // Binary mode keeps the CR LF line ends as written.
  std::string ReadOutput(const std::string& name) const {
    std::ifstream in(folder / "out" / name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // Copies an example log into the test's folder under a new name. Tests use this to build folders
  // holding both good and bad names.
  void CopyExample(const std::string& name, const std::string& as) const {
    fs::copy_file(fs::path(WD2BREVLO_EXAMPLES_DIR) / name, folder / as);
  }

  // Its own folder for each test: tests run in parallel processes.
  platform::testing::TempFolder temp;
  fs::path folder = platform::testing::PathOf(temp.path());
};

// The example folder converts January and February with 288 lines each. There are no problems, so
// err stays empty and no error log is created.
TEST_F(Cli, ConvertsTheExampleFolderAndSummarises) {
  const Result r = Run({"--all", "--output", Output(), WD2BREVLO_EXAMPLES_DIR});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_NE(r.out.find("12023lg.txt: 288 lines converted, 2023-01-01 00:00 to 2023-01-02 23:50\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("22023lg.txt: 288 lines converted, 2023-02-01 00:00 to 2023-02-02 23:50\n"),
            std::string::npos);
  const std::string jan = ReadOutput("Jan23log.txt");
  EXPECT_EQ(std::count(jan.begin(), jan.end(), '\n'), 288);
  // Under the C locale, the default gives a day-first date with "/", a comma as list separator and
  // ":" in the time.
  EXPECT_EQ(jan.substr(0, 15), "01/01/23,00:00,");
  EXPECT_FALSE(ReadOutput("ExtraLog202302.txt").empty());
  EXPECT_FALSE(fs::exists(folder / "out" / "errorlog.txt"));
}

// A ";" list separator, a "," decimal separator and a "." date separator, with the time keeping
// ":". The values are in km/h, °F and inches.
TEST_F(Cli, SeparatorOverridesShapeTheOutput) {
  const Result r = Run({"--output", Output(), "--list-sep", ";", "--decimal-sep", ",", "--date-sep",
                        ".", "--wind", "kmh", "--temp", "f", "--pressure", "in", "--rain", "in",
                        std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt"});
  ASSERT_EQ(r.status, kExitOk) << r.err;
  const std::string jan = ReadOutput("Jan23log.txt");
  EXPECT_EQ(jan.substr(0, jan.find("\r\n")),
            "01.01.23;00:00;27,5;95;26,3;6,9;17,2;240;0,00;0,00;29,953;0,00;67,0;36;17,2;22,5;27,5;"
            "0;0;0,000;0,000;20,7;0;0,0;240;0,00;0,00");
}

// The example's first line: 27.5 °F, 95 %, dew point 26.3 °F, 29.953 inHg,
// wind 4.3 mph gusting 10.7 mph.
TEST_F(Cli, EachUnitWordSelectsItsUnitInAnyCase) {
  // With no words, the output is metric: 27.5 °F gives (27.5 − 32) × 5/9 = −2.5 °C, 4.3 mph gives
  // 1.9 m/s and 29.953 inHg gives about 1014.3 hPa. "KMH" and "F" show that words are taken in any
  // case.
  const struct {
    std::vector<std::string> words;
    const char* lineStart;
  } cases[] = {
      {{}, "01/01/23,00:00,-2.5,95,-3.2,1.9,4.8,240,0.0,0.0,1014.32,"},
      {{"--wind", "mph"}, "01/01/23,00:00,-2.5,95,-3.2,4.3,10.7,240,"},
      {{"--wind", "KMH"}, "01/01/23,00:00,-2.5,95,-3.2,6.9,17.2,240,"},
      {{"--wind", "kts"}, "01/01/23,00:00,-2.5,95,-3.2,3.7,9.3,240,"},
      {{"--temp", "F"}, "01/01/23,00:00,27.5,95,26.3,1.9,"},
      {{"--pressure", "hpa"}, "01/01/23,00:00,-2.5,95,-3.2,1.9,4.8,240,0.0,0.0,1014.32,"},
      {{"--pressure", "in"}, "01/01/23,00:00,-2.5,95,-3.2,1.9,4.8,240,0.0,0.0,29.953,"},
      {{"--rain", "in", "--source", "US"}, "01/01/23,00:00,-2.5,95,-3.2,1.9,4.8,240,0.00,0.00,"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.words;
    // --replace makes each case's Jan23log.txt start with its own values rather than those an
    // earlier case wrote.
    args.insert(args.end(), {"--replace", "--output", Output(), "-q",
                             std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt"});
    const Result r = Run(args);
    ASSERT_EQ(r.status, kExitOk) << r.err;
    EXPECT_TRUE(ReadOutput("Jan23log.txt").starts_with(c.lineStart))
        << testing::PrintToString(c.words) << ": " << ReadOutput("Jan23log.txt").substr(0, 60);
  }
}

// Digits are refused even where they might stand for a unit. The message lists only the accepted
// words.
TEST_F(Cli, UnitOptionsTakeOnlyTheirWords) {
  const struct {
    std::vector<std::string> args;
    const char* message;
  } cases[] = {
      {{"--wind", "2"}, "--wind: \"2\" is not one of ms|mph|kmh|kts"},
      {{"--wind", "0"}, "--wind: \"0\" is not one of ms|mph|kmh|kts"},
      {{"--temp", "1"}, "--temp: \"1\" is not one of c|f"},
      {{"--pressure", "2"}, "--pressure: \"2\" is not one of mb|hpa|in"},
      {{"--rain", "inches"}, "--rain: \"inches\" is not one of mm|in"},
      {{"--source", "1"}, "--source: \"1\" is not one of us|metric|auto"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    // "x" is never looked at, because parsing fails first.
    args.insert(args.end(), {"--output", Output(), "x"});
    const Result r = Run(args);
    EXPECT_EQ(r.status, kExitUsage);
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // A usage error ends the run before the output folder is made.
  EXPECT_FALSE(fs::exists(Output()));
}

TEST_F(Cli, AutoSourceTellsUsFromMetric) {
  CopyExample("12023lg.txt", "12023lg.txt");
  // A March log with pressure near 1013, beside the example January, whose pressure is near 30
  // inHg.
  std::ofstream(folder / "32023lg.txt", std::ios::binary)
      << "header\r\n 1  3 2023  0  0  5.0  80  1.8 1013.2 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n";
  const Result r = Run({"--all", "--source", "auto", "--output", Output(), folder.string()});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("12023lg.txt: reading US units"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("32023lg.txt: reading metric units"), std::string::npos) << r.out;
  const std::string march = ReadOutput("Mar23log.txt");
  // The March temperatures, humidity and dew point (5.0, 80, 1.8) pass through unchanged, showing
  // that it was read as metric.
  EXPECT_EQ(march.substr(0, 34), "01/03/23,00:00,5.0,80,1.8,1.5,3.1,");
}

TEST_F(Cli, WarnsWhenTheSourceOptionLooksWrong) {
  const Result r = Run({"--source", "metric", "--output", Output(),
                        std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt"});
  // A mismatched --source still converts and exits with kExitOk; only a warning goes to err.
  EXPECT_EQ(r.status, kExitOk);
  EXPECT_NE(r.err.find("12023lg.txt looks like US data (pressure near 30 inHg); use --source us"),
            std::string::npos)
      << r.err;
}

// Option errors give kExitUsage. Paths are checked after parsing and give kExitFailed. With no
// arguments at all, the usage names MAIN_LOG.
TEST_F(Cli, RefusesBadArgumentsWithTheirExitStatus) {
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } cases[] = {
      {{"--output", "X", "/no/such/12013lg.txt"}, kExitFailed, "does not exist"},
      {{"--output", "X", WD2BREVLO_EXAMPLES_DIR}, kExitFailed, "is a folder; add --all"},
      {{"--output", "X", std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023indoorlog.txt"},
       kExitFailed,
       "is not a Weather Display main log"},
      {{"--wind", "furlongs", "x"}, kExitUsage, "--wind"},
      {{"--list-sep", ";;", "x"}, kExitUsage, "--list-sep"},
      {{"--bogus", "x"}, kExitUsage, "--bogus"},
      {{}, kExitUsage, "MAIN_LOG"},
  };
  for (const auto& c : cases) {
    const Result r = Run(c.args);
    EXPECT_EQ(r.status, c.status) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
  }
  // The relative output folder "X" is never created in the working folder.
  EXPECT_FALSE(fs::exists("X"));
}

TEST_F(Cli, AFailureThatEndsTheRunIsReportedAfterTheSummary) {
  CopyExample("12023lg.txt", "12023lg.txt");
  // A copy whose name has no month or year: parsing "bclg" as a number fails and ends the run.
  CopyExample("12023lg.txt", "abclg.txt");
  const Result r = Run({"--all", "--output", Output(), (folder / "12023lg.txt").string()});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.err.find("error: abclg.txt: ''bclg'' is not a valid integer value"),
            std::string::npos)
      << r.err;
}

TEST_F(Cli, ProblemsAreCountedAndTheErrorLogNamed) {
  // The second line's temperature is "x". That line becomes one problem, and the first line still
  // converts.
  std::ofstream(folder / "12023lg.txt", std::ios::binary)
      << "header\r\n 1  1 2023  0  0  5.0  80  1.8 30.0 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n"
      << " 1  1 2023  0  1  x  80  1.8 30.0 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n";
  const Result r = Run({"--output", Output(), (folder / "12023lg.txt").string()});
  EXPECT_EQ(r.status, kExitProblems);
  EXPECT_NE(r.out.find("12023lg.txt: 1 line converted, 2023-01-01 00:00 to 2023-01-01 00:00, "
                       "1 problem\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("1 problem was written to " + (folder / "out" / "errorlog.txt").string()),
            std::string::npos)
      << r.err;
  // The error log names the file and line, and ends the entry with CR LF.
  EXPECT_EQ(ReadOutput("errorlog.txt"),
            "12023lg.txt line 2: 'x' is not a valid floating point value\r\n");
}

TEST_F(Cli, TheReportHoldsTheMonthsDoneWhenAFailureEndsTheRun) {
  CopyExample("12023lg.txt", "12023lg.txt");
  CopyExample("12023lg.txt", "abclg.txt");
  const std::string report = (folder / "report.csv").string();
  const Result r =
      Run({"--all", "--report", report, "--output", Output(), (folder / "12023lg.txt").string()});
  EXPECT_EQ(r.status, kExitFailed);
  std::ifstream in(report, std::ios::binary);
  std::vector<std::string> rows;
  // getline splits only on '\n', so each row keeps its '\r'.
  for (std::string row; std::getline(in, row);) rows.push_back(row);
  // The listing order decides whether January came before the failure.
  const bool januaryDone = r.out.find("12023lg.txt: 288 lines converted") != std::string::npos;
  ASSERT_EQ(rows.size(), januaryDone ? 2u : 1u) << r.out;
  EXPECT_TRUE(rows[0].starts_with("main log,month,lines read,converted,"));
  if (januaryDone) {
    // No gaps leaves both longest-gap columns empty. The merge columns are 0,0 because the month
    // was written. Verified is empty without --verify, and all three companion columns are empty.
    EXPECT_EQ(
        rows[1],
        "12023lg.txt,2023-01,288,288,0,0,2023-01-01T00:00,2023-01-02T23:50,0,,,0,0,0,0,,,,,0\r");
  }
}

TEST_F(Cli, AReportThatCannotBeWrittenFailsTheRunOnceTheConversionIsDone) {
  // The report's folder does not exist, so the report cannot be written, but the report is written
  // only after the conversion.
  const std::string report = (folder / "no-such-folder" / "report.csv").string();
  const Result r = Run({"--report", report, "--output", Output(),
                        std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt"});
  EXPECT_EQ(r.status, kExitFailed);
  const std::string jan = ReadOutput("Jan23log.txt");
  EXPECT_EQ(std::count(jan.begin(), jan.end(), '\n'), 288);
  EXPECT_NE(r.out.find("12023lg.txt: 288 lines converted"), std::string::npos);
  EXPECT_TRUE(
      r.err.starts_with("wd2brevlo-cli: error: cannot write the report \"" + report + "\": "))
      << r.err;
  // Writing the report makes no folders.
  EXPECT_FALSE(fs::exists(folder / "no-such-folder"));
}

TEST_F(Cli, AReportReplacesTheFileWhole) {
  const std::string report = (folder / "report.csv").string();
  // An older, longer file whose bytes must not survive.
  std::ofstream(report, std::ios::binary) << std::string(10000, 'x');
  const Result r = Run({"--report", report, "--output", Output(),
                        std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  std::ifstream in(report, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  const std::string text = bytes.str();
  // Two line ends: the header and the one row.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2) << text;
  EXPECT_EQ(text.find("xxx"), std::string::npos);
  // The part file was renamed away, leaving only report.csv and out.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2)
      << "report.csv and out, nothing left beside them";
}

// Months of 2000 lines each: more than one buffer of the reader.
void WriteMonthsOf2000Lines(const fs::path& folder, std::initializer_list<const char*> names) {
  for (const char* name : names) {
    std::ofstream log(folder / name, std::ios::binary);
    log << "header\r\n";
    for (int i = 0; i < 2000; ++i) {
      log << " 1  1 2023 " << i / 60 % 24 << " " << i % 60
          << "  5.0  80  1.8 30.000 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n";
    }
  }
}

TEST_F(Cli, ProgressNamesTheMainLogOfHowManyAndTheShareRead) {
  WriteMonthsOf2000Lines(folder, {"12023lg.txt", "22023lg.txt"});
  // February: 50 lines more, and an indoor companion.
  {
    std::ofstream main(folder / "22023lg.txt", std::ios::binary | std::ios::app);
    std::ofstream indoor(folder / "22023indoorlog.txt", std::ios::binary);
    indoor << "header\r\n";
    for (int i = 0; i < 2050; ++i) {
      if (i >= 2000) {
        main << " 1  1 2023 " << i / 60 % 24 << " " << i % 60
             << "  5.0  80  1.8 30.000 3.0 6.0 180 0.0 0.0 0.0 0.0 5.0\r\n";
      }
      indoor << " 1  1 2023 " << i / 60 % 24 << " " << i % 60 << "  68.0  40\r\n";
    }
  }
  // --jobs 1 keeps the per-file line with its [i/n] position instead of the parallel count.
  const Result r = Run({"--all", "--jobs", "1", "--output", Output(), folder.string()}, true);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  // Each state of the line: "\r[1/2] Converting 12023lg.txt: 100 lines, 36%\x1b[K".
  std::map<std::string, std::vector<int>> shares;  // by "[i/2] name"
  std::vector<std::string> finals;                 // each file's last state, as it stays
  std::istringstream states(r.err);
  // Each '\r' starts a new state of the line.
  for (std::string state; std::getline(states, state, '\r');) {
    if (state.empty()) continue;
    ASSERT_EQ(state[0], '[') << state;
    // Within 79 columns, so that an 80-column console does not wrap it.
    EXPECT_LE(state.find("\x1b[K"), 79u) << state;
    // A state that ends in a newline is the one Finish left behind when the next file began or the
    // run ended.
    if (state.ends_with("\n")) finals.push_back(state);
    const std::size_t colon = state.find(": ");
    const std::string file = state.substr(0, colon);
    const std::size_t comma = state.find(", ", colon);
    ASSERT_NE(comma, std::string::npos) << state;
    // The line as each file starts, before anything is read, says 0 lines, 0%.
    if (std::stoi(state.substr(colon + 2)) > 0) {
      shares[file].push_back(std::stoi(state.substr(comma + 2)));
    }
  }
  std::vector<std::string> files;
  for (const auto& [file, values] : shares) {
    files.push_back(file);
    // A file's share never falls. It starts above 0 and below 100 and ends at 100 at most.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << file;
    EXPECT_GT(values.front(), 0) << file;
    EXPECT_LT(values.front(), 100) << file;
    EXPECT_LE(values.back(), 100) << file;
  }
  ASSERT_EQ(files.size(), 2u);
  EXPECT_TRUE(files[0].starts_with("[1/2] Converting ")) << files[0];
  EXPECT_TRUE(files[1].starts_with("[2/2] Converting ")) << files[1];
  // Each line ends at the file's true count, not at its last hundred.
  EXPECT_EQ(finals, (std::vector<std::string>{
                        "[1/2] Converting 12023lg.txt: 2000 lines, 100%\x1b[K\n",
                        "[2/2] Converting 22023lg.txt + indoor: 2050 lines, 100%\x1b[K\n",
                    }));

  // One main log alone: no position.
  const Result one =
      Run({"--replace", "--output", Output(), (folder / "12023lg.txt").string()}, true);
  // A single main log has count 0, so no "[i/n]" appears.
  EXPECT_TRUE(one.err.starts_with("\rConverting 12023lg.txt: 0 lines, 0%")) << one.err;
}

// Months converted in parallel: the line counts the months done, up to all.
TEST_F(Cli, ProgressInParallelCountsTheMonthsDone) {
  WriteMonthsOf2000Lines(folder, {"12023lg.txt", "22023lg.txt", "32023lg.txt"});
  // --jobs 2 over three months switches the line to months done.
  const Result r = Run({"--all", "--jobs", "2", "--output", Output(), folder.string()}, true);
  ASSERT_EQ(r.status, kExitOk) << r.err;
  std::vector<int> done;
  std::istringstream states(r.err);
  for (std::string state; std::getline(states, state, '\r');) {
    if (state.empty()) continue;
    int count = -1;
    char rest[32] = {};
    // Two conversions must match, so each state must have text after the count; that text is the
    // erase sequence.
    ASSERT_EQ(std::sscanf(state.c_str(), "Converting: %d of 3 months done%31s", &count, rest), 2)
        << state;
    done.push_back(count);
  }
  ASSERT_FALSE(done.empty());
  // The count starts at 0 and ends at 3 without falling.
  EXPECT_EQ(done.front(), 0);
  EXPECT_EQ(done.back(), 3);
  EXPECT_TRUE(std::is_sorted(done.begin(), done.end()));
}

TEST_F(Cli, VersionAndHelp) {
  Result r = Run({"--version"});
  EXPECT_EQ(r.status, kExitOk);
  // The version line carries the built version.
  EXPECT_NE(r.out.find("wd2brevlo-cli " WD2BREVLO_VERSION "\n"), std::string::npos);
  r = Run({"--help"});
  EXPECT_EQ(r.status, kExitOk);
  for (const char* option : {"--source us|metric|auto ", "--wind ms|mph|kmh|kts ", "--temp c|f ",
                             "--pressure mb|hpa|in ", "--rain mm|in "}) {
    EXPECT_NE(r.out.find(option), std::string::npos) << option << " in\n" << r.out;
  }
  // Only the words: no numbers that stand for them.
  EXPECT_EQ(r.out.find("->"), std::string::npos) << r.out;
}

// Every option's description starts in the column of the first one, after
// at least two blanks, so that no option runs into its description.
TEST_F(Cli, HelpSetsEveryDescriptionApartInOneColumn) {
  // The column is taken from the help option's own description, and every other option line must
  // match it.
  const Result r = Run({"--help"});
  ASSERT_EQ(r.status, kExitOk);
  std::istringstream lines(r.out);
  std::size_t column = 0;
  int options = 0;
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("  -")) continue;
    ++options;
    if (column == 0) column = line.find("Print this help message");
    ASSERT_GT(line.size(), column) << line;
    EXPECT_NE(line[column], ' ') << line;
    // At least two blanks come before the column, so no option runs into its description.
    EXPECT_EQ(line.substr(column - 2, 2), "  ") << line;
  }
  // At least 20 option lines are checked.
  EXPECT_GE(options, 20) << r.out;
}

}  // namespace
