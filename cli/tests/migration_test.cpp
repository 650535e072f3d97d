// Moving a station's history into a folder that already holds Brevlo's own
// logs: the command line refuses to replace them unless told, --merge keeps
// their lines and adds the converted ones (tests/data/migration: the
// switchover month, logs with other separators, a damaged log), --verify
// reads back what was written, and the exit status tells a clean run from
// one with problems.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "conversion/tests/test_support.h"
#include "platform/testing/memory_file_system.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;

// Reads in binary so that CRLF line ends are compared byte for byte; a file that cannot be opened
// gives an empty string.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Each fixture under this folder has an existing, a wd and an expected folder, as Convert and
// ExpectFiles use them.
const fs::path kData = fs::path(WD2BREVLO_CLI_TEST_DATA) / "migration";

// A fixture's existing logs copied into out, its Weather Display logs
// converted with --all and args.
class Migration : public ::testing::Test {
 protected:
  // The existing logs are copied only when out is not there yet, so a second call in the same test
  // runs on what the first one left. This is how the second merge of the switchover month is
  // checked. The caller's options come first, then --all, --output and the fixture's wd folder.
  CliResult Convert(const std::string& fixture, std::vector<std::string> args) {
    if (!folder.Exists("out")) {
      fs::copy(kData / fixture / "existing", fs::path(folder / "out"));
    }
    args.insert(args.end(),
                {"--all", "--output", folder / "out", (kData / fixture / "wd").string()});
    return RunCliWith(args);
  }
  // Every file of the output folder but the error log: as in the fixture's
  // expected folder, or else as it was before the run.
  void ExpectFiles(const std::string& fixture, const std::vector<std::string>& names) {
    std::vector<std::string> written = folder.Files("out");
    std::erase(written, "errorlog.txt");
    std::ranges::sort(written);
    EXPECT_EQ(written, names);
    for (const std::string& name : names) {
      const fs::path expected = kData / fixture / "expected" / name;
      const fs::path before = kData / fixture / "existing" / name;
      EXPECT_EQ(folder.Read("out/" + name), ReadFile(fs::exists(expected) ? expected : before))
          << name;
    }
  }
  // A missing error log reads as no lines, so a run that wrote none compares equal to an empty
  // list.
  std::vector<std::string> ErrorLog() const {
    return folder.Exists("out/errorlog.txt") ? Lines(folder.Read("out/errorlog.txt"))
                                             : std::vector<std::string>{};
  }

  TempFolder folder;
};

