/*
 * Tests the in-memory file system used in place of the disk. Each test sets the object's public
 * fields (`unopenable`, `locked`, `readFailsAfter`, `capacity`, `closeFails`, `replaceFails`,
 * `users`, `readChunk`) before making calls, so that chosen opens, reads, writes, closes and
 * replaces fail. Calls go through the same `FileSystem` interface the real one offers. Results are
 * checked by exact message text, with `Contents` and `Has` for the stored files and `openFiles`
 * and `opened` for handle counts.
 */
#include "platform/testing/memory_file_system.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using platform::FileError;
using platform::FileUser;
using platform::MemoryFileSystem;

// The 16-byte buffer makes longer contents take several `Read` calls.
std::string ReadAll(platform::InputFile& file) {
  std::string text;
  char buffer[16];
  while (const std::size_t got = file.Read(buffer, sizeof buffer)) text.append(buffer, got);
  return text;
}

// Returns "no failure" rather than an empty string, so a case that does not throw shows plainly in
// the expected/actual output.
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const FileError& error) {
    return error.what();
  }
  return "no failure";
}

TEST(MemoryFileSystem, FilesFoldersAndListing) {
  MemoryFileSystem files;
  files.AddFile("/d/12013lg.txt", "abc");
  // Adding a file under `/d/sub` makes `sub` a folder. That is why `FileExists` is false for it
  // and `ListFiles("/d")` leaves it out.
  files.AddFile("/d/sub/x.txt", "");
  EXPECT_TRUE(files.FileExists("/d/12013lg.txt"));
  EXPECT_TRUE(files.FolderExists("/d"));
  // A trailing slash names the same folder.
  EXPECT_TRUE(files.FolderExists("/d/"));
  EXPECT_FALSE(files.FileExists("/d/sub"));
  EXPECT_EQ(files.ListFiles("/d"), std::vector<std::string>{"12013lg.txt"});
  EXPECT_THROW(files.ListFiles("/none"), FileError);
  EXPECT_EQ(ReadAll(*files.OpenRead("/d/12013lg.txt")), "abc");
  EXPECT_TRUE(files.RemoveFile("/d/12013lg.txt"));
  EXPECT_FALSE(files.RemoveFile("/d/12013lg.txt"));
}

TEST(MemoryFileSystem, OpenFailuresCarryTheOpenMessage) {
  MemoryFileSystem files;
  files.AddFile("/d/a.txt", "a");
  files.unopenable = {"/d/a.txt"};
  // `b.txt` is locked even though it does not exist, so appending to it fails as in use instead of
  // creating it.
  files.locked = {"/d/b.txt"};
  const std::pair<std::function<void()>, std::string> cases[] = {
      {[&] { files.OpenRead("/d/a.txt"); }, "Cannot open file \"/d/a.txt\". Permission denied"},
      {[&] { files.OpenAppend("/d/a.txt"); }, "Cannot open file \"/d/a.txt\". Permission denied"},
      {[&] { files.OpenRead("/d/none.txt"); },
       "Cannot open file \"/d/none.txt\". No such file or directory"},
      {[&] { files.OpenRead("/d"); }, "Cannot open file \"/d\". Is a directory"},
      {[&] { files.OpenAppend("/none/x.txt"); },
       "Cannot open file \"/none/x.txt\". No such file or directory"},
      {[&] { files.OpenAppend("/d/b.txt"); },
       "Cannot open file \"/d/b.txt\". The file is in use by another program."},
  };
  for (const auto& [open, message] : cases) EXPECT_EQ(MessageOf(open), message);
  // No failed open leaves a file open, and none counts in `opened()`.
  EXPECT_EQ(files.openFiles(), 0);
  EXPECT_EQ(files.opened(), 0);
}

TEST(MemoryFileSystem, ReadsFailFromTheGivenByteOn) {
  MemoryFileSystem files;
  files.AddFile("/a.txt", "0123456789");
  // Bytes 0 to 3 read normally, and any read from byte 4 on throws.
  files.readFailsAfter["/a.txt"] = 4;
  auto file = files.OpenRead("/a.txt");
  char buffer[16];
  // The first read stops at 4 bytes even though the buffer holds 16.
  EXPECT_EQ(std::string(buffer, file->Read(buffer, sizeof buffer)), "0123");
  EXPECT_EQ(MessageOf([&] { file->Read(buffer, sizeof buffer); }),
            "Read error: Input/output error");
  // The failure persists. A second read at the same spot throws again.
  EXPECT_THROW(file->Read(buffer, sizeof buffer), FileError);
}

