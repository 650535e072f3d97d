// A merge into Brevlo's own folder leaves what belongs to Brevlo as Brevlo
// keeps it: a log in other units or separators, a damaged log, a log that
// another process holds, each is left exactly as it was with one line in
// the error log; a merged log keeps its owner, mode and links; a merge that
// changes nothing touches nothing; a month that cannot be written is said
// to be not written. Each case is an existing folder with its expected
// files, metadata, exit status and error-log lines.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "conversion/tests/test_support.h"
#include "platform/testing/held_file.h"
#include "platform/text_encoding.h"
#include "run_cli.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::HeldByAnotherProcess;
using platform::testing::Hold;

// 1 February 2023 from 00:00 to 12:00, every ten minutes, in US units: 73
// lines. Rain of the day 0.02 in, rain total 1.05 in.
std::string WdMonth() {
  std::string main = "header\r\n";
  for (int minute = 0; minute <= 12 * 60; minute += 10) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "%2d %2d 2023 %2d %2d  %.1f  80  30.1 29.953  4.3 10.7 240  "
                  "0.000  0.020  "
                  "0.500  1.050  %.1f\r\n",
                  1, 2, minute / 60, minute % 60, 40.0 + minute % 97 * 0.1,
                  40.0 + minute % 97 * 0.1);
    main += line;
  }
  return main;
}

// The metadata that a merge must keep, or leave untouched.
struct Metadata {
  ino_t inode = 0;
  timespec modified{};
  uid_t owner = 0;
  gid_t group = 0;
  mode_t mode = 0;
};

