// What Weather Display keeps beside the three logs, through the command
// line (tests/data/sources): a month with an extra-sensors log, the same
// month without its vantage companion, a month kept as comma-separated
// values, and a main log that ends with the first minute of the next month.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "conversion/tests/test_support.h"
#include "platform/files.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

// The bundled examples folder is reached by going three levels up from the test data folder that
// the macro names.
const fs::path kData = fs::path(WD2BREVLO_CLI_TEST_DATA) / "sources";
const fs::path kExamples = fs::path(WD2BREVLO_CLI_TEST_DATA) / ".." / ".." / ".." / "examples";

// Binary mode keeps the \r\n endings, so the bytes can be compared exactly with the converter's
// output.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each test gets a fresh temporary folder with an empty wd folder inside it. The fixtures are
// copied into wd, and each conversion writes to its own named subfolder there, so several runs in
// one test do not mix.
class Sources : public ::testing::Test {
 protected:
  Sources() { folder.MakeFolder("wd"); }

  // Copies the named files of a fixture folder into wd.
  void Copy(const fs::path& from, const std::vector<std::string>& names) const {
    for (const std::string& name : names) folder.Write("wd/" + name, ReadFile(from / name));
  }
  // --output goes first, pointing into the temporary folder; the run uses the real file system,
  // the default of RunCliWith.
  CliResult Convert(const std::string& out, std::vector<std::string> args) const {
    args.insert(args.begin(), {"--output", folder / out});
    return RunCliWith(args);
  }
  // Reads the error log that a run wrote in its output folder, one entry per line.
  std::vector<std::string> ErrorLog(const std::string& out) const {
    return Lines(folder.Read(out + "/errorlog.txt"));
  }

  TempFolder folder;
};

// A month with its vantage and extra-sensors companions, the files copied for the full conversion.
const std::vector<std::string> kExtraSensorsMonth = {"12023lg.txt", "12023vantagelog.txt",
                                                     "12023vantageextrasensorslog.csv"};

TEST_F(Sources, TheExtraSensorsFillChannelsOneToSevenMatchedByTimeStamp) {
  Copy(kData / "extra-sensors", kExtraSensorsMonth);
  const CliResult r = Convert("out", {"--all", "--report", folder / "report.csv", folder / "wd"});
  EXPECT_EQ(r.status, kExitProblems) << r.err;
  EXPECT_EQ(folder.Read("out/ExtraLog202301.txt"),
            ReadFile(kData / "expected" / "ExtraLog202301.txt"));
  EXPECT_EQ(ErrorLog("out"),
            std::vector<std::string>{"12023vantageextrasensorslog.csv line 3: 'abc' is not a "
                                     "valid floating point value"});
  EXPECT_EQ(r.out,
            "12023lg.txt: 7 lines converted, 2023-01-01 00:00 to 2023-01-01 00:00, 1 problem\n"
            "  companions: 12023vantagelog.txt, 12023vantageextrasensorslog.csv; no indoor log\n"
            "  1 gap of more than an hour, the longest 30 d 23 h 54 min after 2023-01-01 00:05\n"
            "  1 time stamp going backwards, at line 7\n"
            "  1 line of another month, at line 7 (01/02/23 00:00)\n"
            "Output folder: " +
                folder / "out" + platform::kPathSeparator + "\n");
  const std::vector<std::string> report = Lines(folder.Read("report.csv"));
  // The report holds one header row and one row for the single month.
  ASSERT_EQ(report.size(), 2u);
  EXPECT_TRUE(
      report[0].ends_with(",indoor log,vantage log,extra-sensors log,"
                          "lines of another month"))
      << report[0];
  // The indoor column is empty and the last column counts the one line of another month.
  EXPECT_TRUE(report[1].ends_with(",,12023vantagelog.txt,12023vantageextrasensorslog.csv,1"))
      << report[1];
  // The line of the next month is written as every line, in the file's month.
  EXPECT_TRUE(Lines(folder.Read("out/Jan23log.txt"))[6].starts_with("01/01/23,00:00,5.1,"));
}

// The extra-sensors log is used even without the vantage log, and it gives a different expected
// ExtraLog.
TEST_F(Sources, AMonthWithExtraSensorsButNoVantageCompanionGetsAnExtraLog) {
  Copy(kData / "extra-sensors", {"12023lg.txt", "12023vantageextrasensorslog.csv"});
  const CliResult r = Convert("out", {folder / "wd/12023lg.txt"});
  EXPECT_EQ(r.status, kExitProblems) << r.err;
  EXPECT_EQ(folder.Read("out/ExtraLog202301.txt"),
            ReadFile(kData / "expected" / "ExtraLog202301-without-vantage.txt"));
  EXPECT_NE(r.out.find("\n  companions: 12023vantageextrasensorslog.csv; no indoor or vantage "
                       "log\n"),
            std::string::npos)
      << r.out;
}

