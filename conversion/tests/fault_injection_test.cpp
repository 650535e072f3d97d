// Failures of the file services, injected through the in-memory file
// system: each one must give its error-log line (or end the run with a
// message that says what was lost), leave what was written before it
// untouched, and close every file it opened.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

using platform::MemoryFileSystem;

// The source folder of every test: January with both companions, the
// lines told apart by their time, indoor values and vantage values;
// February with its main log alone. An all-files run converts January,
// then February.
std::map<std::string, std::string> SourceFolder(const std::string& januaryMain = {}) {
  std::string main = kHeader, indoor = "header\r\n", vantage = "header\r\n";
  for (int i = 1; i <= 5; ++i) {
    main += MainLine(1, 0, i);
    indoor += IndoorLine(std::to_string(60 + i) + ".0", std::to_string(30 + i));
    vantage +=
        VantageLine(std::to_string(100 * i), std::to_string(i) + ".0", "0.0" + std::to_string(i),
                    std::to_string(10 + i), std::to_string(40 + i) + ".0");
  }
  return {{"/wd/12013lg.txt", januaryMain.empty() ? main : januaryMain},
          {"/wd/12013indoorlog.txt", indoor},
          {"/wd/12013vantagelog.txt", vantage},
          {"/wd/22013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1) + MainLine(1, 0, 2)}};
}

struct Outcome {
  std::vector<FileSummary> summaries;
  std::string failure;  // what ended the run, if anything did
};

// Converts every main log of /wd into /out and tells how the run ended.
Outcome ConvertAll(MemoryFileSystem& fs, bool skipBadLines = false) {
  Converter converter(fs);
  converter.skipBadLines = skipBadLines;
  SetUpRun(converter.settings, "/out/", "/wd/12013lg.txt");
  converter.settings.AllFiles = true;
  RecordingSink sink;
  Outcome outcome;
  try {
    outcome.summaries = converter.RunConversion(sink);
  } catch (const std::exception& error) {
    outcome.failure = error.what();
  }
  return outcome;
}

// The same sources twice: in the file system that a test gives faults, and
// in one without faults, already converted, to compare with.
struct Scenario {
  explicit Scenario(const std::map<std::string, std::string>& source) {
    for (MemoryFileSystem* fs : {&files, &clean}) {
      for (const auto& [path, bytes] : source) fs->AddFile(path, bytes);
      fs->AddFolder("/out");
    }
    cleanOutcome = ConvertAll(clean);
  }

  std::vector<std::string> Output(const std::string& name) const {
    return Lines(files.Contents("/out/" + name));
  }
  std::vector<std::string> CleanOutput(const std::string& name) const {
    return Lines(clean.Contents("/out/" + name));
  }
  // The first count lines of the clean output.
  std::vector<std::string> CleanLines(const std::string& name, std::size_t count) const {
    std::vector<std::string> lines = CleanOutput(name);
    lines.resize(count);
    return lines;
  }

  MemoryFileSystem files;
  MemoryFileSystem clean;
  Outcome cleanOutcome;
};

TEST(FaultInjection, ASourceThatCannotBeOpenedEndsItsMonthAtLineZero) {
  for (const char* name : {"12013lg.txt", "12013indoorlog.txt", "12013vantagelog.txt"}) {
    SCOPED_TRACE(name);
    const std::string path = std::string("/wd/") + name;
    Scenario t(SourceFolder());
    t.files.AddFile("/out/Jan13log.txt", "an earlier conversion\r\n");
    t.files.unopenable = {path};

    const Outcome outcome = ConvertAll(t.files);
    EXPECT_EQ(outcome.failure, "");
    EXPECT_EQ(t.Output("errorlog.txt"),
              std::vector<std::string>{"12013lg.txt line 0: Cannot open file \"" + path +
                                       "\". Permission denied"});
    EXPECT_FALSE(t.files.Has("/out/Jan13log.txt"));
    EXPECT_FALSE(t.files.Has("/out/ExtraLog201301.txt"));
    // The run went on with February.
    EXPECT_EQ(t.Output("Feb13log.txt"), t.CleanOutput("Feb13log.txt"));
    ASSERT_EQ(outcome.summaries.size(), 2u);
    EXPECT_EQ(outcome.summaries[0].linesConverted, 0);
    EXPECT_EQ(t.files.openFiles(), 0);
  }
}

TEST(FaultInjection, AMainLogReadThatFailsEndsItsMonthAtTheLineItCouldNotRead) {
  const std::string main = SourceFolder().at("/wd/12013lg.txt");
  const std::size_t line2End =
      main.find("\r\n", main.find("\r\n", std::string(kHeader).size()) + 2) + 2;
  const struct {
    const char* where;
    std::size_t failAt;
    int failingLine;
  } cases[] = {
      {"in the header", 10, 0},
      {"in the middle of line 3", line2End + 10, 3},
      {"where line 3 begins", line2End, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    for (bool once : {false, true}) {
      Scenario t(SourceFolder());
      (once ? t.files.readFailsOnceAt : t.files.readFailsAfter)["/wd/12013lg.txt"] = c.failAt;

      const Outcome outcome = ConvertAll(t.files);
      EXPECT_EQ(outcome.failure, "");
      EXPECT_EQ(t.Output("errorlog.txt"),
                std::vector<std::string>{"12013lg.txt line " + std::to_string(c.failingLine) +
                                         ": Read error: Input/output error"});
      const std::size_t written = c.failingLine == 0 ? 0 : c.failingLine - 1;
      EXPECT_EQ(t.Output("Jan13log.txt"), t.CleanLines("Jan13log.txt", written));
      EXPECT_EQ(t.Output("ExtraLog201301.txt"), t.CleanLines("ExtraLog201301.txt", written));
      EXPECT_EQ(t.Output("Feb13log.txt"), t.CleanOutput("Feb13log.txt"));
      EXPECT_EQ(t.files.openFiles(), 0);
    }
  }
}

// Passing over bad lines does not pass over a file that cannot be read: the
// month ends there, and the summary does not offer skipping as a way on.
TEST(FaultInjection, AReadFailureEndsItsMonthAlsoWhenBadLinesAreSkipped) {
  std::string january = kHeader + MainLine(1, 0, 1) + MainLine(1, 0, 2, "abc") + MainLine(1, 0, 3) +
                        MainLine(1, 0, 4) + MainLine(1, 0, 5);
  const std::size_t line4 = january.find(MainLine(1, 0, 4));
  for (bool skip : {false, true}) {
    SCOPED_TRACE(skip ? "skipping" : "not skipping");
    Scenario t(SourceFolder(january));
    t.files.readFailsAfter["/wd/12013lg.txt"] = line4 + 10;

    const Outcome outcome = ConvertAll(t.files, skip);
    ASSERT_EQ(outcome.failure, "");
    ASSERT_EQ(outcome.summaries.size(), 2u);
    const FileSummary& summary = outcome.summaries[0];
    if (!skip) {
      EXPECT_EQ(t.Output("errorlog.txt"),
                std::vector<std::string>{
                    "12013lg.txt line 2: 'abc' is not a valid floating point value"});
      EXPECT_EQ(summary.endedAtLine, 2);
      EXPECT_TRUE(summary.linesAfterEnd);
      EXPECT_EQ(summary.linesRead, 2);
      continue;
    }
    EXPECT_EQ(
        t.Output("errorlog.txt"),
        (std::vector<std::string>{"12013lg.txt line 2: 'abc' is not a valid floating point value",
                                  "12013lg.txt line 4: Read error: Input/output error"}));
    // Lines 1 and 3, each with the companions' values of its own position.
    const std::vector<std::string> clean = t.CleanOutput("Jan13log.txt");
    const std::vector<std::string> written = t.Output("Jan13log.txt");
    ASSERT_EQ(written.size(), 2u);
    EXPECT_EQ(written[0], clean[0]);
    EXPECT_EQ(Columns(written[1])[1], "00:03");
    EXPECT_EQ(Columns(written[1])[12], "17.2");  // 63 F indoors, the third indoor line
    EXPECT_EQ(Columns(written[1])[13], "33");
    EXPECT_EQ(Columns(written[1])[18], "300");  // the third vantage line's solar radiation
    EXPECT_EQ(summary.linesSkipped, 1);
    EXPECT_EQ(summary.linesConverted, 2);
    EXPECT_EQ(summary.problems, 2);
    EXPECT_EQ(summary.endedAtLine, 0);
    EXPECT_EQ(t.Output("Feb13log.txt"), t.CleanOutput("Feb13log.txt"));
    EXPECT_EQ(t.files.openFiles(), 0);
  }
}

// A companion that cannot be read from some line on fails that line and
// every later one: after a failed read nothing tells which of its lines
// belongs to which main line, so none is paired by guesswork. Whether the
// storage recovers or not makes no difference.
TEST(FaultInjection, ACompanionReadThatFailsFailsEveryLaterLineOfIt) {
  const struct {
    const char* companion;
    std::vector<std::size_t> keptColumns;  // keep line 1's values from line 2 on
  } cases[] = {
      {"12013indoorlog.txt", {12, 13}},
      {"12013vantagelog.txt", {17, 18}},  // UV index and solar radiation
  };
  for (const auto& c : cases) {
    for (bool once : {false, true}) {
      SCOPED_TRACE(std::string(c.companion) + (once ? " once" : " for good"));
      const std::map<std::string, std::string> source = SourceFolder();
      Scenario t(source);
      const std::string& bytes = source.at(std::string("/wd/") + c.companion);
      const std::size_t line2 = bytes.find("\r\n", bytes.find("\r\n") + 2) + 2;
      (once ? t.files.readFailsOnceAt : t.files.readFailsAfter)[std::string("/wd/") + c.companion] =
          line2 + 12;

      const Outcome outcome = ConvertAll(t.files);
      EXPECT_EQ(outcome.failure, "");
      std::vector<std::string> expectedErrors;
      for (int line = 2; line <= 5; ++line) {
        expectedErrors.push_back(std::string(c.companion) + " line " + std::to_string(line) +
                                 ": Read error: Input/output error");
      }
      EXPECT_EQ(t.Output("errorlog.txt"), expectedErrors);

      const std::vector<std::string> lines = t.Output("Jan13log.txt");
      const std::vector<std::string> cleanLines = t.CleanOutput("Jan13log.txt");
      ASSERT_EQ(lines.size(), 5u);
      EXPECT_EQ(lines[0], cleanLines[0]);
      for (std::size_t i = 1; i < lines.size(); ++i) {
        std::vector<std::string> expected = Columns(cleanLines[i]);
        for (std::size_t column : c.keptColumns) expected[column] = Columns(cleanLines[0])[column];
        if (c.companion == std::string("12013vantagelog.txt")) expected[19] = "0.00";  // ET
        EXPECT_EQ(Columns(lines[i]), expected) << "line " << i + 1;
      }
      EXPECT_EQ(t.Output("ExtraLog201301.txt").size(), 5u);
      EXPECT_EQ(t.files.openFiles(), 0);
    }
  }
}

TEST(FaultInjection, AnErrorLogThatCannotBeWrittenEndsTheRunAndSaysWhatItLost) {
  // Line 3 of January fails, so the error log is needed there.
  std::string january = kHeader + MainLine(1, 0, 1) + MainLine(1, 0, 2) + MainLine(1, 0, 3, "abc") +
                        MainLine(1, 0, 4);
  const std::string lost = "12013lg.txt line 3: 'abc' is not a valid floating point value";
  const struct {
    const char* fault;
    std::string reason;
  } cases[] = {
      {"held by another program",
       "Cannot open file \"/out/errorlog.txt\". The file is in use by another program."},
      {"refused", "Cannot open file \"/out/errorlog.txt\". Permission denied."},
      {"disk full", "Write error: No space left on device."},
      {"close fails", "Close error: Input/output error."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fault);
    Scenario t(SourceFolder(january));
    const std::string fault = c.fault;
    if (fault == "held by another program") t.files.locked = {"/out/errorlog.txt"};
    if (fault == "refused") t.files.unopenable = {"/out/errorlog.txt"};
    if (fault == "close fails") t.files.closeFails = {"/out/errorlog.txt"};
    if (fault == "disk full") {
      // Room for January's two good lines in both logs, and no more.
      t.files.capacity = t.files.usedBytes() + t.clean.Contents("/out/Jan13log.txt").size() +
                         t.clean.Contents("/out/ExtraLog201301.txt").size();
    }

    const Outcome outcome = ConvertAll(t.files);
    EXPECT_EQ(outcome.failure, "Cannot write the error log \"/out/errorlog.txt\": " + c.reason +
                                   " The message it should have recorded: " + lost);
    EXPECT_EQ(t.Output("Jan13log.txt"), t.CleanOutput("Jan13log.txt"));
    EXPECT_EQ(t.Output("Jan13log.txt").size(), 2u);
    EXPECT_FALSE(t.files.Has("/out/Feb13log.txt"));  // the run ended
    EXPECT_EQ(t.files.openFiles(), 0);
    if (fault == "close fails") {
      EXPECT_EQ(t.Output("errorlog.txt"), std::vector<std::string>{lost});
    }
  }
}

TEST(FaultInjection, ADiskThatFillsUpMidLineKeepsTheLinesBeforeAndEndsTheRun) {
  Scenario t(SourceFolder());
  const std::vector<std::string> monthly = t.CleanOutput("Jan13log.txt");
  const std::vector<std::string> extra = t.CleanOutput("ExtraLog201301.txt");
  // Room for three lines of each log and 40 bytes of the fourth monthly line.
  std::size_t room = 40;
  for (int i = 0; i < 3; ++i) room += monthly[i].size() + extra[i].size() + 4;
  t.files.capacity = t.files.usedBytes() + room;

  const Outcome outcome = ConvertAll(t.files);
  EXPECT_EQ(outcome.failure,
            "Cannot write the error log \"/out/errorlog.txt\": Write error: No space left on "
            "device. The message it should have recorded: Jan13log.txt line 4: Write error: No "
            "space left on device");
  // What the storage took: three whole lines and the start of the fourth.
  EXPECT_EQ(
      t.files.Contents("/out/Jan13log.txt"),
      monthly[0] + "\r\n" + monthly[1] + "\r\n" + monthly[2] + "\r\n" + monthly[3].substr(0, 40));
  EXPECT_EQ(t.Output("ExtraLog201301.txt"), t.CleanLines("ExtraLog201301.txt", 3));
  EXPECT_FALSE(t.files.Has("/out/Feb13log.txt"));
  EXPECT_EQ(t.files.openFiles(), 0);
}

}  // namespace