Metadata MetadataOf(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_ino, st.st_mtim, st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

bool Untouched(const Metadata& a, const Metadata& b) {
  return a.inode == b.inode && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.owner == b.owner && a.group == b.group &&
         a.mode == b.mode;
}

class MergeSafety : public ::testing::Test {
 protected:
  MergeSafety() {
    folder.MakeFolder("wd");
    folder.MakeFolder("out");
    folder.Write("wd/22023lg.txt", WdMonth());
  }

  // The month's monthly log as a run with units writes it, line by line.
  std::vector<std::string> Converted(const std::vector<std::string>& units) {
    const std::string name = "conv" + std::to_string(++conversions_);
    std::vector<std::string> args = units;
    args.insert(args.end(), {"--quiet", "--output", folder / name, folder / "wd/22023lg.txt"});
    const CliResult r = RunCliWith(args);
    EXPECT_EQ(r.status, kExitOk) << r.err;
    return Lines(folder.Read(name + "/Feb23log.txt"));
  }

  // Brevlo's log in units: its own lines from 11:50, the minutes 11:50 and
  // 12:00 shared with the converted ones (with shared), then 12:10 and
  // 12:20.
  std::string Brevlo(const std::vector<std::string>& units, bool shared = true) {
    const std::vector<std::string> lines = Converted(units);
    std::string log;
    if (shared) log += lines[71] + "\r\n" + lines[72] + "\r\n";
    for (const char* time : {"12:10", "12:20"}) {
      std::string line = lines[72];
      line.replace(9, 5, time);
      log += line + "\r\n";
    }
    return log;
  }

  CliResult Merge(std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--merge", "--output", folder / "out", folder / "wd/22023lg.txt"});
    return RunCliWith(args);
  }

  std::string Log() const { return folder / "out/Feb23log.txt"; }
  std::vector<std::string> ErrorLog() const {
    return folder.Exists("out/errorlog.txt") ? Lines(folder.Read("out/errorlog.txt"))
                                             : std::vector<std::string>{};
  }

  TempFolder folder;
  int conversions_ = 0;
};

// Brevlo's log in other units than the run's: the month is left exactly as it
// was and the error log names the options that match; with those options
// the merge goes through.
TEST_F(MergeSafety, ALogInOtherUnitsIsLeftAsItWasAndTheMatchingOptionsAreNamed) {
  struct Case {
    std::vector<std::string> brevlo;  // Brevlo's units, as options
    bool shared;
    const char* problem;
  };
  const Case cases[] = {
      {{"--temp", "f", "--wind", "mph", "--pressure", "in", "--rain", "in"},
       true,
       "Feb23log.txt holds °F, mph, inHg and in: add --temp f --wind mph "
       "--pressure in --rain in; "
       "the month is left as it was"},
      {{"--temp", "f"}, true, "Feb23log.txt holds °F: add --temp f; the month is left as it was"},
      {{"--wind", "mph"},
       true,
       "Feb23log.txt holds mph: add --wind mph; the month is left as it was"},
      {{"--wind", "kmh"},
       true,
       "Feb23log.txt holds km/h: add --wind kmh; the month is left as it was"},
      {{"--wind", "kts"},
       true,
       "Feb23log.txt holds kts: add --wind kts; the month is left as it was"},
      {{"--pressure", "in"},
       true,
       "Feb23log.txt holds inHg: add --pressure in; the month is left as it "
       "was"},
      {{"--rain", "in"}, true, "Feb23log.txt holds in: add --rain in; the month is left as it was"},
      // Without shared minutes only the pressure's magnitude tells.
      {{"--temp", "f", "--wind", "mph", "--pressure", "in", "--rain", "in"},
       false,
       "Feb23log.txt holds inHg: add --pressure in; the month is left as it "
       "was"},
  };
  for (const Case& c : cases) {
    const std::string brevlo = Brevlo(c.brevlo, c.shared);
    folder.Write("out/Feb23log.txt", brevlo);
    folder.Remove("out/errorlog.txt");
    const Metadata before = MetadataOf(Log());
    const CliResult r = Merge({"--verify"});
    EXPECT_EQ(r.status, kExitProblems) << c.problem;
    // The error log is in the output encoding: "°" is "?" in the plain
    // locale of the tests.
    EXPECT_EQ(ErrorLog(), std::vector<std::string>{platform::EncodeForOutput(c.problem)});
    EXPECT_EQ(folder.Read("out/Feb23log.txt"), brevlo) << c.problem;
    EXPECT_TRUE(Untouched(MetadataOf(Log()), before)) << c.problem;
    EXPECT_EQ(folder.Files("out"), (std::vector<std::string>{"Feb23log.txt", "errorlog.txt"}));
    EXPECT_NE(
        r.out.find(
            "22023lg.txt: 0 lines converted, 1 problem\n"
            "  companions: none; no indoor, vantage or extra-sensors log\n  left as it was: its "
            "monthly log holds other units (see the error log)\n"),
        std::string::npos)
        << r.out;
  }

  // The options named: the merge keeps Brevlo's lines and adds the others in
  // Brevlo's units.
  const std::vector<std::string> units = cases[0].brevlo;
  const std::string brevlo = Brevlo(units);
  folder.Write("out/Feb23log.txt", brevlo);
  folder.Remove("out/errorlog.txt");
  std::vector<std::string> args = units;
  args.push_back("--verify");
  const CliResult r = Merge(args);
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{});
  std::string expected;
  const std::vector<std::string> converted = Converted(units);
  for (std::size_t i = 0; i < 71; ++i) expected += converted[i] + "\r\n";
  EXPECT_EQ(folder.Read("out/Feb23log.txt"), expected + brevlo);
}

// Lines that cannot be read with the run's separators name the ones with
// which they read; NUL bytes are named as such. Either leaves the month.
TEST_F(MergeSafety, UnreadableLinesNameOtherSeparatorsAndNulBytes) {
  const std::string separators = [&] {
    std::string log;
    for (const std::string& line : Converted({"--list-sep", ";", "--decimal-sep", ","})) {
      log += line + "\r\n";
    }
    return log;
  }();
  const std::string nul =
      Brevlo({}) + std::string(40, '\0');  // the end of a log cut short by a crash
  const struct {
    std::string existing;
    std::string problem;
  } cases[] = {
      {separators,
       "Feb23log.txt line 1: cannot be merged, it has 19 fields "
       "where 27 are expected; it is "
       "written with \";\" between fields and \",\" as decimal "
       "separator: add --list-sep \";\" "
       "--decimal-sep \",\" or a --locale that has them; the month "
       "is left as it was"},
      {nul,
       "Feb23log.txt line 5: cannot be merged, it holds 40 NUL bytes, "
       "which no line of a log "
       "has; the month is left as it was"},
  };
  for (const auto& c : cases) {
    folder.Write("out/Feb23log.txt", c.existing);
    folder.Remove("out/errorlog.txt");
    const Metadata before = MetadataOf(Log());
    const CliResult r = Merge();
    EXPECT_EQ(r.status, kExitProblems);
    EXPECT_EQ(ErrorLog(), std::vector<std::string>{c.problem});
    EXPECT_EQ(folder.Read("out/Feb23log.txt"), c.existing);
    EXPECT_TRUE(Untouched(MetadataOf(Log()), before));
  }
}

