// The command line as a user meets it: what it prints, what it writes and
// its exit status, for good data and for sources that are not what a
// station writes.
#include "cli/cli.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/tests/test_support.h"
#include "platform/testing/memory_file_system.h"
#include "run_cli.h"

namespace {

// Months in memory, converted into /out.
class CliOnMemory : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    // The command line makes its paths absolute through the real system,
    // which puts a drive in front of these in-memory ones.
    GTEST_SKIP() << "in-memory paths are POSIX paths";
#endif
  }
  // Every run writes into the in-memory /out.
  CliResult Run(std::vector<std::string> args) {
    args.insert(args.begin(), {"--output", "/out"});
    return RunCliWith(args, files);
  }
  std::vector<std::string> ErrorLog() const { return Lines(files.Contents("/out/errorlog.txt")); }

  // An in-memory file system shared by every run within one test.
  platform::MemoryFileSystem files;
};

// --all on one main log converts every main log in its folder. The name abclg.txt fails to parse,
// which ends the run, yet the summary still lists the two months done before it and names the
// month left untouched.
TEST_F(CliOnMemory, ARunThatEndsNamesTheFileAndStillListsWhatWasDone) {
  files.AddFile("/wd/12013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1));
  files.AddFile("/wd/22013lg.txt", kHeader + MainLine(3, 12, 0) + "\r\n");
  files.AddFile("/wd/abclg.txt", kHeader + MainLine(1, 0, 0));
  const CliResult result = Run({"--all", "/wd/12013lg.txt"});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.out,
            "12013lg.txt: 2 lines converted, 2013-01-01 00:00 to 2013-01-01 00:01\n"
            "  companions: none; no indoor, vantage or extra-sensors log\n"
            "22013lg.txt: 1 line converted, 2013-02-03 12:00 to 2013-02-03 12:00, 1 problem\n"
            "  companions: none; no indoor, vantage or extra-sensors log\n"
            // MainLine dates every line in January.
            "  1 line of another month, at line 1 (03/01/13 12:00)\n"
            "The run ended early; these months are left as they were: abclg.txt\n"
            "Output folder: /out/\n");
  EXPECT_EQ(result.err,
            "wd2brevlo-cli: 1 problem was written to /out/errorlog.txt\n"
            "wd2brevlo-cli: error: abclg.txt: ''bclg'' is not a valid integer value\n");
  EXPECT_EQ(ErrorLog(),
            std::vector<std::string>{"22013lg.txt line 2: List index out of bounds (0)"});
  // Every file is closed again, even though the run failed.
  EXPECT_EQ(files.openFiles(), 0);
}

TEST_F(CliOnMemory, SourcesThatAreNotStationTextAreReportedAndTheRunSucceeds) {
  // All 256 byte values, shuffled with a fixed seed so the bytes are the same on every run, then
  // doubled.
  std::string garbage(256, '\0');
  std::iota(garbage.begin(), garbage.end(), '\0');
  std::shuffle(garbage.begin(), garbage.end(), std::mt19937(11));
  std::string utf16;
  // Each character followed by a NUL byte.
  for (char c : kHeader + MainLine(1, 0, 0)) utf16 += std::string{c, '\0'};
  const struct {
    const char* what;
    std::string main;
    std::string errorStart;  // the start of the one error-log line
    bool linesFollow;        // whether lines follow the one that ended the month
  } cases[] = {
      {"binary garbage", garbage + garbage, "12013lg.txt line 1: ", true},
      {"UTF-16 without a byte-order mark", utf16,
       "12013lg.txt line 1: List index out of bounds (0)", true},
      {"no line end at all", std::string(300, 'x'),
       "12013lg.txt line 1: List index out of bounds (0)", false},
      {"NUL bytes", kHeader + std::string(" 1  1 2013  0  0\0 50.0", 23),
       "12013lg.txt line 1: List index out of bounds (5)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    files.AddFile("/wd/12013lg.txt", c.main);
    // Removing the error log before each case leaves it holding only this case's one line.
    files.RemoveFile("/out/errorlog.txt");
    const CliResult result = Run({"--replace", "/wd/12013lg.txt"});
    // A source that is not station text counts as a problem, not a failure.
    EXPECT_EQ(result.status, kExitProblems);
    EXPECT_EQ(result.out, std::string("12013lg.txt: 0 lines converted, 1 problem\n"
                                      "  companions: none; no indoor, vantage or extra-sensors "
                                      "log\n") +
                              (c.linesFollow ? "  ended at line 1, which cannot be converted; "
                                               "--skip-bad-lines would convert the lines after it\n"
                                             : "") +
                              "Output folder: /out/\n");
    EXPECT_EQ(result.err, "wd2brevlo-cli: 1 problem was written to /out/errorlog.txt\n");
    const std::vector<std::string> errors = ErrorLog();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(c.errorStart)) << errors[0];
  }
}

