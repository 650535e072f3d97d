// A month written whole: the target holds the old file until the commit and
// the complete new one after it; a failure anywhere leaves the old file and
// no partial file behind.
#include "conversion/month_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/testing/memory_file_system.h"

namespace {

using platform::MemoryFileSystem;

const std::string kTarget = "/out/Jan13log.txt";
const std::string kPartial = "/out/Jan13log.txt.part";

// Lines enough to fill the month file's buffer several times over.
constexpr int kManyLines = 40000;

std::string LineText(int i) { return "01/01/13," + std::to_string(i) + ",5.3,87"; }

std::string ManyLinesText() {
  std::string text;
  for (int i = 0; i < kManyLines; ++i) text += LineText(i) + "\r\n";
  return text;
}

struct MonthFileTest : ::testing::Test {
  MonthFileTest() {
    files.AddFolder("/out");
    files.AddFile(kTarget, "old\r\n");
  }
  void AppendMany(MonthFile& month) {
    for (int i = 0; i < kManyLines; ++i) month.AppendLine(LineText(i));
  }
  MemoryFileSystem files;
};

TEST_F(MonthFileTest, TheTargetKeepsTheOldFileUntilTheCommitAndThenHoldsEveryLine) {
  MonthFile month(files, kTarget);
  AppendMany(month);
  EXPECT_EQ(files.Contents(kTarget), "old\r\n");
  EXPECT_EQ(month.lines(), kManyLines);
  EXPECT_EQ(month.Commit(), std::nullopt);
  EXPECT_EQ(files.Contents(kTarget), ManyLinesText());
  EXPECT_FALSE(files.Has(kPartial));
  EXPECT_EQ(files.openFiles(), 0);
}

TEST_F(MonthFileTest, AMonthWithoutLinesRemovesTheTarget) {
  MonthFile month(files, kTarget);
  EXPECT_EQ(month.Commit(), std::nullopt);
  EXPECT_FALSE(files.Has(kTarget));
  EXPECT_FALSE(files.Has(kPartial));
  EXPECT_EQ(files.opened(), 0);
}

TEST_F(MonthFileTest, AnAbandonedMonthLeavesTheTargetAndNoPartialFile) {
  const std::function<void(MonthFile&)> ends[] = {
      [](MonthFile& month) { month.Abandon(); },
      [](MonthFile& month) {
        month.Close();
        month.Abandon();
      },
  };
  for (const auto& end : ends) {
    MonthFile month(files, kTarget);
    AppendMany(month);
    end(month);
    EXPECT_EQ(files.Contents(kTarget), "old\r\n");
    EXPECT_FALSE(files.Has(kPartial));
  }
  {
    MonthFile dropped(files, kTarget);  // neither committed nor abandoned
    AppendMany(dropped);
  }
  EXPECT_EQ(files.Contents(kTarget), "old\r\n");
  EXPECT_FALSE(files.Has(kPartial));
  EXPECT_EQ(files.openFiles(), 0);
}

// Each failure is reported once, by the commit, with its reason; the old
// file stays and the partial file goes.
TEST_F(MonthFileTest, AFailureLeavesTheOldFileAndIsReportedByTheCommit) {
  const struct {
    const char* what;
    std::function<void(MemoryFileSystem&)> fault;
    const char* reason;
  } cases[] = {
      {"a full disk", [](MemoryFileSystem& fs) { fs.capacity = fs.usedBytes() + 100000; },
       "Write error: No space left on device"},
      {"a partial file that cannot be created",
       [](MemoryFileSystem& fs) { fs.unopenable = {kPartial}; },
       "Cannot open file \"/out/Jan13log.txt.part\". Permission denied"},
      {"a close that fails", [](MemoryFileSystem& fs) { fs.closeFails = {kPartial}; },
       "Close error: Input/output error"},
      {"a rename that fails", [](MemoryFileSystem& fs) { fs.replaceFails = {kTarget}; },
       "Cannot replace file \"/out/Jan13log.txt\". Input/output error"},
      {"a target held by another program", [](MemoryFileSystem& fs) { fs.locked = {kTarget}; },
       "Cannot replace file \"/out/Jan13log.txt\". The file is in use by another program."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    MemoryFileSystem fs;
    fs.AddFile(kTarget, "old\r\n");
    c.fault(fs);
    MonthFile month(fs, kTarget);
    AppendMany(month);
    EXPECT_EQ(month.lines(), kManyLines);
    EXPECT_EQ(month.Commit(), c.reason);
    EXPECT_EQ(fs.Contents(kTarget), "old\r\n");
    EXPECT_FALSE(fs.Has(kPartial));
    EXPECT_EQ(fs.openFiles(), 0);
  }
}

// A partial file that another run holds is not this month's to remove.
TEST_F(MonthFileTest, APartialFileHeldByAnotherRunIsLeftToIt) {
  files.AddFile(kPartial, "another run's\r\n");
  files.locked = {kPartial};
  MonthFile month(files, kTarget);
  AppendMany(month);
  EXPECT_EQ(month.Commit(),
            "Cannot open file \"/out/Jan13log.txt.part\". The file is in use by another program.");
  EXPECT_EQ(files.Contents(kPartial), "another run's\r\n");
  EXPECT_EQ(files.Contents(kTarget), "old\r\n");
}

}  // namespace