// A byte order mark at the start and an empty line among Brevlo's lines
// stay where they are; merging again touches nothing at all.
TEST_F(MergeSafety, AByteOrderMarkAndEmptyLinesStayAndASecondMergeTouchesNothing) {
  const std::string brevlo = Brevlo({});
  const std::size_t second = brevlo.find("\r\n") + 2;
  const std::string existing =
      "\xEF\xBB\xBF" + brevlo.substr(0, second) + "\r\n" + brevlo.substr(second);
  folder.Write("out/Feb23log.txt", existing);
  const CliResult r = Merge({"--verify"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{});
  std::string expected = "\xEF\xBB\xBF";
  const std::vector<std::string> converted = Converted({});
  for (std::size_t i = 0; i < 71; ++i) expected += converted[i] + "\r\n";
  EXPECT_EQ(folder.Read("out/Feb23log.txt"), expected + existing.substr(3));
  EXPECT_NE(r.out.find(", verified\n  companions: none; no indoor, vantage or extra-sensors log\n  "
                       "merged: 4 existing lines kept, 2 "
                       "converted lines already "
                       "there\n"),
            std::string::npos)
      << r.out;

  const Metadata merged = MetadataOf(Log());
  const CliResult again = Merge({"--verify"});
  EXPECT_EQ(again.status, kExitOk) << again.err;
  EXPECT_EQ(folder.Read("out/Feb23log.txt"), expected + existing.substr(3));
  EXPECT_TRUE(Untouched(MetadataOf(Log()), merged));
  EXPECT_EQ(folder.Files("out"), std::vector<std::string>{"Feb23log.txt"});
}

#ifdef __linux__
// A log that another process holds is left as it was, named once with the
// process; a reader holds nothing.
TEST_F(MergeSafety, ALogInUseIsLeftAsItWasNamingTheProcess) {
  const std::string brevlo = Brevlo({});
  for (const Hold hold : {Hold::Flock, Hold::FcntlLock, Hold::OpenForWriting}) {
    folder.Write("out/Feb23log.txt", brevlo);
    folder.Remove("out/errorlog.txt");
    const Metadata before = MetadataOf(Log());
    const HeldByAnotherProcess other(Log(), hold);
    ASSERT_TRUE(other.held());
    const CliResult r = Merge({"--verify"});
    EXPECT_EQ(r.status, kExitProblems);
    EXPECT_EQ(ErrorLog(), std::vector<std::string>{"Feb23log.txt is open in process " +
                                                   std::to_string(other.pid()) +
                                                   " (holder): stop it and run again; the file "
                                                   "is left as it was"});
    EXPECT_EQ(folder.Read("out/Feb23log.txt"), brevlo);
    EXPECT_TRUE(Untouched(MetadataOf(Log()), before));
    EXPECT_EQ(r.out.find("verified"), std::string::npos) << r.out;
  }
  folder.Write("out/Feb23log.txt", brevlo);
  folder.Remove("out/errorlog.txt");
  const HeldByAnotherProcess reader(Log(), Hold::OpenForReading);
  ASSERT_TRUE(reader.held());
  EXPECT_EQ(Merge().status, kExitOk);
  EXPECT_EQ(Lines(folder.Read("out/Feb23log.txt")).size(), 75u);
}
#endif

// Brevlo's log through a symbolic link, owned by another user with mode
// 0664: the merge writes the link's target, which keeps its owner and
// mode, and the link stays.
TEST_F(MergeSafety, AMergedLogKeepsItsOwnerModeAndLinks) {
  const std::string brevlo = Brevlo({});
  folder.MakeFolder("brevlo");
  folder.Write("brevlo/Feb23log.txt", brevlo);
  const std::string target = folder / "brevlo/Feb23log.txt";
  fs::create_symlink(target, fs::path(Log()));
  const bool root = geteuid() == 0;
  const uid_t owner = root ? 65534 : geteuid();
  const gid_t group = root ? 65534 : getegid();
  ASSERT_EQ(chown(target.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(target.c_str(), 0664), 0);

  const CliResult r = Merge({"--verify"});
  EXPECT_EQ(r.status, kExitOk) << r.err;
  EXPECT_TRUE(fs::is_symlink(fs::path(Log())));
  EXPECT_EQ(fs::read_symlink(fs::path(Log())), fs::path(target));
  EXPECT_EQ(Lines(folder.Read("brevlo/Feb23log.txt")).size(), 75u);
  EXPECT_EQ(folder.Files("brevlo"), std::vector<std::string>{"Feb23log.txt"});
  const Metadata after = MetadataOf(target);
  EXPECT_EQ(after.owner, owner);
  EXPECT_EQ(after.group, group);
  EXPECT_EQ(after.mode, 0664u);
}

// A month whose log cannot be written is said to be not written, with the
// cause; the report leaves its merge columns empty, and the old file is
// not verified.
TEST_F(MergeSafety, AMonthThatCannotBeWrittenIsSummarisedAsNotWritten) {
  const std::string brevlo = Brevlo({});
  folder.Write("out/Feb23log.txt", brevlo);
  folder.MakeFolder("out/Feb23log.txt.part");  // blocks the merged file
  const CliResult r = Merge({"--verify", "--report", folder / "report.csv"});
  EXPECT_EQ(r.status, kExitProblems);
  const std::string cause = "Cannot open file \"" + Log() + ".part\". Is a directory";
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{"Feb23log.txt: 75 lines not written, the file "
                                                 "is left as it was: " +
                                                 cause});
  EXPECT_EQ(folder.Read("out/Feb23log.txt"), brevlo);
  EXPECT_NE(r.out.find("22023lg.txt: 0 lines converted, 1 problem\n"
                       "  companions: none; no indoor, vantage or extra-sensors log\n  "
                       "Feb23log.txt not written, "
                       "left as it was: " +
                       cause + "\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("merged:"), std::string::npos) << r.out;
  // Lines read 73, converted 0, skipped 0, problems 1, no time stamps; the
  // merge columns and the verification empty.
  EXPECT_EQ(Lines(folder.Read("report.csv")).at(1),
            "22023lg.txt,2023-02,73,0,0,1,,,0,,,0,0,,,,,,,0");
}

#ifdef __linux__
// A full disk (a small tmpfs, as root): the same, with the system's cause.
TEST_F(MergeSafety, AFullDiskLeavesTheMonthAndSaysWhy) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string brevlo = Brevlo({});
  folder.MakeFolder("disk");
  const std::string disk = folder / "disk";
  ASSERT_EQ(mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k"), 0);
  std::FILE* filler = std::fopen((disk + "/filler").c_str(), "wb");
  ASSERT_NE(filler, nullptr);
  // Leaves room for the error log's lines, not for the merged month.
  const std::string block(1024, 'x');
  for (int i = 0; i < 8; ++i) std::fwrite(block.data(), 1, block.size(), filler);
  std::fclose(filler);
  folder.Write("disk/Feb23log.txt", brevlo);
  const CliResult r =
      RunCliWith({"--merge", "--verify", "--output", disk, folder / "wd/22023lg.txt"});
  EXPECT_EQ(r.status, kExitProblems);
  EXPECT_EQ(folder.Read("disk/Feb23log.txt"), brevlo);
  EXPECT_EQ(Lines(folder.Read("disk/errorlog.txt")),
            std::vector<std::string>{"Feb23log.txt: 75 lines not written, the file is left as it "
                                     "was: Write error: No space left on device"});
  EXPECT_NE(r.out.find("  Feb23log.txt not written, left as it was: Write error: No space left "
                       "on device\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(umount(disk.c_str()), 0);
}
#endif

}  // namespace
#endif