TEST_F(Migration, TheSwitchoverMonthKeepsTheExistingLinesAndAddsTheConvertedOnes) {
  const CliResult r = Convert("switchover", {"--merge", "--verify", "--report", folder / "r.csv"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  ExpectFiles("switchover", {"ExtraLog202301.txt", "Jan23log.txt"});
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{});
  EXPECT_NE(r.out.find("12023lg.txt: 7 lines converted, 2023-01-01 00:00 to 2023-01-15 12:00, "
                       "verified\n  companions: 12023indoorlog.txt, 12023vantagelog.txt; no "
                       "extra-sensors log\n  merged: 5 existing lines kept, 3 converted lines "
                       "already there\n"),
            std::string::npos)
      << r.out;
  // The 5 and 3 near the end of the report row are the same kept and already-there counts as in
  // the summary, followed by the verification and the companions.
  EXPECT_TRUE(Lines(folder.Read("r.csv"))[1].ends_with(
      ",0,0,5,3,yes,12023indoorlog.txt,12023vantagelog.txt,,0"))
      << folder.Read("r.csv");

  // Merging the same source again changes no byte.
  const CliResult again = Convert("switchover", {"--merge", "--verify"});
  EXPECT_EQ(again.status, kExitOk) << again.err;
  ExpectFiles("switchover", {"ExtraLog202301.txt", "Jan23log.txt"});
  EXPECT_NE(again.out.find("merged: 9 existing lines kept, 7 converted lines already there"),
            std::string::npos)
      << again.out;
}

TEST_F(Migration, LogsWithOtherSeparatorsAreLeftAsTheyWereUntilTheRunUsesTheirs) {
  const CliResult r = Convert("other-separators", {"--merge"});
  EXPECT_EQ(r.status, kExitProblems);
  // Three files: the two existing logs, unchanged, and the error log.
  EXPECT_EQ(folder.Files("out").size(), 3u);
  for (const std::string name : {"ExtraLog202301.txt", "Jan23log.txt"}) {
    EXPECT_EQ(folder.Read("out/" + name), ReadFile(kData / "other-separators" / "existing" / name));
  }
  // The line names the options with which it reads, which the second run
  // gives.
  EXPECT_EQ(ErrorLog(),
            (std::vector<std::string>{
                "Jan23log.txt line 1: cannot be merged, it has 19 fields where 27 are expected; "
                "it is written with \";\" between fields, \",\" as decimal separator and \".\" in "
                "dates: add --list-sep \";\" --decimal-sep \",\" --date-sep \".\" or a --locale "
                "that has them; the month is left as it was"}));
  EXPECT_NE(r.out.find("12023lg.txt: 0 lines converted, 1 problem\n  companions: "
                       "12023indoorlog.txt, 12023vantagelog.txt; no extra-sensors log\n  left as "
                       "it was: a line of its existing logs cannot be read (see the error log)\n"),
            std::string::npos)
      << r.out;

  // Clears the first run's line, so the folder holds only what the second run writes.
  folder.Remove("out/errorlog.txt");
  const CliResult theirs = Convert(
      "other-separators", {"--merge", "--list-sep", ";", "--decimal-sep", ",", "--date-sep", "."});
  EXPECT_EQ(theirs.status, kExitOk) << theirs.err;
  ExpectFiles("other-separators", {"ExtraLog202301.txt", "Jan23log.txt"});
}

// Only January is left as it was; February has its own expected file, so the run goes on to the
// next month after the damaged one.
TEST_F(Migration, ADamagedExistingLineLeavesItsMonthAndTheRunGoesOn) {
  const CliResult r = Convert("damaged-existing", {"--merge", "--verify"});
  EXPECT_EQ(r.status, kExitProblems);
  ExpectFiles("damaged-existing", {"ExtraLog202301.txt", "Feb23log.txt", "Jan23log.txt"});
  EXPECT_EQ(ErrorLog(), (std::vector<std::string>{
                            "Jan23log.txt line 3: cannot be merged, it has 7 fields where 27 are "
                            "expected; the month is left as it was"}));
  EXPECT_NE(r.out.find("22023lg.txt: 2 lines converted, 2023-02-28 23:00 to 2023-02-28 23:30, "
                       "verified\n"),
            std::string::npos)
      << r.out;
}

// The user: Brevlo already wrote a line of 25 January into
// Jan23log.txt, and the example's January is converted into that folder.
TEST_F(Migration, ExistingLogsAreNeverReplacedUnlessTheUserSaysHow) {
  // A single Brevlo line with 27 fields (date, time and 25 values), the count that the merge
  // expects of a line.
  const std::string brevlo =
      "25/01/23,10:00,1.0,80,0.0,1.0,2.0,90,0.0,0.0,1010.00,0.0,20.0,40,2.0,1.0,1.0,0,0,0.00,"
      "0.00,0.5,0,0.0,90,0.0,0.0\r\n";
  folder.MakeFolder("out");
  folder.Write("out/Jan23log.txt", brevlo);
  const std::string january = std::string(WD2BREVLO_EXAMPLES_DIR) + "/12023lg.txt";
  const std::string output = folder / "out";

  // With neither --merge nor --replace the run fails before it writes anything: nothing goes to
  // standard output, and the folder still holds only Brevlo's log, unchanged.
  const CliResult refused = RunCliWith({"--output", output, january});
  EXPECT_EQ(refused.status, kExitFailed);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "wd2brevlo-cli: error: " + output + platform::kPathSeparator +
                             " already holds 1 log that this run would replace: Jan23log.txt. "
                             "Nothing was converted. Add --merge to keep their lines and add the "
                             "converted ones of the minutes they lack, or --replace to rebuild "
                             "them from the Weather Display logs alone.\n");
  EXPECT_EQ(folder.Files("out"), std::vector<std::string>{"Jan23log.txt"});
  EXPECT_EQ(folder.Read("out/Jan23log.txt"), brevlo);

  // The two options together are a usage error, and the log is not touched.
  const CliResult both = RunCliWith({"--replace", "--merge", "--output", output, january});
  EXPECT_EQ(both.status, kExitUsage);
  EXPECT_EQ(folder.Read("out/Jan23log.txt"), brevlo);

  const CliResult merged = RunCliWith({"--merge", "--verify", "--output", output, january});
  EXPECT_EQ(merged.status, kExitOk) << merged.err;
  const std::vector<std::string> lines = Lines(folder.Read("out/Jan23log.txt"));
  // 289 is the 288 converted lines plus Brevlo's one line. Its minute, 25 January 10:00, is not
  // among the converted ones, as the 288 of the --replace run shows. Brevlo's line comes last,
  // unchanged.
  ASSERT_EQ(lines.size(), 289u);
  EXPECT_EQ(lines.back() + "\r\n", brevlo);

  const CliResult replaced = RunCliWith({"--replace", "--output", output, january});
  EXPECT_EQ(replaced.status, kExitOk) << replaced.err;
  // --replace rebuilds the month from the Weather Display log alone, so Brevlo's line is gone.
  EXPECT_EQ(Lines(folder.Read("out/Jan23log.txt")).size(), 288u);
}

