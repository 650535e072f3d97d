// A line of hundreds of megabytes, read from disk through the command line
// in a child process whose peak memory the kernel reports: the line is
// skipped and reported, and memory stays far below its size.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "conversion/line_reader.h"
#include "conversion/tests/test_support.h"

namespace {

constexpr std::size_t kMiB = 1 << 20;

// The sanitizer build looks for memory errors, which the length does not
// change, and scans some 20 times slower: it reads a shorter line.
#ifdef __SANITIZE_ADDRESS__
constexpr std::size_t kLineMiB = 40;
#else
constexpr std::size_t kLineMiB = 300;
#endif

long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

TEST(HugeLine, ACompanionLineOfHundredsOfMegabytesIsSkippedInBoundedMemory) {
  TempFolder folder;
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1) + MainLine(1, 0, 2));
  {
    std::ofstream vantage(folder / "12013vantagelog.txt", std::ios::binary);
    vantage << "header\r\n" << VantageLine();
    const std::string chunk(kMiB, '7');
    for (std::size_t i = 0; i < kLineMiB; ++i) vantage.write(chunk.data(), kMiB);
    vantage << "\r\n" << VantageLine("300");
  }

  const long parentKiB = ResidentKiB();
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string output = folder / "Converted";
    const std::string main = folder / "12013lg.txt";
    const char* argv[] = {"wd2brevlo-cli", "--locale",     "C",
                          "--output",      output.c_str(), main.c_str()};
    std::ostringstream out, err;
    _exit(RunCli(6, argv, out, err, false));
  }
  int status = 0;
  rusage usage{};
  ASSERT_EQ(wait4(child, &status, 0, &usage), child);
  ASSERT_TRUE(WIFEXITED(status));
  // The huge line is a problem of its companion.
  EXPECT_EQ(WEXITSTATUS(status), kExitProblems);

  const long grownKiB = usage.ru_maxrss - parentKiB;
  RecordProperty("peak_rss_kib", std::to_string(usage.ru_maxrss));
  RecordProperty("parent_rss_kib", std::to_string(parentKiB));
  EXPECT_LT(grownKiB, 32 * 1024) << "peak " << usage.ru_maxrss << " KiB, parent " << parentKiB;
  EXPECT_EQ(Lines(folder.Read("Converted/errorlog.txt")),
            std::vector<std::string>{"12013vantagelog.txt line 2: Line longer than " +
                                     std::to_string(LineReader::kMaxLineLength) + " characters"});
  const std::vector<std::string> monthly = Lines(folder.Read("Converted/Jan13log.txt"));
  ASSERT_EQ(monthly.size(), 3u);
  EXPECT_EQ(Columns(monthly[2])[18], "300");  // the line after the long one is read again
}

}  // namespace
#endif
