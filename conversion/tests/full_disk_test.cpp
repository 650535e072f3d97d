// A real disk that fills up during a run: a 64 KiB tmpfs holds the output
// folder. Needs the right to mount (root on Linux); skipped elsewhere.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "test_support.h"

namespace {

// A tmpfs of the given size mounted on path for the life of the object.
class SmallDisk {
 public:
  SmallDisk(const std::string& path, const std::string& size) : path_(path) {
    mounted_ = ::mount("tmpfs", path.c_str(), "tmpfs", 0, ("size=" + size).c_str()) == 0;
    if (!mounted_) error_ = std::strerror(errno);
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

 private:
  std::string path_;
  bool mounted_ = false;
  std::string error_;
};

// Lines ended by CR LF; a line the disk cut short does not count.
std::size_t CompleteLines(const std::string& text) {
  std::size_t count = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 2)) {
    ++count;
  }
  return count;
}

class FullDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    folder.MakeFolder("disk");
    disk = std::make_unique<SmallDisk>(folder / "disk", "64k");
    if (!disk->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk->error();
    folder.MakeFolder("disk/Converted");
    folder.MakeFolder("roomy/Converted");
  }
  void TearDown() override { disk.reset(); }  // before the folder goes

  // A main log of lineCount lines in the source folder, off the small disk.
  void WriteMainLog(int lineCount) {
    std::string main = kHeader;
    for (int i = 0; i < lineCount; ++i) main += MainLine(1 + i / 1440, i / 60 % 24, i % 60);
    folder.Write("12013lg.txt", main);
  }

  std::vector<FileSummary> Convert(const std::string& output) {
    Converter converter;
    SetUpRun(converter.settings, folder / output, folder / "12013lg.txt");
    RecordingSink sink;
    return converter.RunConversion(sink);
  }

  // How many monthly-log lines fill the small disk, give or take.
  int LinesThatFit() {
    WriteMainLog(1);
    Convert("roomy/Converted/");
    const std::size_t lineBytes = folder.Read("roomy/Converted/Jan13log.txt").size();
    folder.Remove("roomy/Converted/Jan13log.txt");
    return static_cast<int>(64 * 1024 / lineBytes);
  }

  TempFolder folder;
  std::unique_ptr<SmallDisk> disk;
};

TEST_F(FullDisk, LinesThatDoNotFitAreReportedAndTheRunGoesOn) {
  // An error log from an earlier run: its last block has room for the
  // messages that follow, as an error log usually has.
  folder.Write("disk/Converted/errorlog.txt", "from an earlier run\r\n");
  const int lineCount = LinesThatFit() + 20;
  WriteMainLog(lineCount);
  Convert("roomy/Converted/");

  const std::vector<FileSummary> summaries = Convert("disk/Converted/");
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});

  // What was written is the start of the whole output, not a byte changed.
  const std::string written = folder.Read("disk/Converted/Jan13log.txt");
  const std::string whole = folder.Read("roomy/Converted/Jan13log.txt");
  ASSERT_LT(written.size(), whole.size()) << "the disk did not fill";
  EXPECT_EQ(written, whole.substr(0, written.size()));

  // Every line that did not fit is named in the error log.
  ASSERT_EQ(summaries.size(), 1u);
  const int converted = summaries[0].linesConverted;
  EXPECT_EQ(CompleteLines(written), static_cast<std::size_t>(converted));
  std::vector<std::string> expected = {"from an earlier run"};
  for (int line = converted + 1; line <= lineCount; ++line) {
    expected.push_back("Jan13log.txt line " + std::to_string(line) +
                       ": Write error: No space left on device");
  }
  EXPECT_EQ(Lines(folder.Read("disk/Converted/errorlog.txt")), expected);
  EXPECT_EQ(summaries[0].problems, lineCount - converted);
}

TEST_F(FullDisk, WithNoRoomForTheErrorLogTheRunEndsAndSaysWhatWasLost) {
  const int lineCount = LinesThatFit() + 20;
  WriteMainLog(lineCount);
  Convert("roomy/Converted/");

  std::string failure;
  try {
    Convert("disk/Converted/");
  } catch (const ErrorLogError& error) {
    failure = error.what();
  }
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});

  const std::string written = folder.Read("disk/Converted/Jan13log.txt");
  const std::string whole = folder.Read("roomy/Converted/Jan13log.txt");
  ASSERT_LT(written.size(), whole.size());
  EXPECT_EQ(written, whole.substr(0, written.size()));
  const std::size_t firstLost = CompleteLines(written) + 1;
  EXPECT_EQ(failure, "Cannot write the error log \"" + (folder / "disk/Converted/errorlog.txt") +
                         "\": Write error: No space left on device. The message it should have "
                         "recorded: Jan13log.txt line " +
                         std::to_string(firstLost) + ": Write error: No space left on device");
}

}  // namespace
#endif