TEST_F(Migration, TheRefusalNamesTheFirstFewOfManyLogs) {
  folder.MakeFolder("wd");
  folder.MakeFolder("out");
  // Four extra logs and three monthly logs (April has none) make the 7 logs that the refusal
  // counts.
  for (int month = 1; month <= 4; ++month) {
    folder.Write("wd/" + std::to_string(month) + "2023lg.txt", "header\r\n");
    folder.Write("wd/" + std::to_string(month) + "2023vantagelog.txt", "header\r\n");
    folder.Write("out/ExtraLog20230" + std::to_string(month) + ".txt", "");
  }
  for (const char* name : {"Jan23log.txt", "Feb23log.txt", "Mar23log.txt"}) {
    folder.Write(std::string("out/") + name, "");
  }
  const CliResult r = RunCliWith({"--all", "--output", folder / "out", folder / "wd"});
  EXPECT_EQ(r.status, kExitFailed);
  EXPECT_NE(r.err.find(" already holds 7 logs that this run would replace: "), std::string::npos)
      << r.err;
  // Five are named and the remaining 2 are counted.
  EXPECT_NE(r.err.find(" and 2 more. Nothing was converted."), std::string::npos) << r.err;
  // The refusal comes before any month is converted, so no error log is written either.
  EXPECT_FALSE(folder.Exists("out/errorlog.txt"));
}

// Only checks that the help names the three options and the exit statuses; the texts are fragments
// of that list.
TEST_F(Migration, TheHelpGivesTheExitStatuses) {
  const CliResult r = RunCliWith({"--help"});
  EXPECT_EQ(r.status, kExitOk);
  for (const char* text :
       {"--replace", "--merge", "--verify", "Exit status: 0", "; 3 ", "; 1 ", "; 2 usage error"}) {
    EXPECT_NE(r.out.find(text), std::string::npos) << text;
  }
}

#ifndef _WIN32
// In memory: a storage that changes a digit of what was written, and a disk
// that fills up during a merge.
class MigrationInMemory : public ::testing::Test {
 protected:
  // Puts the switchover fixture's January source, its vantage log and the two existing logs into
  // the memory file system, as /wd and /out.
  MigrationInMemory() {
    for (const char* name : {"12023lg.txt", "12023vantagelog.txt"}) {
      files.AddFile(std::string("/wd/") + name, ReadFile(kData / "switchover" / "wd" / name));
    }
    for (const char* name : {"Jan23log.txt", "ExtraLog202301.txt"}) {
      files.AddFile(std::string("/out/") + name,
                    ReadFile(kData / "switchover" / "existing" / name));
    }
  }
  // The output folder and the January source go after the caller's options; every file access goes
  // through the given file system.
  CliResult Run(std::vector<std::string> args, platform::FileSystem& through) {
    args.insert(args.end(), {"--output", "/out", "/wd/12023lg.txt"});
    return RunCliWith(args, through);
  }

  platform::MemoryFileSystem files;
};