TEST_F(CliOnMemory, AnErrorLogThatCannotBeWrittenFailsTheRunWithWhatItLost) {
  files.AddFile("/wd/12013lg.txt", kHeader + MainLine(1, 0, 0) + "\r\n");
  files.AddFolder("/out");
  files.locked = {"/out/errorlog.txt"};
  const CliResult result = Run({"/wd/12013lg.txt"});
  EXPECT_EQ(result.status, kExitFailed);
  EXPECT_EQ(result.err,
            "wd2brevlo-cli: error: 12013lg.txt: Cannot write the error log \"/out/errorlog.txt\": "
            "Cannot open file \"/out/errorlog.txt\". The file is in use by another program. The "
            "message it should have recorded: 12013lg.txt line 2: List index out of bounds (0)\n");
  // The run ended in the middle of the month: the month stays as it was.
  EXPECT_FALSE(files.Has("/out/Jan13log.txt"));
  // No part file is left behind either.
  EXPECT_FALSE(files.Has("/out/Jan13log.txt.part"));
  EXPECT_EQ(files.openFiles(), 0);
}

// The three ways an argument fails to name a main log: the path is missing, it is a folder without
// --all, or its name does not fit the pattern.
TEST_F(CliOnMemory, ArgumentsThatNameNoMainLogAreRefused) {
  files.AddFile("/wd/notes.txt", "x");
  files.AddFolder("/wd/12013lg.txt");
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"/wd/missing/12013lg.txt"},
       "wd2brevlo-cli: error: \"/wd/missing/12013lg.txt\" does not exist\n"},
      {{"/wd/12013lg.txt"},
       "wd2brevlo-cli: error: \"/wd/12013lg.txt\" is a folder; add --all to convert every main "
       "log in it\n"},
      {{"/wd/notes.txt"},
       "wd2brevlo-cli: error: \"notes.txt\" is not a Weather Display main log: its name must be "
       "the month and the four-digit year followed by lg.txt or lgcsv.csv, such as "
       "12013lg.txt\n"},
  };
  for (const auto& c : cases) {
    const CliResult result = Run(c.args);
    EXPECT_EQ(result.status, kExitFailed);
    EXPECT_EQ(result.err, c.err);
    // Each refusal comes before any conversion, so no error log is created.
    EXPECT_FALSE(files.Has("/out/errorlog.txt"));
  }
}

// A run over a folder fails when the folder cannot be listed to its end,
// and when it holds no main log: nothing is converted either way.
TEST_F(CliOnMemory, AFolderThatCannotBeListedOrHoldsNoMainLogFailsTheRun) {
  files.AddFile("/wd/notes.txt", "x");
  files.AddFile("/bad/12013lg.txt", kHeader + MainLine(1, 0, 0));
  // Listing /bad fails, though it holds a valid main log.
  files.listFails.insert("/bad");
  const struct {
    std::string folder;
    std::string err;
  } cases[] = {
      {"/wd", "wd2brevlo-cli: error: No main logs (*lg.txt) found in /wd\n"},
      {"/bad", "wd2brevlo-cli: error: Cannot list folder \"/bad\". Input/output error\n"},
  };
  for (const auto& c : cases) {
    // --quiet drops the "Output folder" line from out, but the error on err stays the same.
    for (const bool quiet : {false, true}) {
      const CliResult result = Run(quiet ? std::vector<std::string>{"--all", "--quiet", c.folder}
                                         : std::vector<std::string>{"--all", c.folder});
      EXPECT_EQ(result.status, kExitFailed) << c.folder;
      EXPECT_EQ(result.err, c.err);
      EXPECT_EQ(result.out, quiet ? "" : "Output folder: /out/\n");
      // Nothing is written to /out in either case.
      EXPECT_EQ(files.ListFiles("/out"), std::vector<std::string>{});
    }
  }
}

#ifndef _WIN32
namespace fs = std::filesystem;

TEST(CliOnDisk, BlanksNonAsciiNamesAndALinkThatLoops) {
  TempFolder folder;
  // A source folder and an output folder whose names hold non-ASCII bytes.
  const std::string source = "Station \xC3\xB6 \xE2\x82\xAC";
  folder.MakeFolder(source);
  folder.Write(source + "/12013lg.txt", kHeader + MainLine(1, 0, 0));
  folder.Write(source + "/12013indoorlog.txt", "header\r\n" + IndoorLine());
  // The link points at its own name, so opening it loops.
  fs::create_symlink("22013lg.txt", folder / (source + "/22013lg.txt"));
  const CliResult result =
      RunCliWith({"--all", "--quiet", "--output", folder / "Ausgabe \xC3\xBC", folder / source});
  // No file under the temporary folder is left open.
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(result.status, kExitProblems);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "wd2brevlo-cli: 1 problem was written to " +
                            (folder / "Ausgabe \xC3\xBC/errorlog.txt") + "\n");
  // January still converts its one line.
  EXPECT_EQ(Lines(folder.Read("Ausgabe \xC3\xBC/Jan13log.txt")).size(), 1u);
  const std::vector<std::string> errors = Lines(folder.Read("Ausgabe \xC3\xBC/errorlog.txt"));
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].starts_with("22013lg.txt line 0: Cannot open file \"")) << errors[0];
  EXPECT_TRUE(errors[0].ends_with("22013lg.txt\". Too many levels of symbolic links")) << errors[0];
}
#endif

}  // namespace
