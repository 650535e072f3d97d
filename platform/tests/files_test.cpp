// The operating system's file services, on disk: existence, removal,
// folders, listing, reading and appending, with paths beyond ASCII.
#include "platform/files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <tuple>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "platform/testing/temp_folder.h"

namespace platform {
namespace {

using testing::PathOf;
using testing::TempFolder;
using testing::Utf8Of;

// Every test reaches the real file system through this reference, so each `Files().X` call below
// runs against the actual disk.
FileSystem& Files() { return RealFileSystem(); }

// Sets files up with standard streams rather than the code under test, so a fault in `FileSystem`
// cannot hide in the setup. Binary mode keeps "\r\n" as written on Windows, and `PathOf` passes
// the UTF-8 name on unchanged.
void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(PathOf(path), std::ios::binary);
  out << bytes;
}

// Reads back independently of `OpenRead`, in binary mode, so line endings come back byte for byte
// as they are on disk.
std::string ReadFile(const std::string& path) {
  std::ifstream in(PathOf(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A `Read` of 0 marks the end. With a 4096-byte buffer, the 100000-byte file below takes 24 full
// reads plus one of 1696 bytes before that 0.
std::string ReadAll(InputFile& file) {
  std::string bytes;
  char buffer[4096];
  while (const std::size_t got = file.Read(buffer, sizeof buffer)) bytes.append(buffer, got);
  return bytes;
}

// The message of the FileError that call throws; empty when it throws none.
template <typename Call>
std::string FileErrorOf(Call call) {
  // Only `FileError` is caught. Any other exception escapes and fails the test on its own.
  try {
    call();
  } catch (const FileError& error) {
    return error.what();
  }
  // An empty result makes the callers' prefix comparisons fail and show the missing message.
  return {};
}

// A "Cannot open file" message for path with a one-line reason of its own.
void ExpectCannotOpen(const std::string& message, const std::string& path) {
  // An empty reason yields the part of the message common to every open failure for this path.
  // What follows it in `message` is the reason.
  const std::string prefix = CannotOpenMessage(path, "");
  // This is an ASSERT because, if `message` were shorter than the prefix, the
  // `substr(prefix.size())` below would throw `std::out_of_range`.
  ASSERT_EQ(message.substr(0, prefix.size()), prefix) << message;
  const std::string reason = message.substr(prefix.size());
  EXPECT_FALSE(reason.empty()) << message;
  // The reason must be a single line, with neither CR nor LF anywhere in it.
  EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << message;
}

// Names beyond ASCII, as a station's folder or a localised month may have.
const std::string kFolderName = "Wetter M\xC3\xBCller \xE2\x82\xAC";  // Wetter Müller €
// The names are written as escaped UTF-8 bytes, so the source file's own encoding cannot change
// them.
const std::string kFileName = "J\xC3\xA4n2023lg.txt";                 // Jän2023lg.txt

TEST(RealFileSystem, ExistenceTellsFilesFromFolders) {
  TempFolder folder;
  std::filesystem::create_directories(PathOf(folder / "folder"));
  WriteFile(folder / "file.txt", "x");
  WriteFile(folder / JoinPath("folder", "inner.txt"), "");
  // `file` and `isFolder` are the expected answers of `FileExists` and `FolderExists` for each
  // name.
  const struct {
    std::string name;
    bool file, isFolder;
  } cases[] = {
      {"file.txt", true, false},
      {"folder", false, true},
      {JoinPath("folder", "inner.txt"), true, false},
      {"missing", false, false},
      {JoinPath("missing", "file.txt"), false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Files().FileExists(folder / c.name), c.file) << c.name;
    EXPECT_EQ(Files().FolderExists(folder / c.name), c.isFolder) << c.name;
  }
}

TEST(RealFileSystem, RemoveFileSaysWhetherItRemovedOne) {
  TempFolder folder;
  WriteFile(folder / "old.txt", "x");
  EXPECT_TRUE(Files().RemoveFile(folder / "old.txt"));
  EXPECT_FALSE(Files().FileExists(folder / "old.txt"));
  // Removing a file that is already gone gives false instead of throwing.
  EXPECT_FALSE(Files().RemoveFile(folder / "old.txt"));
}

TEST(RealFileSystem, CreateFolderMakesTheMissingParents) {
  TempFolder folder;
  // Three levels, the middle one beyond ASCII, none of them existing yet, so `CreateFolder` has to
  // make every parent.
  const std::string deep = folder / JoinPath(JoinPath("a", kFolderName), "c");
  Files().CreateFolder(deep);
  EXPECT_TRUE(std::filesystem::is_directory(PathOf(deep)));
  Files().CreateFolder(deep);  // already there: nothing to do
  // A trailing separator names the same folder, and it must not fail either.
  Files().CreateFolder(deep + kPathSeparator);
  EXPECT_TRUE(Files().FolderExists(deep));
}

TEST(RealFileSystem, CreateFolderFailsWhereAFileStands) {
  TempFolder folder;
  WriteFile(folder / "file", "x");
  const std::string message = FileErrorOf([&] { Files().CreateFolder(folder / "file"); });
  // The message is the quoted path, then ". ", then a reason.
  const std::string prefix = "Cannot create folder \"" + (folder / "file") + "\". ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
}

TEST(RealFileSystem, ListFilesGivesTheFilesOfOneFolderOnly) {
  TempFolder folder;
  for (const std::string& name : {std::string("12023lg.txt"), std::string("B.TXT"), kFileName}) {
    WriteFile(folder / name, "x");
  }
  std::filesystem::create_directories(PathOf(folder / "sub"));
  WriteFile(folder / JoinPath("sub", "32023lg.txt"), "x");
  std::vector<std::string> names = Files().ListFiles(folder.path());
  // `ListFiles` promises no order, so the names are sorted first. The first bytes '1', 'B' and 'J'
  // put them in the order that the expected vector has.
  std::sort(names.begin(), names.end());
  // Only bare names come back. The folder "sub" and the file inside it are not listed.
  EXPECT_EQ(names, (std::vector<std::string>{"12023lg.txt", "B.TXT", kFileName}));
  EXPECT_EQ(Files().ListFiles(folder / "sub"), std::vector<std::string>{"32023lg.txt"});
}

TEST(RealFileSystem, ListingAMissingFolderFails) {
  TempFolder folder;
  const std::string missing = folder / "missing";
  const std::string message = FileErrorOf([&] { Files().ListFiles(missing); });
  const std::string prefix = "Cannot list folder \"" + missing + "\". ";
  EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
}

TEST(RealFileSystem, OpenReadGivesEveryByte) {
  TempFolder folder;
  std::string bytes;
  // Since 7 is odd, `i * 7` truncated to a char runs through all 256 byte values in every 256
  // steps. That includes zero, CR, LF and 0x1A, so any text-mode translation or early stop would
  // change the result.
  for (int i = 0; i < 100000; ++i) bytes.push_back(static_cast<char>(i * 7));
  WriteFile(folder / "data.bin", bytes);
  const auto file = Files().OpenRead(folder / "data.bin");
  EXPECT_EQ(ReadAll(*file), bytes);
  char buffer[16];
  // Past the end, `Read` goes on returning 0 rather than failing.
  EXPECT_EQ(file->Read(buffer, sizeof buffer), 0u);
}

TEST(RealFileSystem, OpenFailuresNameThePathAndTheReason) {
  TempFolder folder;
  std::filesystem::create_directories(PathOf(folder / "folder"));
  const std::string missing = folder / "missing.txt";
  const std::string inMissingFolder = folder / JoinPath("missing", "Jan23log.txt");
  const std::string aFolder = folder / "folder";
  // The four failures are a missing file, a folder read as a file, an append under a missing
  // folder and a folder opened for appending.
  ExpectCannotOpen(FileErrorOf([&] { Files().OpenRead(missing); }), missing);
  ExpectCannotOpen(FileErrorOf([&] { Files().OpenRead(aFolder); }), aFolder);
  ExpectCannotOpen(FileErrorOf([&] { Files().OpenAppend(inMissingFolder); }), inMissingFolder);
  ExpectCannotOpen(FileErrorOf([&] { Files().OpenAppend(aFolder); }), aFolder);
  // A failed `OpenRead` must not create the file.
  EXPECT_FALSE(Files().FileExists(missing));
}

TEST(RealFileSystem, OpenAppendCreatesAndThenAppendsAtTheEnd) {
  TempFolder folder;
  const std::string path = folder / "Jan23log.txt";
  for (const std::string& bytes : {std::string("ab\r\n"), std::string("cd"), std::string("e")}) {
    // Each pass opens the file anew. The first pass creates it, and the later ones must add at its
    // end.
    const auto file = Files().OpenAppend(path);
    file->Write(bytes);
    file->Close();
  }
  EXPECT_EQ(ReadFile(path), "ab\r\ncde");
}

TEST(RealFileSystem, TakeBackLeavesTheFileAsItWasOpened) {
  TempFolder folder;
  const std::string path = folder / "errorlog.txt";
  WriteFile(path, "kept\r\n");
  const auto appended = Files().OpenAppend(path);
  appended->Write("cut sh");
  appended->Write("ort");
  // Both writes since the open are undone together, and the file returns to "kept\r\n". Writing
  // then carries on from that length.
  EXPECT_TRUE(appended->TakeBack());
  appended->Write("whole\r\n");
  appended->Close();
  // After `Close` there is nothing to take back, so the call gives false and the file stays as
  // closed.
  EXPECT_FALSE(appended->TakeBack());
  EXPECT_EQ(ReadFile(path), "kept\r\nwhole\r\n");

  const auto emptied = Files().OpenNew(path);
  emptied->Write("new");
  // The file as `OpenNew` opened it was empty, so taking back leaves it empty, not as
  // "kept\r\nwhole\r\n".
  EXPECT_TRUE(emptied->TakeBack());
  emptied->Close();
  EXPECT_EQ(ReadFile(path), "");
}

TEST(RealFileSystem, OpenNewEmptiesAndReplaceFilePutsTheNewFileInPlace) {
  TempFolder folder;
  const std::string target = folder / "Jan23log.txt", partial = folder / "Jan23log.txt.part";
  WriteFile(target, "old\r\n");
  WriteFile(partial, "left by a killed run\r\n");
  // The partial file already holds stale bytes, and `OpenNew` must drop them before "new\r\n" is
  // written.
  const auto file = Files().OpenNew(partial);
  file->Write("new\r\n");
  file->Close();
  EXPECT_EQ(ReadFile(partial), "new\r\n");
  // The target stays untouched until `ReplaceFile` is called.
  EXPECT_EQ(ReadFile(target), "old\r\n");

  Files().ReplaceFile(partial, target);
  EXPECT_EQ(ReadFile(target), "new\r\n");
  EXPECT_FALSE(Files().FileExists(partial));

  // A target that does not exist yet is created.
  const std::string fresh = folder / "Feb23log.txt";
  // The replace above removed the partial file, so it is written again here.
  WriteFile(partial, "feb\r\n");
  Files().ReplaceFile(partial, fresh);
  EXPECT_EQ(ReadFile(fresh), "feb\r\n");
}

TEST(RealFileSystem, AReplaceThatFailsLeavesBothFiles) {
  TempFolder folder;
  const std::string target = folder / "Jan23log.txt";
  WriteFile(target, "old\r\n");
  const std::string message =
      FileErrorOf([&] { Files().ReplaceFile(folder / "missing.part", target); });
  const std::string prefix = CannotReplaceMessage(target, "");
  EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
  // There must be a reason after the prefix.
  EXPECT_GT(message.size(), prefix.size());
  EXPECT_EQ(ReadFile(target), "old\r\n");

  // A folder in the target's place is not replaced.
  folder.MakeFolder("Feb23log.txt");
  WriteFile(folder / "Feb23log.txt.part", "feb\r\n");
  EXPECT_NE(FileErrorOf([&] {
              Files().ReplaceFile(folder / "Feb23log.txt.part", folder / "Feb23log.txt");
            }),
            "");
  // Since the folder is not replaced, the source file is left as it was.
  EXPECT_EQ(ReadFile(folder / "Feb23log.txt.part"), "feb\r\n");
}

// Two files hold the same bytes across the comparison's chunks; one byte
// more or one byte other, and they differ.
TEST(SameContents, ComparesEveryByteWhateverTheReadSizes) {
  const std::string big(200000, 'x');
  std::string changedLate = big;
  // The only difference lies deep in the file, at byte 150000, far past the start.
  changedLate[150000] = 'y';
  const std::tuple<std::string, std::string, bool> cases[] = {
      {"", "", true},
      {"a\r\n", "a\r\n", true},
      {"a\r\n", "a\r", false},
      {"a\r\n", "b\r\n", false},
      {big, big, true},
      {big, changedLate, false},
      {big, big + "x", false},
      {big.substr(0, 65536), big.substr(0, 65536), true},
      {big.substr(0, 65536), big.substr(0, 65537), false},
  };
  TempFolder folder;
  for (const auto& [a, b, same] : cases) {
    // `std::ofstream` truncates, so a shorter case fully replaces the bytes of the longer case
    // before it.
    WriteFile(folder / "a", a);
    WriteFile(folder / "b", b);
    EXPECT_EQ(SameContents(Files(), folder / "a", folder / "b"), same)
        << a.size() << " " << b.size();
  }
  // A missing file is an error, not an answer of false.
  EXPECT_THROW(SameContents(Files(), folder / "a", folder / "missing"), FileError);
}

#ifndef _WIN32
// Brevlo's log keeps its owner, group and permissions when a merged file
// takes its place; run as root, the owner is another user's.
TEST(RealFileSystem, ReplaceFileKeepsTheOwnerGroupAndMode) {
  TempFolder folder;
  const std::string target = folder / "Jan23log.txt", partial = folder / "Jan23log.txt.part";
  WriteFile(target, "old\r\n");
  WriteFile(partial, "new\r\n");
  const bool root = ::geteuid() == 0;
  // Only root can give a file to another uid. Other users keep their own ids and check that those
  // are kept.
  const uid_t owner = root ? 65534 : ::geteuid();
  const gid_t group = root ? 65534 : ::getegid();
  ASSERT_EQ(::chown(target.c_str(), owner, group), 0);
  ASSERT_EQ(::chmod(target.c_str(), 0664), 0);
  // The partial file gets a different mode, 0600, so 0664 afterwards can only have come from the
  // target.
  ASSERT_EQ(::chmod(partial.c_str(), 0600), 0);

  Files().ReplaceFile(partial, target);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
  // The mask 07777 keeps the permission, setuid, setgid and sticky bits and drops the file-type
  // bits.
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(ReadFile(target), "new\r\n");
}

// A log reached through symbolic links: FinalPath names the file at their
// end, relative links read from the link's own folder, and replacing that
// file leaves every link in place.
TEST(RealFileSystem, FinalPathFollowsLinksToTheFile) {
  TempFolder folder;
  folder.MakeFolder("data");
  WriteFile(folder / "data/Jan23log.txt", "old\r\n");
  namespace fs = std::filesystem;
  // This relative link resolves from its own folder to `data/Jan23log.txt`.
  fs::create_symlink("data/Jan23log.txt", PathOf(folder / "relative.txt"));
  // `Jan23log.txt` is an absolute link to `relative.txt`, so reaching the file takes two hops.
  fs::create_symlink(PathOf(folder / "relative.txt"), PathOf(folder / "Jan23log.txt"));
  fs::create_symlink("nowhere.txt", PathOf(folder / "dangling.txt"));

  const std::string final = Files().FinalPath(folder / "Jan23log.txt");
  // The paths are compared after `canonical`, so a different spelling of the same file, for
  // instance through a linked temporary folder, still matches.
  EXPECT_EQ(fs::canonical(PathOf(final)), fs::canonical(PathOf(folder / "data/Jan23log.txt")));
  EXPECT_EQ(Files().FinalPath(folder / "data/Jan23log.txt"), folder / "data/Jan23log.txt");
  // A path that is not a link comes back as given, and so does one that does not exist.
  EXPECT_EQ(Files().FinalPath(folder / "missing.txt"), folder / "missing.txt");
  // A dangling link still resolves, relative to the link's folder, even though `nowhere.txt` does
  // not exist.
  EXPECT_EQ(Files().FinalPath(folder / "dangling.txt"), folder / "nowhere.txt");

  WriteFile(final + ".part", "new\r\n");
  Files().ReplaceFile(final + ".part", final);
  // Only the file at the end of the links is replaced. Both links stay links and read the new
  // bytes.
  EXPECT_TRUE(fs::is_symlink(PathOf(folder / "Jan23log.txt")));
  EXPECT_TRUE(fs::is_symlink(PathOf(folder / "relative.txt")));
  EXPECT_EQ(ReadFile(folder / "Jan23log.txt"), "new\r\n");
}
#endif

TEST(RealFileSystem, OthersMayReadWhileAFileIsAppendedTo) {
  TempFolder folder;
  const std::string path = folder / "Jan23log.txt";
  const auto writer = Files().OpenAppend(path);
  writer->Write("line\r\n");
  const auto reader = Files().OpenRead(path);
  // The writer is still open here, so the bytes it wrote must already be visible to a reader
  // before `Close`.
  EXPECT_EQ(ReadAll(*reader), "line\r\n");
  writer->Close();
}

TEST(RealFileSystem, AFileBeingReadMayBeAppendedTo) {
  TempFolder folder;
  const std::string path = folder / "12023lg.txt";
  WriteFile(path, "header\r\n");
  const auto reader = Files().OpenRead(path);
  // The reader was opened first. Appending must still be allowed, and the later read must reach
  // the new end of the file.
  const auto writer = Files().OpenAppend(path);
  writer->Write("more\r\n");
  writer->Close();
  EXPECT_EQ(ReadAll(*reader), "header\r\nmore\r\n");
}

TEST(RealFileSystem, PathsBeyondAsciiKeepTheirNames) {
  TempFolder folder;
  const std::string sub = folder / kFolderName;
  const std::string path = JoinPath(sub, kFileName);
  Files().CreateFolder(sub);
  const auto writer = Files().OpenAppend(path);
  writer->Write("x");
  writer->Close();
  // The name on disk is the very name given, not a code page's version.
  EXPECT_TRUE(std::filesystem::is_regular_file(PathOf(path)));
  EXPECT_TRUE(Files().FileExists(path));
  EXPECT_EQ(Files().ListFiles(sub), std::vector<std::string>{kFileName});
  EXPECT_EQ(ReadAll(*Files().OpenRead(path)), "x");
  // An absolute path comes back unchanged, with its non-ASCII bytes intact.
  EXPECT_EQ(AbsolutePath(path), path);
  EXPECT_TRUE(Files().RemoveFile(path));
}

TEST(Paths, AbsolutePathResolvesAgainstTheCurrentFolder) {
  const std::string current = Utf8Of(std::filesystem::current_path());
  const std::string name = "12023lg.txt";
  // A bare name is joined to the current folder, and an absolute path is returned as it is.
  EXPECT_EQ(AbsolutePath(name), JoinPath(current, name));
  EXPECT_EQ(AbsolutePath(JoinPath(current, name)), JoinPath(current, name));
}

TEST(Paths, ExecutablePathNamesThisProgram) {
  const std::string path = ExecutablePath();
  // `rfind` at position 0 tests for a prefix, so an ending such as ".exe" after the program's name
  // still matches.
  EXPECT_EQ(FileNameOf(path).rfind("platform_tests", 0), 0u) << path;
  EXPECT_TRUE(RealFileSystem().FileExists(path)) << path;
}

}  // namespace
}  // namespace platform