// Passes everything to a memory file system, but a file put in place of
// Jan23log.txt has one byte changed.
class FaultyStorage final : public platform::FileSystem {
 public:
  // from and to are the texts to swap in Jan23log.txt once the merged file has been put in place.
  FaultyStorage(platform::MemoryFileSystem& files, std::string from, std::string to)
      : files_(files), from_(std::move(from)), to_(std::move(to)) {}
  bool FileExists(const std::string& p) override { return files_.FileExists(p); }
  bool FolderExists(const std::string& p) override { return files_.FolderExists(p); }
  bool RemoveFile(const std::string& p) override { return files_.RemoveFile(p); }
  void CreateFolder(const std::string& p) override { files_.CreateFolder(p); }
  std::vector<std::string> ListFiles(const std::string& f) override { return files_.ListFiles(f); }
  std::unique_ptr<platform::InputFile> OpenRead(const std::string& p) override {
    return files_.OpenRead(p);
  }
  std::unique_ptr<platform::OutputFile> OpenAppend(const std::string& p) override {
    return files_.OpenAppend(p);
  }
  std::unique_ptr<platform::OutputFile> OpenNew(const std::string& p) override {
    return files_.OpenNew(p);
  }
  // The real replace runs first. Then only a file put in place of /out/Jan23log.txt has its first
  // occurrence of from_ changed to to_, so the verification reads different bytes than were
  // written.
  void ReplaceFile(const std::string& from, const std::string& to) override {
    files_.ReplaceFile(from, to);
    if (to != "/out/Jan23log.txt") return;
    std::string bytes = files_.Contents(to);
    bytes.replace(bytes.find(from_), from_.size(), to_);
    files_.AddFile(to, bytes);
  }
  std::string FinalPath(const std::string& p) override { return files_.FinalPath(p); }
  std::optional<platform::FileUser> FindFileUser(const std::string& p) override {
    return files_.FindFileUser(p);
  }

 private:
  platform::MemoryFileSystem& files_;
  std::string from_, to_;
};

// Each case changes one spot. A converted value gives the field and the converted number: "-0.3"
// was written for -0.277777791, and "-0.4" is reported. A kept existing line is reported as not as
// it was, and a changed minute as a time stamp that is not the converted one.
TEST_F(MigrationInMemory, VerificationNamesTheFileLineAndFieldThatDiffer) {
  struct Case {
    std::string from, to, problem;
  };
  const Case cases[] = {
      {"15/01/23,10:30,-0.3,87", "15/01/23,10:30,-0.4,87",
       "Jan23log.txt line 4: verification: field 3 (outdoor temperature) reads \"-0.4\" where "
       "-0.277777791 was converted"},
      {"15/01/23,11:30,-0.5,88", "15/01/23,11:30,-0.6,88",
       "Jan23log.txt line 6: verification: the existing line kept there is not as it was"},
      {"01/01/23,00:30,", "01/01/23,00:31,",
       "Jan23log.txt line 2: verification: its time stamp \"01/01/23,00:31\" is not the "
       "converted 01/01/23,00:30"},
  };
  // Restored at the start of each case, so each one merges into the fixture's own existing log and
  // writes a fresh error log.
  const std::string before = files.Contents("/out/Jan23log.txt");
  for (const Case& c : cases) {
    files.AddFile("/out/Jan23log.txt", before);
    files.RemoveFile("/out/errorlog.txt");
    FaultyStorage storage(files, c.from, c.to);
    const CliResult r = Run({"--merge", "--verify"}, storage);
    EXPECT_EQ(r.status, kExitProblems) << c.problem;
    EXPECT_EQ(Lines(files.Contents("/out/errorlog.txt")), std::vector<std::string>{c.problem});
    EXPECT_NE(r.out.find("  not verified: " + c.problem + "\n"), std::string::npos) << r.out;
  }
}

// 400 bytes more than is used leaves room for the error log's line but not for the merged month,
// so writing the month fails part way through.
TEST_F(MigrationInMemory, AFullDiskDuringAMergeLeavesTheOldMonth) {
  const std::string log = files.Contents("/out/Jan23log.txt");
  const std::string extra = files.Contents("/out/ExtraLog202301.txt");
  // Room for the error log's lines, not for a merged month.
  files.capacity = files.usedBytes() + 400;
  const CliResult r = Run({"--merge"}, files);
  EXPECT_EQ(r.status, kExitProblems) << r.err;
  EXPECT_EQ(files.Contents("/out/Jan23log.txt"), log);
  EXPECT_EQ(files.Contents("/out/ExtraLog202301.txt"), extra);
  // The partial file of the failed write must not be left behind; both existing logs stay byte for
  // byte as they were.
  EXPECT_FALSE(files.Has("/out/Jan23log.txt.part"));
  EXPECT_EQ(Lines(files.Contents("/out/errorlog.txt")).at(0),
            "Jan23log.txt: 9 lines not written, the file is left as it was: Write error: No "
            "space left on device");
}
#endif

}  // namespace
