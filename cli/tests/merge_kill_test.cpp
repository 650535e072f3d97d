// A --merge run of the real command line, killed at many points from the
// start to the end: every monthly and extra log must be either as it was
// before the run or fully merged, never half, and keeps Brevlo's owner and
// permissions either way.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "conversion/tests/test_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Three months of ten-minute Weather Display logs with vantage companions,
// and Brevlo logs of each month's last day already in the output folder.
void WriteMonths(const TempFolder& folder) {
  folder.MakeFolder("wd");
  folder.MakeFolder("before");
  for (int month = 1; month <= 3; ++month) {
    std::string main = "header\r\n", vantage = "header\r\n", log, extra;
    const int days = month == 2 ? 28 : 31;
    for (int minute = 0; minute < days * 24 * 60; minute += 10) {
      const int day = 1 + minute / 1440, hour = minute / 60 % 24, m = minute % 60;
      char line[200];
      std::snprintf(line, sizeof line,
                    "%2d %2d 2023 %2d %2d  %.1f  80  30.1 29.953  4.3 10.7 240  0.000  0.010  "
                    "0.500  1.000  %.1f\r\n",
                    day, month, hour, m, 30.0 + minute % 97 * 0.1, 30.0 + minute % 97 * 0.1);
      main += line;
      std::snprintf(line, sizeof line, "%2d %2d 2023 %2d %2d  %d  1.0 0.010 20.0  38.0\r\n", day,
                    month, hour, m, minute % 800);
      vantage += line;
      if (day == days) {
        std::snprintf(line, sizeof line, "%02d/%02d/23,%02d:%02d,", day, month, hour, m);
        std::string fields;
        for (int i = 0; i < 25; ++i) fields += i == 0 ? "7.5" : ",1.0";
        log += line + fields + "\r\n";
        std::string extraFields;
        for (int i = 0; i < 42; ++i) extraFields += i == 0 ? "0.5" : ",0";
        extra += line + extraFields + "\r\n";
      }
    }
    const std::string m = std::to_string(month);
    folder.Write("wd/" + m + "2023lg.txt", main);
    folder.Write("wd/" + m + "2023vantagelog.txt", vantage);
    const char* names[] = {"Jan", "Feb", "Mar"};
    folder.Write("before/" + std::string(names[month - 1]) + "23log.txt", log);
    folder.Write("before/ExtraLog20230" + m + ".txt", extra);
  }
}

// Starts the command line merging the months into output; returns its id.
pid_t StartMerge(const TempFolder& folder, const std::string& output) {
  const std::string wd = folder / "wd";
  std::vector<std::string> args = {WD2BREVLO_CLI_COMMAND,
                                   "--locale",
                                   "C",
                                   "--quiet",
                                   "--merge",
                                   "--all",
                                   "--output",
                                   output,
                                   wd};
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int error = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return error == 0 ? pid : -1;
}

// The logs of a folder by name, without the error log and partial files.
std::map<std::string, std::string> Logs(const TempFolder& folder, const std::string& name) {
  std::map<std::string, std::string> logs;
  for (const std::string& file : folder.Files(name)) {
    if (file == "errorlog.txt" || file.ends_with(".part")) continue;
    logs[file] = folder.Read(name + "/" + file);
  }
  return logs;
}

// The owner, group and permissions of Brevlo's logs: another user's when the
// test runs as root (nobody:nogroup), else the tester's; 0664 either way.
const uid_t kOwner = geteuid() == 0 ? 65534 : geteuid();
const gid_t kGroup = geteuid() == 0 ? 65534 : getegid();
constexpr mode_t kMode = 0664;

// Gives the logs of the folder name to Brevlo's owner and mode.
void HandToBrevlo(const TempFolder& folder, const std::string& name) {
  for (const std::string& file : folder.Files(name)) {
    const std::string path = folder / (name + "/" + file);
    ASSERT_EQ(chown(path.c_str(), kOwner, kGroup), 0) << path;
    ASSERT_EQ(chmod(path.c_str(), kMode), 0) << path;
  }
}

// Whether the log at path still has Brevlo's owner and mode.
::testing::AssertionResult BrevlosStill(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return ::testing::AssertionFailure() << path << " is gone";
  if (st.st_uid != kOwner || st.st_gid != kGroup || (st.st_mode & 07777) != kMode) {
    return ::testing::AssertionFailure() << path << " is " << st.st_uid << ":" << st.st_gid << " "
                                         << std::oct << (st.st_mode & 07777);
  }
  return ::testing::AssertionSuccess();
}

TEST(MergeKilled, EveryLogIsAsBeforeOrFullyMerged) {
  TempFolder folder;
  WriteMonths(folder);
  const std::map<std::string, std::string> before = Logs(folder, "before");

  // A whole run gives the merged logs, and its duration the span to kill in.
  fs::copy(fs::path(folder / "before"), fs::path(folder / "merged"));
  HandToBrevlo(folder, "merged");
  const auto start = std::chrono::steady_clock::now();
  const pid_t whole = StartMerge(folder, folder / "merged");
  ASSERT_GT(whole, 0);
  int status = 0;
  ASSERT_EQ(waitpid(whole, &status, 0), whole);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  const auto span = std::chrono::steady_clock::now() - start;
  const std::map<std::string, std::string> merged = Logs(folder, "merged");
  ASSERT_EQ(merged.size(), before.size());
  for (const auto& [name, bytes] : merged) {
    ASSERT_NE(bytes, before.at(name)) << name;
    EXPECT_TRUE(BrevlosStill(folder / ("merged/" + name)));
  }

  std::mt19937 random(16);
  constexpr int kRuns = 40;
  std::map<std::string, int> mergedAtKill;  // how often each log was found merged
  for (int run = 0; run < kRuns; ++run) {
    const std::string output = "run" + std::to_string(run);
    fs::copy(fs::path(folder / "before"), fs::path(folder / output));
    HandToBrevlo(folder, output);
    // Points spread over the whole run, each a little off its place.
    const double share = (run + std::uniform_real_distribution<double>(0, 1)(random)) / kRuns * 1.1;
    const pid_t pid = StartMerge(folder, folder / output);
    ASSERT_GT(pid, 0);
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(span * share);
    const timespec pause{static_cast<time_t>(wait.count() / 1000000000),
                         static_cast<long>(wait.count() % 1000000000)};
    nanosleep(&pause, nullptr);
    kill(pid, SIGKILL);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    for (const auto& [name, bytes] : Logs(folder, output)) {
      ASSERT_TRUE(before.contains(name)) << output << ": " << name;
      const bool isMerged = bytes == merged.at(name);
      EXPECT_TRUE(isMerged || bytes == before.at(name)) << output << ": " << name << " is half";
      mergedAtKill[name] += isMerged;
      EXPECT_TRUE(BrevlosStill(folder / (output + "/" + name)));
    }
    fs::remove_all(fs::path(folder / output));
  }
  for (const auto& [name, count] : mergedAtKill) {
    RecordProperty(name + "_merged_at_kill", count);
  }
}

}  // namespace
#endif
