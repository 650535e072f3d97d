// Months converted in parallel show a user what a run of one month after
// another shows: the same files, error log, summaries, hook calls in the
// same order, and the same point at which a failure ends the run.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

using platform::MemoryFileSystem;

// Twelve months of 2013 with problems of every kind: bad main lines,
// failing companion lines, a month whose main log holds only its header;
// and 012013lg.txt, which names January again (the later one wins).
void AddYear(MemoryFileSystem& fs) {
  for (int month = 1; month <= 12; ++month) {
    const std::string prefix = "/wd/" + std::to_string(month) + "2013";
    std::string main = kHeader, indoor = "header\r\n", vantage = "header\r\n";
    const int lines = month == 5 ? 0 : 150 + 20 * month;
    for (int i = 0; i < lines; ++i) {
      const bool bad = i % (37 + month) == 36;
      main += MainLine(1 + i / 100, i / 60 % 24, i % 60, bad ? "x" : std::to_string(30 + month));
      indoor += i % 50 == 49 ? "cut\r\n" : IndoorLine();
      vantage += VantageLine(std::to_string(i), "1.5", i % 70 == 69 ? "?" : "0.02");
    }
    fs.AddFile(prefix + "lg.txt", main);
    if (month % 3 != 0) fs.AddFile(prefix + "indoorlog.txt", indoor);
    if (month % 2 == 0) fs.AddFile(prefix + "vantagelog.txt", vantage);
  }
  fs.AddFile("/wd/012013lg.txt", kHeader + MainLine(3, 4, 5) + MainLine(3, 4, 6));
  fs.AddFolder("/out");
}

struct RunResult {
  std::vector<std::string> calls;  // the hooks and what the summaries say
  std::string failure;
  std::int32_t problems = 0;
};

// How a run treats bad lines and the logs it finds in the output folder.
struct RunMode {
  const char* what;
  bool skipBadLines = false;
  bool mergeAndVerify = false;
};

RunResult ConvertAll(MemoryFileSystem& fs, unsigned jobs, const RunMode& mode) {
  Converter converter(fs);
  converter.lineWriting = LineWriting::WholeMonth;
  converter.jobs = jobs;
  converter.skipBadLines = mode.skipBadLines;
  converter.mergeExisting = mode.mergeAndVerify;
  converter.verify = mode.mergeAndVerify;
  SetUpRun(converter.settings, "/out/", "/wd/12013lg.txt");
  converter.settings.AllFiles = true;
  RunResult result;
  std::mutex mutex;
  converter.beforeFile = [&](const std::string& path, std::size_t position, std::size_t count) {
    result.calls.push_back("before " + path + " " + std::to_string(position) + "/" +
                           std::to_string(count));
  };
  // Months with a vantage companion are read as metric, whatever the order.
  converter.fileSettings = [&](const std::string& path, ConversionSettings& s) {
    const std::lock_guard lock(mutex);
    if (fs.FileExists(path.substr(0, path.size() - 6) + "vantagelog.txt")) {
      s.WDunits = SourceUnitSystem::Metric;
    }
  };
  converter.afterFile = [&](const FileSummary& f) {
    result.calls.push_back("after " + f.name + " " + std::to_string(f.linesConverted) + " " +
                           std::to_string(f.linesSkipped) + " " + std::to_string(f.problems) + " " +
                           std::to_string(f.timestamps.gaps()) + " " +
                           std::to_string(f.existingLinesKept) + " " +
                           std::to_string(f.linesAlreadyPresent) + " " +
                           f.verification.value_or("-") + (f.leftAsItWas ? " left" : ""));
  };
  RecordingSink sink;
  try {
    converter.RunConversion(sink);
  } catch (const std::exception& error) {
    result.failure = error.what();
  }
  result.problems = converter.ProblemsLogged();
  return result;
}

// Every file of /out with its bytes.
std::map<std::string, std::string> Output(MemoryFileSystem& fs) {
  std::map<std::string, std::string> files;
  for (const std::string& name : fs.ListFiles("/out")) files[name] = fs.Contents("/out/" + name);
  return files;
}

// The same names with the same bytes, naming the files that differ.
void ExpectSameFiles(const std::map<std::string, std::string>& files,
                     const std::map<std::string, std::string>& expected) {
  std::vector<std::string> names, expectedNames, differing;
  for (const auto& [name, bytes] : files) names.push_back(name);
  for (const auto& [name, bytes] : expected) {
    expectedNames.push_back(name);
    const auto file = files.find(name);
    if (file != files.end() && file->second != bytes) differing.push_back(name);
  }
  EXPECT_EQ(names, expectedNames);
  EXPECT_EQ(differing, std::vector<std::string>{});
}

