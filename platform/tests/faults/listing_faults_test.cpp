// A folder whose entries cannot be read to the end is a failure, never a
// shorter listing. The system call that reads the next entry (readdir on
// POSIX, FindNextFileW on Windows) is wrapped at link time (ld --wrap, set
// in platform/CMakeLists.txt for this program alone): it behaves as the
// system's until a test makes it fail after a number of calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/testing/temp_folder.h"

#ifdef _WIN32
#include <windows.h>

#include "platform/windows/wide_text.h"
#else
#include <dirent.h>

#include <cerrno>
#endif

namespace {

// Calls of the wrapped function so far, and how many further calls pass
// before it fails (negative: it never fails).
int calls = 0;
int callsBeforeFailure = -1;

bool FailNow() {
  ++calls;
  if (callsBeforeFailure < 0) return false;
  if (callsBeforeFailure == 0) return true;
  --callsBeforeFailure;
  return false;
}

}  // namespace

#ifdef _WIN32
// The program calls FindNextFileW through its import entry
// __imp_FindNextFileW; the wrapped entry points to FailingFindNextFileW,
// which calls through the real entry until it fails.
constexpr DWORD kFailure = ERROR_NETNAME_DELETED;
extern "C" {
extern decltype(&FindNextFileW) __real___imp_FindNextFileW;
BOOL WINAPI FailingFindNextFileW(HANDLE find, LPWIN32_FIND_DATAW entry) {
  if (FailNow()) {
    SetLastError(kFailure);
    return FALSE;
  }
  return __real___imp_FindNextFileW(find, entry);
}
decltype(&FindNextFileW) __wrap___imp_FindNextFileW = &FailingFindNextFileW;
}
const std::string kFailureText = platform::WindowsErrorText(kFailure);
#else
// With 64-bit file offsets (the build's _FILE_OFFSET_BITS=64) the C library
// names readdir readdir64.
extern "C" {
dirent* __real_readdir64(DIR* dir);
dirent* __wrap_readdir64(DIR* dir) {
  if (FailNow()) {
    errno = EIO;
    return nullptr;
  }
  return __real_readdir64(dir);
}
}
const std::string kFailureText = "Input/output error";
#endif

namespace platform {
namespace {

using testing::TempFolder;

class ListingFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"12023lg.txt", "22023lg.txt", "32023lg.txt", "42023lg.txt"}) {
      folder_.Write(name, "x");
    }
  }
  void TearDown() override { callsBeforeFailure = -1; }

  // The message of the FileError that listing the folder throws, or the
  // names listed when it throws none.
  std::string ListingOutcome() {
    try {
      std::string names;
      for (const std::string& name : RealFileSystem().ListFiles(folder_.path())) {
        names += name + ";";
      }
      return "listed " + names;
    } catch (const FileError& error) {
      return error.what();
    }
  }

  TempFolder folder_;
};

// The listing's calls are counted on a listing that succeeds; then it fails
// at the first call, after one, in the middle, and at the last call, where
// the system says that no entry is left.
TEST_F(ListingFaults, AFailureToReadTheNextEntryFailsTheListingWithTheFolderAndTheReason) {
  calls = 0;
  const std::string whole = ListingOutcome();
  for (const char* name : {"12023lg.txt;", "22023lg.txt;", "32023lg.txt;", "42023lg.txt;"}) {
    EXPECT_NE(whole.find(name), std::string::npos) << whole;
  }
  const int callsToTheEnd = calls;
  ASSERT_GE(callsToTheEnd, 4);
  const std::string expected = "Cannot list folder \"" + folder_.path() + "\". " + kFailureText;
  for (const int passing : {0, 1, callsToTheEnd / 2, callsToTheEnd - 1}) {
    callsBeforeFailure = passing;
    EXPECT_EQ(ListingOutcome(), expected) << "failing after " << passing << " calls";
  }
}

}  // namespace
}  // namespace platform
