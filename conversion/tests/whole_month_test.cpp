// Months written whole (the command line's way) against lines written one
// by one (the window's way): the same files, error log and summaries; and a
// month file that cannot be written leaves the old one, reported once.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "conversion/month_file.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

using platform::MemoryFileSystem;

// January with both companions, a companion line that fails, a line whose
// temperature is not a number and lines after it; February alone.
std::map<std::string, std::string> SourceFolder() {
  // The companion logs start with a one-line header and the main log with kHeader; each of the 250
  // iterations adds one line to all three files.
  std::string main = kHeader, indoor = "header\r\n", vantage = "header\r\n";
  for (int i = 0; i < 250; ++i) {
    main += MainLine(1 + i / 60, i % 24, i % 60, i == 120 ? "abc" : std::to_string(40 + i % 9));
    indoor += i == 7 ? "short\r\n" : IndoorLine(std::to_string(60 + i % 5) + ".0", "40");
    vantage += VantageLine(std::to_string(i), "1.5", i == 30 ? "x" : "0.02", "12.5", "50.0");
  }
  // February has two lines, at 00:00 and 00:01 on day 1, which is why its summary counts 2 lines
  // converted.
  return {{"/wd/12013lg.txt", main},
          {"/wd/12013indoorlog.txt", indoor},
          {"/wd/12013vantagelog.txt", vantage},
          {"/wd/22013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1)}};
}

// What a conversion returned: its per-file summaries, or the message of the exception that ended
// it, which is left empty otherwise.
struct RunResult {
  std::vector<FileSummary> summaries;
  std::string failure;
};

// Runs a whole conversion of the sources in /wd into /out with the given line writing and bad-line
// handling; an exception is caught so that a test can compare its message instead of aborting.
RunResult ConvertAll(MemoryFileSystem& fs, LineWriting writing, bool skipBadLines) {
  Converter converter(fs);
  converter.lineWriting = writing;
  converter.skipBadLines = skipBadLines;
  SetUpRun(converter.settings, "/out/", "/wd/12013lg.txt");
  converter.settings.AllFiles = true;
  RecordingSink sink;
  RunResult run;
  try {
    run.summaries = converter.RunConversion(sink);
  } catch (const std::exception& error) {
    run.failure = error.what();
  }
  return run;
}

void AddSources(MemoryFileSystem& fs) {
  for (const auto& [path, bytes] : SourceFolder()) fs.AddFile(path, bytes);
  fs.AddFolder("/out");
  // Earlier outputs already present in /out, so both modes meet existing files; the failure test
  // checks that Jan13log.txt still holds exactly this text.
  fs.AddFile("/out/Jan13log.txt", "an earlier conversion\r\n");
  fs.AddFile("/out/ExtraLog201301.txt", "an earlier extra log\r\n");
}

// Every file either mode writes; the two runs must agree on each of them byte for byte.
const char* const kOutputs[] = {"/out/Jan13log.txt", "/out/ExtraLog201301.txt", "/out/Feb13log.txt",
                                "/out/errorlog.txt"};

TEST(WholeMonth, WritesWhatLineByLineWrites) {
  // Both bad-line policies are run, since the month ends early under one and runs on under the
  // other; the trace names the policy in any failure.
  for (const bool skipBadLines : {false, true}) {
    SCOPED_TRACE(skipBadLines ? "skipping bad lines" : "a bad line ends its month");
    MemoryFileSystem perLine, whole;
    AddSources(perLine);
    AddSources(whole);
    const RunResult expected = ConvertAll(perLine, LineWriting::PerLine, skipBadLines);
    const RunResult run = ConvertAll(whole, LineWriting::WholeMonth, skipBadLines);
    for (const char* path : kOutputs) {
      EXPECT_EQ(whole.Contents(path), perLine.Contents(path)) << path;
      // Whole-month writing must leave no partial file behind once the month is written.
      EXPECT_FALSE(whole.Has(MonthFile::PartialPath(path))) << path;
    }
    // A non-empty error log makes the equality above cover the reported problems, not merely two
    // empty files.
    EXPECT_NE(whole.Contents("/out/errorlog.txt"), "");
    ASSERT_EQ(run.summaries.size(), expected.summaries.size());
    for (std::size_t i = 0; i < run.summaries.size(); ++i) {
      EXPECT_EQ(run.summaries[i].linesConverted, expected.summaries[i].linesConverted);
      EXPECT_EQ(run.summaries[i].problems, expected.summaries[i].problems);
      EXPECT_EQ(run.summaries[i].lastTimestamp, expected.summaries[i].lastTimestamp);
    }
    // Every file the whole-month run opened must be closed again.
    EXPECT_EQ(whole.openFiles(), 0);
  }
}

// A monthly log that cannot be written: January's keeps its old contents,
// one error-log line names it with the lines lost and the reason, the extra
// log and February are written, and the summary counts nothing converted.
TEST(WholeMonth, AMonthFileThatCannotBeWrittenLeavesTheOldOneAndIsReportedOnce) {
  // Each case injects one fault into the second file system and gives the reason text that the
  // error-log line must end with.
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> fault;
    const char* reason;
  } cases[] = {
      {"a partial file that cannot be created",
       [](MemoryFileSystem& fs) { fs.unopenable = {"/out/Jan13log.txt.part"}; },
       "Cannot open file \"/out/Jan13log.txt.part\". Permission denied"},
      {"a rename that fails", [](MemoryFileSystem& fs) { fs.replaceFails = {"/out/Jan13log.txt"}; },
       "Cannot replace file \"/out/Jan13log.txt\". Input/output error"},
      {"a monthly log held by another program",
       [](MemoryFileSystem& fs) { fs.locked = {"/out/Jan13log.txt"}; },
       "Cannot replace file \"/out/Jan13log.txt\". The file is in use by another program."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem clean, files;
    AddSources(clean);
    AddSources(files);
    // A run without the fault supplies the expected extra log, February file and error lines.
    ConvertAll(clean, LineWriting::WholeMonth, true);
    c.fault(files);
    const RunResult run = ConvertAll(files, LineWriting::WholeMonth, true);

    EXPECT_EQ(run.failure, "");
    EXPECT_EQ(files.Contents("/out/Jan13log.txt"), "an earlier conversion\r\n");
    EXPECT_FALSE(files.Has("/out/Jan13log.txt.part"));
    EXPECT_EQ(files.Contents("/out/ExtraLog201301.txt"), clean.Contents("/out/ExtraLog201301.txt"));
    EXPECT_EQ(files.Contents("/out/Feb13log.txt"), clean.Contents("/out/Feb13log.txt"));
    std::vector<std::string> errors = Lines(clean.Contents("/out/errorlog.txt"));
    // Copied before the new line is added: January's summary must count these problems plus one
    // for the unwritten file.
    const std::vector<std::string> janErrors(errors.begin(), errors.end());
    // 249 lines: January's 250 main lines less the one whose temperature is not a number, which is
    // skipped because skipBadLines is true here.
    errors.push_back(std::string("Jan13log.txt: 249 lines not written, the file is left as it "
                                 "was: ") +
                     c.reason);
    EXPECT_EQ(Lines(files.Contents("/out/errorlog.txt")), errors);
    ASSERT_EQ(run.summaries.size(), 2u);
    // January counts nothing converted and has no last time stamp, even though its lines were
    // formed.
    EXPECT_EQ(run.summaries[0].linesConverted, 0);
    EXPECT_EQ(run.summaries[0].problems, static_cast<std::int32_t>(janErrors.size()) + 1);
    EXPECT_FALSE(run.summaries[0].lastTimestamp);
    // February is converted as usual despite January's fault.
    EXPECT_EQ(run.summaries[1].linesConverted, 2);
    EXPECT_EQ(files.openFiles(), 0);
  }
}

}  // namespace
