// Name matching, path parts, and the write lock that keeps two programs from
// appending to one file at once.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "platform/testing/held_file.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

TEST(MatchesMask, StarAndCaseInsensitiveLetters) {
  const std::tuple<const char*, const char*, bool> cases[] = {
      {"12013lg.txt", "*lg.txt", true},
      {"122013LG.TXT", "*lg.txt", true},
      {"lg.txt", "*lg.txt", true},
      {"12013lg.txt.bak", "*lg.txt", false},
      {"12013indoorlog.txt", "*lg.txt", false},
      {"abclg.txt", "*lg.txt", true},
      {"x", "*", true},
      {"", "*", true},
      {"a", "", false},
      {"aXbXc", "a*b*c", true},
      {"aXbXd", "a*b*c", false},
  };
  for (const auto& [name, mask, expected] : cases) {
    EXPECT_EQ(platform::MatchesMask(name, mask), expected) << name << " " << mask;
  }
}

TEST(PathParts, FolderNameAndJoin) {
  EXPECT_EQ(platform::FileNameOf("/a/b/12013lg.txt"), "12013lg.txt");
  EXPECT_EQ(platform::FolderOf("/a/b/12013lg.txt"), "/a/b");
  EXPECT_EQ(platform::FolderOf("12013lg.txt"), "");
  EXPECT_EQ(platform::FileNameOf("/a/b/"), "");
  EXPECT_EQ(platform::JoinPath("/a", "x.txt"),
            std::string("/a") + platform::kPathSeparator + "x.txt");
  EXPECT_EQ(platform::JoinPath("", "x.txt"), "x.txt");
}

// An output file that records what it is given and fails the writes it is
// told to.
class ScriptedOutput final : public platform::OutputFile {
 public:
  void Write(std::string_view bytes) override {
    calls.emplace_back(bytes);
    if (failing.count(std::string(bytes)) != 0) {
      throw platform::FileError("cannot write " + std::string(bytes));
    }
  }
  void Close() override {}

  std::vector<std::string> calls;
  std::set<std::string> failing;
};

TEST(OutputFileWriteLine, WritesTheEndingAfterAFailedTextAndThrowsTheFirstFailure) {
  ScriptedOutput out;
  out.failing = {"fields", "\r\n"};
  try {
    out.WriteLine("fields", "\r\n");
    ADD_FAILURE() << "no failure";
  } catch (const platform::FileError& e) {
    EXPECT_STREQ(e.what(), "cannot write fields");
  }
  EXPECT_EQ(out.calls, (std::vector<std::string>{"fields", "\r\n"}));

  ScriptedOutput endingFails;
  endingFails.failing = {"\r\n"};
  EXPECT_THROW(endingFails.WriteLine("fields", "\r\n"), platform::FileError);
  EXPECT_EQ(endingFails.calls, (std::vector<std::string>{"fields", "\r\n"}));
}

#ifndef _WIN32
#ifdef __linux__
constexpr bool kProcessNamesKnown = true;
#else
constexpr bool kProcessNamesKnown = false;
#endif

class RealFiles : public ::testing::Test {
 protected:
  std::string Path(const std::string& name) const { return platform::JoinPath(folder, name); }

  platform::FileSystem& files = platform::RealFileSystem();
  // Its own folder for each test: tests run in parallel processes.
  platform::testing::TempFolder temp;
  std::string folder = temp.path();
};

TEST_F(RealFiles, WriteLineAppendsTheTextThenTheEnding) {
  for (const char* text : {"one", "", "three"}) {
    auto out = files.OpenAppend(Path("log.txt"));
    out->WriteLine(text, "\r\n");
    out->Close();
  }
  auto in = files.OpenRead(Path("log.txt"));
  char buffer[32];
  EXPECT_EQ(std::string(buffer, in->Read(buffer, sizeof buffer)), "one\r\n\r\nthree\r\n");
}

#ifdef __linux__
// /dev/full refuses every write with "no space left": WriteLine fails as
// Write does, with the same message.
TEST_F(RealFiles, WriteLineFailsLikeWrite) {
  std::string writeMessage, lineMessage;
  try {
    files.OpenAppend("/dev/full")->Write("abc");
  } catch (const platform::FileError& e) {
    writeMessage = e.what();
  }
  try {
    files.OpenAppend("/dev/full")->WriteLine("abc", "\r\n");
  } catch (const platform::FileError& e) {
    lineMessage = e.what();
  }
  EXPECT_EQ(writeMessage.rfind("Write error: ", 0), 0u) << writeMessage;
  EXPECT_EQ(lineMessage, writeMessage);
}
#endif

using platform::testing::HeldByAnotherProcess;
using platform::testing::Hold;

// The message of the FileError that call throws; empty when it throws none.
template <typename Call>
std::string FileErrorOf(Call call) {
  try {
    call();
  } catch (const platform::FileError& e) {
    return e.what();
  }
  return {};
}