TEST(MemoryFileSystem, AFullDiskTakesWhatFitsAndCountsOpenFiles) {
  MemoryFileSystem files;
  files.AddFile("/d/old.txt", "12345");
  // `capacity` counts every stored byte. `old.txt` already holds 5 of the 8, so only "abc" of
  // "abcdef" fits before the write fails.
  files.capacity = 8;
  auto out = files.OpenAppend("/d/new.txt");
  EXPECT_EQ(files.openFiles(), 1);
  EXPECT_EQ(MessageOf([&] { out->Write("abcdef"); }), "Write error: No space left on device");
  EXPECT_EQ(files.Contents("/d/new.txt"), "abc");
  EXPECT_THROW(out->Write("x"), FileError);
  // `TakeBack` still works after the failed writes and empties the file back to how `OpenAppend`
  // created it.
  EXPECT_TRUE(out->TakeBack());
  EXPECT_EQ(files.Contents("/d/new.txt"), "");
  out->Close();
  EXPECT_FALSE(out->TakeBack());
  EXPECT_EQ(files.openFiles(), 0);

  files.closeFails = {"/d/old.txt"};
  auto failing = files.OpenAppend("/d/old.txt");
  // `Close` throws here, yet the file still stops counting as open.
  EXPECT_EQ(MessageOf([&] { failing->Close(); }), "Close error: Input/output error");
  EXPECT_EQ(files.openFiles(), 0);
  // Two successful opens have happened in this test: `new.txt` and `old.txt`.
  EXPECT_EQ(files.opened(), 2);
}

TEST(MemoryFileSystem, OpenNewEmptiesAndReplaceFileMovesTheContents) {
  MemoryFileSystem files;
  files.AddFile("/d/log.txt", "old");
  files.AddFile("/d/log.txt.part", "stale");
  auto out = files.OpenNew("/d/log.txt.part");
  // `OpenNew` empties the file at once, before anything is written.
  EXPECT_EQ(files.Contents("/d/log.txt.part"), "");
  out->Write("new");
  out->Close();
  files.ReplaceFile("/d/log.txt.part", "/d/log.txt");
  EXPECT_EQ(files.Contents("/d/log.txt"), "new");
  EXPECT_FALSE(files.Has("/d/log.txt.part"));
}

TEST(MemoryFileSystem, ReplacesFailWhereTheyAreToldTo) {
  MemoryFileSystem files;
  files.AddFile("/d/a.txt", "old a");
  files.AddFile("/d/b.txt", "old b");
  files.AddFile("/d/x.part", "new");
  files.replaceFails = {"/d/a.txt"};
  files.locked = {"/d/b.txt"};
  files.users["/d/c.txt"] = {4711, "brevlo"};
  // `gone.txt` is given a user but never added as a file.
  files.users["/d/gone.txt"] = {4712, "brevlo"};
  files.AddFile("/d/c.txt", "old c");
  const struct {
    const char* to;
    const char* message;
  } cases[] = {
      {"/d/a.txt", "Cannot replace file \"/d/a.txt\". Input/output error"},
      {"/d/b.txt", "Cannot replace file \"/d/b.txt\". The file is in use by another program."},
      {"/d/c.txt", "Cannot replace file \"/d/c.txt\". The file is open in process 4711 (brevlo)."},
  };
  for (const auto& c : cases) {
    // Each case fails for its own reason: a forced I/O error for `a.txt`, a lock for `b.txt`, and
    // a recorded user for `c.txt`.
    EXPECT_EQ(MessageOf([&] { files.ReplaceFile("/d/x.part", c.to); }), c.message);
  }
  // With a missing source, the message names the target, not the source.
  EXPECT_EQ(MessageOf([&] { files.ReplaceFile("/d/none.part", "/d/d.txt"); }),
            "Cannot replace file \"/d/d.txt\". No such file or directory");
  EXPECT_EQ(files.FindFileUser("/d/c.txt"), (FileUser{4711, "brevlo"}));
  // A holder of a file that does not exist holds nothing.
  EXPECT_FALSE(files.FindFileUser("/d/gone.txt"));
  // A replace that is set to fail does not make the file have a user.
  EXPECT_FALSE(files.FindFileUser("/d/a.txt"));
  EXPECT_EQ(MessageOf([&] { files.OpenNew("/d/b.txt"); }),
            "Cannot open file \"/d/b.txt\". The file is in use by another program.");
  // After every failed replace, all four files keep their contents.
  EXPECT_EQ(files.Contents("/d/a.txt"), "old a");
  EXPECT_EQ(files.Contents("/d/b.txt"), "old b");
  EXPECT_EQ(files.Contents("/d/c.txt"), "old c");
  EXPECT_EQ(files.Contents("/d/x.part"), "new");
}

TEST(MemoryFileSystem, SameContentsComparesAcrossShortReads) {
  MemoryFileSystem files;
  // Each read returns at most 7 bytes, so `SameContents` has to keep reading: 10000 reads for each
  // 70000-byte file.
  files.readChunk = 7;
  const std::string big(70000, 'x');
  files.AddFile("/d/a", big);
  files.AddFile("/d/b", big);
  files.AddFile("/d/c", big + "y");
  EXPECT_TRUE(platform::SameContents(files, "/d/a", "/d/b"));
  // `c` differs only by one extra byte at the end.
  EXPECT_FALSE(platform::SameContents(files, "/d/a", "/d/c"));
  // `SameContents` leaves no file open afterwards, whether or not the files matched.
  EXPECT_EQ(files.openFiles(), 0);
}

}  // namespace