TEST_F(Sources, TheWindowsWayOfWritingGivesTheSameExtraLog) {
  Copy(kData / "extra-sensors", kExtraSensorsMonth);
  // --close-each-line writes line by line and must give the same bytes as the default run.
  const CliResult r = Convert("out", {"--close-each-line", folder / "wd/12023lg.txt"});
  EXPECT_EQ(r.status, kExitProblems) << r.err;
  EXPECT_EQ(folder.Read("out/ExtraLog202301.txt"),
            ReadFile(kData / "expected" / "ExtraLog202301.txt"));
}

TEST_F(Sources, AMonthWithoutCompanionsSaysSo) {
  Copy(kData / "extra-sensors", {"12023lg.txt"});
  const CliResult r = Convert("out", {folder / "wd/12023lg.txt"});
  // With no companions there is no problem to report, and no ExtraLog file is written.
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_NE(r.out.find("\n  companions: none; no indoor, vantage or extra-sensors log\n"),
            std::string::npos)
      << r.out;
  EXPECT_FALSE(folder.Exists("out/ExtraLog202301.txt"));
}

// The comma-separated month is the bundled January in the other form.
TEST_F(Sources, ACommaSeparatedMonthConvertsToTheSameBytesAsItsTextForm) {
  // Each row of settings is run once on the text form and once on the comma-separated form. Its
  // second word labels the trace: "auto", "f" or ";".
  const std::vector<std::vector<std::string>> settings = {
      {"--source", "auto"},
      {"--temp", "f", "--rain", "in", "--pressure", "in", "--wind", "kts"},
      {"--list-sep", ";", "--decimal-sep", ",", "--date-sep", ".", "--time-sep", "."},
  };
  for (std::size_t i = 0; i < settings.size(); ++i) {
    SCOPED_TRACE(settings[i][1]);
    std::vector<std::string> text = settings[i], csv = settings[i];
    text.push_back((kExamples / "12023lg.txt").string());
    csv.push_back((kData / "csv" / "12023lgcsv.csv").string());
    // Output goes to separate folders, text0 or csv0 and so on, so the two forms' files can be
    // compared byte for byte.
    const std::string textOut = "text" + std::to_string(i), csvOut = "csv" + std::to_string(i);
    const CliResult fromText = Convert(textOut, text);
    const CliResult fromCsv = Convert(csvOut, csv);
    EXPECT_EQ(fromText.status, kExitOk) << fromText.err;
    EXPECT_EQ(fromCsv.status, kExitOk) << fromCsv.err;
    for (const std::string name : {"Jan23log.txt", "ExtraLog202301.txt"}) {
      EXPECT_EQ(folder.Read(csvOut + "/" + name), folder.Read(textOut + "/" + name)) << name;
    }
    EXPECT_NE(fromCsv.out.find("12023lgcsv.csv: 288 lines converted, 2023-01-01 00:00 to "
                               "2023-01-02 23:50\n  companions: 12023indoorlog.txt, "
                               "12023vantagelogcsv.csv; no extra-sensors log\n"),
              std::string::npos)
        << fromCsv.out;
  }
}

TEST_F(Sources, AllTakesTheCommaSeparatedMainLogOfAMonthWithoutItsTextForm) {
  // January is there only in comma-separated form, so --all must take it as the month's main log.
  Copy(kData / "csv", {"12023lgcsv.csv", "12023vantagelogcsv.csv", "12023indoorlog.txt"});
  // February in both forms: the text form is taken, the other left alone.
  Copy(kExamples, {"22023lg.txt", "22023vantagelog.txt"});
  // This content is not a real log, and no problem is reported, so the test shows the file was not
  // read.
  folder.Write("wd/22023lgcsv.csv", "not read\r\n1,2,3\r\n");
  // A vantage companion in both forms: the text form is read.
  folder.Write("wd/22023vantagelogcsv.csv", "not read\r\n1,2,3\r\n");
  const CliResult r = Convert("out", {"--all", "--source", "auto", folder / "wd"});
  EXPECT_EQ(r.status, kExitOk) << r.err << r.out;
  // The four files show January converted from its comma-separated form and February from its text
  // form, each with an ExtraLog.
  std::vector<std::string> written = folder.Files("out");
  std::ranges::sort(written);
  EXPECT_EQ(written, (std::vector<std::string>{"ExtraLog202301.txt", "ExtraLog202302.txt",
                                               "Feb23log.txt", "Jan23log.txt"}));
  EXPECT_NE(r.out.find("12023lgcsv.csv: 288 lines converted"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("22023lg.txt: 288 lines converted"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\n  companions: 22023vantagelog.txt; no indoor or extra-sensors log\n"),
            std::string::npos)
      << r.out;
  // The comma-separated February is never named, so it was neither converted nor listed.
  EXPECT_EQ(r.out.find("22023lgcsv.csv"), std::string::npos) << r.out;
}

TEST_F(Sources, AFolderOfCommaSeparatedLogsAloneIsNoLongerEmpty) {
  Copy(kData / "csv", {"12023lgcsv.csv"});
  const CliResult r = Convert("out", {"--all", folder / "wd"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  // A lone comma-separated main log counts as a main log, so the run does not report that no main
  // logs were found.
  EXPECT_EQ(r.out.find("No main logs"), std::string::npos) << r.out;
  EXPECT_TRUE(folder.Exists("out/Jan23log.txt"));
}

}  // namespace
