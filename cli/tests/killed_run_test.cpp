// A run of the real command line, killed at random points: every month's
// files are then either as they were before the run or complete.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/temp_folder.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Starts the command line with args, its output thrown away; returns its
// process id.
pid_t Start(const std::vector<std::string>& args) {
  const pid_t child = fork();
  if (child == 0) {
    std::vector<char*> argv;
    std::vector<std::string> copies = {WD2BREVLO_CLI_COMMAND};
    copies.insert(copies.end(), args.begin(), args.end());
    for (std::string& arg : copies) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (freopen("/dev/null", "w", stdout) == nullptr ||
        freopen("/dev/null", "w", stderr) == nullptr) {
      _exit(127);
    }
    execv(argv[0], argv.data());
    _exit(127);
  }
  return child;
}

int Wait(pid_t child) {
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

// The month files of folder (monthly and extra logs, not the error log or
// partial files) with their bytes.
std::map<std::string, std::string> MonthFiles(const TempFolder& folder, const std::string& name) {
  std::map<std::string, std::string> files;
  for (const std::string& file : folder.Files(name)) {
    if (file.ends_with("log.txt") && file != "errorlog.txt") {
      files[file] = folder.Read(name + "/" + file);
    } else if (file.starts_with("ExtraLog") && file.ends_with(".txt")) {
      files[file] = folder.Read(name + "/" + file);
    }
  }
  return files;
}

TEST(KilledRun, LeavesEveryMonthAsItWasOrComplete) {
  TempFolder folder;
  folder.MakeFolder("wd");
  // Eight months of 4000 lines with both companions.
  for (int month = 1; month <= 8; ++month) {
    std::string main = kHeader, indoor = "header\r\n", vantage = "header\r\n";
    for (int i = 0; i < 4000; ++i) {
      main += MainLine(1 + i / 1440, i / 60 % 24, i % 60, std::to_string(30 + i % 40) + ".0");
      indoor += IndoorLine();
      vantage += VantageLine(std::to_string(i % 900));
    }
    const std::string prefix = "wd/" + std::to_string(month) + "2023";
    folder.Write(prefix + "lg.txt", main);
    folder.Write(prefix + "indoorlog.txt", indoor);
    folder.Write(prefix + "vantagelog.txt", vantage);
  }
  const std::string wd = folder / "wd";
  const std::string out = folder / "out";
  const auto run = [&](const std::string& wind, const std::string& jobs) {
    return std::vector<std::string>{"--all", "--replace", "--wind", wind, "--jobs",
                                    jobs,    "--output",  out,      wd};
  };

  // The files before the run (converted in km/h) and after it (in m/s).
  ASSERT_EQ(Wait(Start(run("kmh", "1"))), 0);
  const std::map<std::string, std::string> before = MonthFiles(folder, "out");
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(run("ms", "1"))), 0);
  const auto runTime = std::chrono::steady_clock::now() - started;
  const std::map<std::string, std::string> complete = MonthFiles(folder, "out");
  ASSERT_EQ(before.size(), 16u);
  ASSERT_EQ(complete.size(), 16u);

  std::mt19937 random(20231);
  std::uniform_int_distribution<long> delayUs(
      0, std::chrono::duration_cast<std::chrono::microseconds>(runTime).count());
  int killedMidway = 0;
  for (int attempt = 0; attempt < 40; ++attempt) {
    SCOPED_TRACE(attempt);
    for (const auto& [name, bytes] : before) folder.Write("out/" + name, bytes);
    const pid_t child = Start(run("ms", attempt % 2 ? "2" : "1"));
    std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
    kill(child, SIGKILL);
    Wait(child);

    int done = 0;
    const std::map<std::string, std::string> after = MonthFiles(folder, "out");
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [name, bytes] : after) {
      const bool asBefore = bytes == before.at(name), whole = bytes == complete.at(name);
      EXPECT_TRUE(asBefore || whole) << name << " holds " << bytes.size() << " bytes";
      done += whole;
    }
    killedMidway += done > 0 && done < static_cast<int>(after.size());
  }
  // Some kills came in the middle of the run, not all before or after it.
  EXPECT_GT(killedMidway, 0);
}

}  // namespace
#endif