struct Fault {
  const char* what;
  std::function<void(MemoryFileSystem&)> apply;
};

TEST(ParallelMonths, ShowWhatOneMonthAfterAnotherShows) {
  const Fault faults[] = {
      {"no fault", [](MemoryFileSystem&) {}},
      {"a main-log name without a month in the middle",
       [](MemoryFileSystem& fs) { fs.AddFile("/wd/62013xlg.txt", kHeader + MainLine(1, 0, 0)); }},
      {"a monthly log that cannot be replaced",
       [](MemoryFileSystem& fs) { fs.replaceFails = {"/out/Apr13log.txt"}; }},
      {"a full disk", [](MemoryFileSystem& fs) { fs.capacity = fs.usedBytes(); }},
      // Room that runs out in the middle of the year: later months' partial
      // files may hold what an earlier month needs, which a run of one month
      // after another would have had.
      {"a disk with room for a few months",
       [](MemoryFileSystem& fs) { fs.capacity = fs.usedBytes() + 60000; }},
      {"a disk with room for most of the year",
       [](MemoryFileSystem& fs) { fs.capacity = fs.usedBytes() + 250000; }},
      {"an earlier conversion in the output folder",
       [](MemoryFileSystem& fs) {
         fs.AddFile("/out/Jan13log.txt", "old\r\n");
         fs.AddFile("/out/ExtraLog201302.txt", "old\r\n");
       }},
      {"the year converted before, March's main log changed since",
       [](MemoryFileSystem& fs) {
         ConvertAll(fs, 1, {});
         fs.AddFile("/wd/32013lg.txt", kHeader + MainLine(2, 0, 0) + MainLine(5, 0, 1));
       }},
  };
  const RunMode modes[] = {{"rebuilt"},
                           {"rebuilt, skipping bad lines", true},
                           {"merged and verified", false, true},
                           {"merged and verified, skipping bad lines", true, true}};
  for (const Fault& fault : faults) {
    for (const RunMode& mode : modes) {
      SCOPED_TRACE(std::string(fault.what) + ", " + mode.what);
      MemoryFileSystem one;
      AddYear(one);
      fault.apply(one);
      const RunResult expected = ConvertAll(one, 1, mode);
      for (const unsigned jobs : {2u, 3u, 8u}) {
        SCOPED_TRACE(std::to_string(jobs) + " jobs");
        MemoryFileSystem many;
        AddYear(many);
        fault.apply(many);
        const RunResult result = ConvertAll(many, jobs, mode);
        EXPECT_EQ(result.failure, expected.failure);
        EXPECT_EQ(result.calls, expected.calls);
        EXPECT_EQ(result.problems, expected.problems);
        ExpectSameFiles(Output(many), Output(one));
        EXPECT_EQ(many.openFiles(), 0);
      }
    }
  }
}

// A month converted ahead writes its files before its error-log lines, where
// one month after another writes the lines as they come: with room for the
// files and part of the lines, the month is converted again alone, and the
// line that the disk cut short in between is not left in the error log.
TEST(ParallelMonths, ALineTheErrorLogTookInPartIsTakenBackBeforeTheMonthIsConvertedAgain) {
  const auto addMonths = [](MemoryFileSystem& fs) {
    std::string january = kHeader;
    for (int i = 0; i < 400; ++i) {
      january += MainLine(1 + i / 100, i / 60 % 24, i % 60, i % 4 == 3 ? "x" : "30");
    }
    fs.AddFile("/wd/12013lg.txt", january);
    fs.AddFile("/wd/22013lg.txt", kHeader);  // holds no room while January is released
    fs.AddFolder("/out");
  };
  const RunMode skipping{"skipping bad lines", true};
  MemoryFileSystem roomy;
  addMonths(roomy);
  ConvertAll(roomy, 1, skipping);
  const std::size_t files = roomy.Contents("/out/Jan13log.txt").size();
  const std::size_t problems = roomy.Contents("/out/errorlog.txt").size();
  for (const std::size_t room : {files + problems / 3, files + problems / 2 + 7}) {
    SCOPED_TRACE("room for " + std::to_string(room) + " bytes");
    MemoryFileSystem one, many;
    for (MemoryFileSystem* fs : {&one, &many}) {
      addMonths(*fs);
      fs->capacity = fs->usedBytes() + room;
    }
    const RunResult expected = ConvertAll(one, 1, skipping);
    const RunResult result = ConvertAll(many, 2, skipping);
    EXPECT_EQ(result.failure, expected.failure);
    EXPECT_EQ(result.calls, expected.calls);
    ExpectSameFiles(Output(many), Output(one));
  }
}

}  // namespace
