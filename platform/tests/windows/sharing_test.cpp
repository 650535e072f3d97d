// How the Windows file services share a file with other programs. Another
// program is played by a second handle with its own access and sharing:
// Windows checks sharing per handle, in one process as across processes.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/files.h"
#include "platform/windows/wide_text.h"
#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

using testing::PathOf;
using testing::TempFolder;

// A handle held by "another program" for the length of a test.
class OtherProgram {
 public:
  OtherProgram(const std::string& path, DWORD access, DWORD share)
      : handle_(CreateFileW(Utf8ToWide(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)),
        error_(handle_ == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS) {}
  ~OtherProgram() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OtherProgram(const OtherProgram&) = delete;
  OtherProgram& operator=(const OtherProgram&) = delete;

  bool opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  DWORD error() const { return error_; }

 private:
  HANDLE handle_;
  DWORD error_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct SharingCase {
  const char* what;
  DWORD access;
  DWORD share;
  bool weMayOpen;
};

// Appending: others may read but not write while we hold the file, so a
// program that writes it, or reads it without letting others write, keeps
// us out.
TEST(WindowsSharing, AppendingNeedsAFileNobodyElseWrites) {
  const SharingCase cases[] = {
      {"a reader that lets others write", GENERIC_READ, kShareAll, true},
      {"a reader that lets others only read", GENERIC_READ, FILE_SHARE_READ, false},
      {"a writer that lets others read and write", GENERIC_WRITE, kShareAll, false},
      {"a writer that lets others only read", GENERIC_WRITE, FILE_SHARE_READ, false},
      {"a program that shares nothing", GENERIC_READ, 0, false},
  };
  for (const SharingCase& c : cases) {
    TempFolder folder;
    const std::string path = folder / "Jan23log.txt";
    std::ofstream(PathOf(path), std::ios::binary) << "old\r\n";
    const OtherProgram other(path, c.access, c.share);
    ASSERT_TRUE(other.opened()) << c.what;
    if (c.weMayOpen) {
      EXPECT_NO_THROW(RealFileSystem().OpenAppend(path)->Close()) << c.what;
    } else {
      try {
        RealFileSystem().OpenAppend(path);
        ADD_FAILURE() << "opened beside " << c.what;
      } catch (const FileError& error) {
        EXPECT_EQ(error.what(), CannotOpenMessage(path, WindowsErrorText(ERROR_SHARING_VIOLATION)))
            << c.what;
      }
    }
  }
}

// While we append, what another program may open.
TEST(WindowsSharing, WhileAppendingOthersMayOnlyRead) {
  const SharingCase cases[] = {
      {"reading, sharing everything", GENERIC_READ, kShareAll, true},
      {"reading, sharing reading only", GENERIC_READ, FILE_SHARE_READ, false},
      {"writing, sharing everything", GENERIC_WRITE, kShareAll, false},
      {"deleting-capable reading", GENERIC_READ | DELETE, kShareAll, false},
  };
  for (const SharingCase& c : cases) {
    TempFolder folder;
    const std::string path = folder / "Jan23log.txt";
    const auto ours = RealFileSystem().OpenAppend(path);
    const OtherProgram other(path, c.access, c.share);
    EXPECT_EQ(other.opened(), c.weMayOpen) << c.what;
    if (!other.opened()) {
      EXPECT_EQ(other.error(), static_cast<DWORD>(ERROR_SHARING_VIOLATION)) << c.what;
    }
    ours->Close();
  }
}

// Reading: others may go on reading, writing and even deleting, so a
// station program that logs into the file does not stop us, nor we it.
TEST(WindowsSharing, ReadingLetsOthersReadWriteAndDelete) {
  TempFolder folder;
  const std::string path = folder / "12023lg.txt";
  std::ofstream(PathOf(path), std::ios::binary) << "header\r\n";
  {
    const OtherProgram station(path, GENERIC_WRITE, kShareAll);
    ASSERT_TRUE(station.opened());
    EXPECT_NO_THROW(RealFileSystem().OpenRead(path));
  }
  const auto ours = RealFileSystem().OpenRead(path);
  const struct {
    const char* what;
    DWORD access;
  } others[] = {
      {"reading", GENERIC_READ},
      {"writing", GENERIC_WRITE},
      {"deleting", DELETE},
  };
  for (const auto& other : others) {
    EXPECT_TRUE(OtherProgram(path, other.access, kShareAll).opened()) << other.what;
  }
}

TEST(WindowsSharing, AFileHeldExclusivelyCannotBeRead) {
  TempFolder folder;
  const std::string path = folder / "12023lg.txt";
  std::ofstream(PathOf(path), std::ios::binary) << "header\r\n";
  const OtherProgram other(path, GENERIC_READ, 0);
  ASSERT_TRUE(other.opened());
  try {
    RealFileSystem().OpenRead(path);
    ADD_FAILURE() << "opened a file held exclusively";
  } catch (const FileError& error) {
    EXPECT_EQ(error.what(), CannotOpenMessage(path, WindowsErrorText(ERROR_SHARING_VIOLATION)));
  }
}

}  // namespace
}  // namespace platform