// Another process holding the file for writing makes appending fail; once it
// lets go, appending works again.
TEST_F(RealFiles, AFileLockedByAnotherProcessCannotBeAppendedTo) {
  {
    const HeldByAnotherProcess other(Path("log.txt"));
    ASSERT_TRUE(other.held());
    EXPECT_NE(
        FileErrorOf([&] { files.OpenAppend(Path("log.txt")); }).find("in use by another program"),
        std::string::npos);
  }
  auto out = files.OpenAppend(Path("log.txt"));
  out->Write("free\r\n");
  out->Close();
}

// Nor can it be emptied for writing anew or replaced: it stays as the other
// program has it.
TEST_F(RealFiles, AFileLockedByAnotherProcessIsNeitherEmptiedNorReplaced) {
  temp.Write("log.txt", "theirs\r\n");
  temp.Write("log.txt.part", "ours\r\n");
  {
    const HeldByAnotherProcess other(Path("log.txt"));
    ASSERT_TRUE(other.held());
    EXPECT_EQ(
        FileErrorOf([&] { files.OpenNew(Path("log.txt")); }),
        platform::CannotOpenMessage(Path("log.txt"), "The file is in use by another program."));
    EXPECT_EQ(FileErrorOf([&] { files.ReplaceFile(Path("log.txt.part"), Path("log.txt")); }),
              platform::CannotReplaceMessage(
                  Path("log.txt"), "The file is open in process " + std::to_string(other.pid()) +
                                       (kProcessNamesKnown ? " (holder)." : ".")));
    EXPECT_EQ(temp.Read("log.txt"), "theirs\r\n");
    EXPECT_EQ(temp.Read("log.txt.part"), "ours\r\n");
  }
  files.ReplaceFile(Path("log.txt.part"), Path("log.txt"));
  EXPECT_EQ(temp.Read("log.txt"), "ours\r\n");
}

#ifdef __linux__
// A log that another process holds is found, whichever way it holds it, and
// named by the process's id and name; replacing it fails with that name and
// leaves both files as they were. A reader holds nothing.
TEST_F(RealFiles, FindFileUserNamesTheProcessThatHoldsTheFile) {
  const std::pair<Hold, bool> cases[] = {
      {Hold::FcntlLock, true},
      {Hold::Flock, true},
      {Hold::OpenForWriting, true},
      {Hold::OpenForReading, false},
  };
  for (const auto& [hold, found] : cases) {
    temp.Write("log.txt", "theirs\r\n");
    temp.Write("log.txt.part", "ours\r\n");
    const HeldByAnotherProcess other(Path("log.txt"), hold);
    ASSERT_TRUE(other.held()) << static_cast<int>(hold);
    const std::optional<platform::FileUser> user = files.FindFileUser(Path("log.txt"));
    if (!found) {
      EXPECT_FALSE(user) << static_cast<int>(hold);
      continue;
    }
    EXPECT_EQ(user, (platform::FileUser{other.pid(), "holder"})) << static_cast<int>(hold);
    try {
      files.ReplaceFile(Path("log.txt.part"), Path("log.txt"));
      ADD_FAILURE() << "replaced " << static_cast<int>(hold);
    } catch (const platform::FileInUseError& e) {
      EXPECT_EQ(e.user(), (platform::FileUser{other.pid(), "holder"}));
      EXPECT_EQ(std::string(e.what()),
                platform::CannotReplaceMessage(
                    Path("log.txt"),
                    "The file is open in process " + std::to_string(other.pid()) + " (holder)."));
    }
    EXPECT_EQ(temp.Read("log.txt"), "theirs\r\n");
    EXPECT_EQ(temp.Read("log.txt.part"), "ours\r\n");
  }
  EXPECT_FALSE(files.FindFileUser(Path("log.txt")));
  EXPECT_FALSE(files.FindFileUser(Path("missing.txt")));
}

// Several files looked for at once: each gets its own holder, or none.
TEST_F(RealFiles, FindFileUsersNamesTheHolderOfEachFile) {
  for (const char* name : {"read.txt", "written.txt", "locked.txt", "free.txt"}) {
    temp.Write(name, "theirs\r\n");
  }
  const HeldByAnotherProcess reader(Path("read.txt"), Hold::OpenForReading);
  const HeldByAnotherProcess writer(Path("written.txt"), Hold::OpenForWriting);
  const HeldByAnotherProcess locker(Path("locked.txt"), Hold::Flock);
  ASSERT_TRUE(reader.held() && writer.held() && locker.held());
  const std::vector<std::optional<platform::FileUser>> users =
      files.FindFileUsers({Path("read.txt"), Path("written.txt"), Path("missing.txt"),
                           Path("locked.txt"), Path("free.txt")});
  const std::vector<std::optional<platform::FileUser>> expected = {
      std::nullopt, platform::FileUser{writer.pid(), "holder"}, std::nullopt,
      platform::FileUser{locker.pid(), "holder"}, std::nullopt};
  EXPECT_EQ(users, expected);
}
#endif
#endif

}  // namespace
