// Source files that are not what a station writes: binary garbage, NUL
// bytes, text without a line end, UTF-16 without a byte-order mark, numbers
// beyond the range they are held in, and paths that are folders or links.
// Each gives a clear error-log line, or converts, and nothing worse.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

using platform::MemoryFileSystem;

// Collects the lines of the three output files one run produces, plus the first summary's
// converted-line count, so that each case can compare them all at once.
struct Converted {
  std::vector<std::string> monthly, extra, errors;
  std::int32_t linesConverted = 0;
};

// Converts /wd/12013lg.txt with the given sources, from US units into °C
// unless fahrenheit.
Converted Convert(const std::string& main, const std::string& vantage = {},
                  bool fahrenheit = false) {
  // An in-memory file system, so a test needs no disk. The vantage companion is added only when
  // its text is non-empty, which means the default argument stands for "no companion".
  MemoryFileSystem files;
  files.AddFolder("/out");
  files.AddFile("/wd/12013lg.txt", main);
  if (!vantage.empty()) files.AddFile("/wd/12013vantagelog.txt", vantage);
  Converter converter(files);
  converter.settings.TempUnit = fahrenheit ? TemperatureUnit::Fahrenheit : TemperatureUnit::Celsius;
  SetUpRun(converter.settings, "/out/", "/wd/12013lg.txt");
  NullProgressSink sink;
  const std::vector<FileSummary> summaries = converter.RunConversion(sink);
  // Each file opened during the run must be closed again, including when lines fail.
  EXPECT_EQ(files.openFiles(), 0);
  return {Lines(files.Contents("/out/Jan13log.txt")),
          Lines(files.Contents("/out/ExtraLog201301.txt")),
          Lines(files.Contents("/out/errorlog.txt")), summaries.at(0).linesConverted};
}

// Turns each char into two bytes with a NUL high byte, low byte first unless bigEndian. For
// example, "ab" becomes 'a',0,'b',0 in little-endian order and 0,'a',0,'b' in big-endian order. No
// byte-order mark is added; the cases prepend one where they want it. Each char is copied as a
// single byte, so only ASCII text gives real UTF-16.
std::string Utf16(const std::string& ascii, bool bigEndian) {
  std::string bytes;
  for (char c : ascii) {
    bytes += bigEndian ? std::string{'\0', c} : std::string{c, '\0'};
  }
  return bytes;
}

TEST(BadInput, MainLogsThatAreNotStationText) {
  const std::string line = MainLine(1, 0, 0);
  // Drops the last two characters, which the case "the last line without its end" treats as the
  // line end.
  const std::string noEnd = line.substr(0, line.size() - 2);
  // converted is the expected value of linesConverted and also of the monthly line count; errors
  // is the complete expected error log.
  const struct {
    const char* what;
    std::string main;
    std::int32_t converted;
    std::vector<std::string> errors;
  } cases[] = {
      {"no line end at all",
       std::string(kHeader).substr(0, 20),
       0,
       {"12013lg.txt line 1: List index out of bounds (0)"}},
      {"the last line without its end", kHeader + noEnd, 1, {}},
      {"a NUL after field 4",
       kHeader + line.substr(0, 16) + '\0' + line.substr(16),
       0,
       {"12013lg.txt line 1: List index out of bounds (5)"}},
      {"NULs in the header", std::string("da\0y\r\n", 6) + line, 1, {}},
      {"UTF-16 without a byte-order mark",
       Utf16(kHeader + line, false),
       0,
       {"12013lg.txt line 1: List index out of bounds (0)"}},
      {"UTF-16 LE with its mark", "\xFF\xFE" + Utf16(kHeader + line, false), 1, {}},
      {"UTF-16 BE with its mark", "\xFE\xFF" + Utf16(kHeader + line, true), 1, {}},
      {"a CR alone in a line",
       kHeader + line.substr(0, 22) + "\r" + line.substr(22),
       0,
       {"12013lg.txt line 1: List index out of bounds (6)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted result = Convert(c.main);
    EXPECT_EQ(result.linesConverted, c.converted);
    // Each converted line yields exactly one monthly line, so the two counts must agree.
    EXPECT_EQ(result.monthly.size(), static_cast<std::size_t>(c.converted));
    EXPECT_EQ(result.errors, c.errors);
  }
}

// Appends the same shuffled 256 bytes twice. The test pins only what holds for any order: nothing
// converts, and exactly one error is logged, against the first data line.
TEST(BadInput, BinaryGarbageFailsItsFirstDataLine) {
  // Every byte value once, in an order fixed by the seed: CR, LF and NUL
  // among them.
  std::string garbage(256, '\0');
  std::iota(garbage.begin(), garbage.end(), '\0');
  // mt19937's output is fixed by the standard, but the way std::shuffle draws from it is not, so
  // the exact order and the message text may differ between standard libraries.
  std::shuffle(garbage.begin(), garbage.end(), std::mt19937(7));
  const Converted result = Convert(garbage + garbage);
  EXPECT_EQ(result.linesConverted, 0);
  ASSERT_EQ(result.errors.size(), 1u);
  EXPECT_TRUE(result.errors[0].starts_with("12013lg.txt line 1: ")) << result.errors[0];
}

// Values beyond the range they are held in fail with the message of their
// field, so that the user can find it; arithmetic that overflows on the
// way fails with the formula library's message.
TEST(BadInput, NumbersBeyondTheirRange) {
  // fahrenheit true leaves temperatures in the source unit, so the third case checks that a value
  // is rejected even when it is not converted.
  const struct {
    const char* what;
    std::string main;
    bool fahrenheit;
    std::string error;
  } cases[] = {
      {"a temperature beyond the 32-bit float range", MainLine(1, 0, 0, "1e39"), false,
       "12013lg.txt line 2: '1e39' is not a valid floating point value"},
      {"a dew point beyond the float range, converted", MainLine(1, 0, 0, "50.0", "50", "1e300"),
       false, "12013lg.txt line 2: '1e300' is not a valid floating point value"},
      {"a dew point beyond the float range, as read", MainLine(1, 0, 0, "50.0", "50", "-1e300"),
       true, "12013lg.txt line 2: '-1e300' is not a valid floating point value"},
      {"a dew point beyond the double range", MainLine(1, 0, 0, "50.0", "50", "1e309"), false,
       "12013lg.txt line 2: '1e309' is not a valid floating point value"},
      {"a humidity beyond the 32-bit range", MainLine(1, 0, 0, "50.0", "2147483648"), false,
       "12013lg.txt line 2: ''2147483648'' is not a valid integer value"},
      {"a wind speed that overflows in km/h",
       MainLine(1, 0, 0, "50.0", "50", "41.0", "30.0", "3e38"), false,
       "12013lg.txt line 2: Floating point overflow"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted result = Convert(kHeader + MainLine(1, 0, 0) + c.main, {}, c.fahrenheit);
    EXPECT_EQ(result.monthly.size(), 1u);
    EXPECT_EQ(result.errors, std::vector<std::string>{c.error});
    for (const std::string& written : result.monthly) {
      EXPECT_EQ(written.find_first_of("IN"), std::string::npos) << written;  // no INF, no NAN
    }
  }
}

TEST(BadInput, VantageNumbersBeyondTheirRange) {
  const struct {
    const char* what;
    std::string vantage;
    std::vector<std::string> errors;
    // 44 columns for a complete extra line; 37 where the failing value stops the line early.
    std::size_t extraColumns;
  } cases[] = {
      {"solar radiation beyond the 32-bit integer range",
       VantageLine("3e9"),
       {"12013vantagelog.txt line 1: ''3e9'' is not a valid integer value"},
       44},
      {"solar radiation beyond the 64-bit integer range",
       VantageLine("-1e30"),
       {"12013vantagelog.txt line 1: ''-1e30'' is not a valid integer value"},
       44},
      // Rounded only when the extra log is written: the line ends after
      // column 36, and the error log says so.
      {"soil moisture beyond the 64-bit integer range",
       VantageLine("2.5", "2.5", "0.02", "1e30"),
       {"ExtraLog201301.txt line 1: Invalid floating point operation"},
       37},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Converted result = Convert(kHeader + MainLine(1, 0, 0), "header\r\n" + c.vantage);
    EXPECT_EQ(result.monthly.size(), 1u);
    ASSERT_EQ(result.extra.size(), 1u);
    EXPECT_EQ(Columns(result.extra[0]).size(), c.extraColumns) << result.extra[0];
    EXPECT_EQ(result.errors, c.errors);
  }
}

#ifndef _WIN32
namespace fs = std::filesystem;

// Uses the real file system in a temporary folder, because folders and symbolic links have to
// exist on disk. It is built only where _WIN32 is not defined. Run sets the main-log path and
// AllFiles on the shared converter for each call.
class BadPaths : public ::testing::Test {
 protected:
  BadPaths() : converter(platform::RealFileSystem()) {
    folder.MakeFolder("Converted");
    SetUpRun(converter.settings, folder / "Converted/");
  }
  std::vector<FileSummary> Run(const std::string& path, bool all) {
    converter.settings.WDfilename = path;
    converter.settings.AllFiles = all;
    return converter.RunConversion(sink);
  }
  std::vector<std::string> ErrorLog() { return Lines(folder.Read("Converted/errorlog.txt")); }

  TempFolder folder;
  Converter converter;
  RecordingSink sink;
};

TEST_F(BadPaths, AFolderNamedLikeAMainLogCannotBeOpened) {
  folder.MakeFolder("12013lg.txt");
  Run(folder / "12013lg.txt", false);
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(ErrorLog(), std::vector<std::string>{"12013lg.txt line 0: Cannot open file \"" +
                                                 (folder / "12013lg.txt") + "\". Is a directory"});
}

// In an all-files run, folders named like logs add no summary and log no error. The second sink
// call is the indoor companion with an empty name, meaning the month has none.
TEST_F(BadPaths, FoldersNamedLikeLogsAreNotLogsInAnAllFilesRun) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
  folder.MakeFolder("22013lg.txt");
  folder.MakeFolder("12013indoorlog.txt");  // not a companion: the month has none
  const std::vector<FileSummary> summaries = Run(folder / "12013lg.txt", true);
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].linesConverted, 1);
  EXPECT_EQ(sink.calls.at(1), "indoor ");
  EXPECT_FALSE(folder.Exists("Converted/errorlog.txt"));
}

// Each main-log name, including the three that cannot be opened, gives one summary, so there are
// four. Each unopenable one adds one error-log line, and the good January month still converts.
TEST_F(BadPaths, LinksThatLoopAreReportedAndTheRunGoesOn) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
  fs::create_symlink("22013lg.txt", folder / "22013lg.txt");  // itself
  fs::create_symlink("42013lg.txt", folder / "32013lg.txt");  // a pair
  fs::create_symlink("32013lg.txt", folder / "42013lg.txt");
  fs::create_directory_symlink(".", folder / "loop");  // a folder that holds itself
  const std::vector<FileSummary> summaries = Run(folder / "12013lg.txt", true);
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});

  ASSERT_EQ(summaries.size(), 4u);
  std::vector<std::string> errors = ErrorLog();
  // The order in which the real folder is listed is not fixed, so the lines are compared sorted.
  std::sort(errors.begin(), errors.end());
  std::vector<std::string> expected;
  for (const char* name : {"22013lg.txt", "32013lg.txt", "42013lg.txt"}) {
    expected.push_back(std::string(name) + " line 0: Cannot open file \"" + (folder / name) +
                       "\". Too many levels of symbolic links");
  }
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(Lines(folder.Read("Converted/Jan13log.txt")).size(), 1u);
}

TEST_F(BadPaths, NamesWithBlanksAndNonAsciiCharacters) {
  folder.MakeFolder("Wetter Station \xC3\xB6\xE2\x82\xAC");
  const std::string source = "Wetter Station \xC3\xB6\xE2\x82\xAC/";
  folder.Write(source + "12013lg.txt", kHeader + MainLine(1, 0, 0) + "\r\n");
  folder.Write(source + "12013indoorlog.txt", "h\r\n" + IndoorLine());
  folder.MakeFolder("Ausgabe \xC3\xBC");
  converter.settings.ConvertedFolder = folder / "Ausgabe \xC3\xBC/";
  const std::vector<FileSummary> summaries = Run(folder / (source + "12013lg.txt"), true);
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].linesConverted, 1);
  EXPECT_EQ(Lines(folder.Read("Ausgabe \xC3\xBC/errorlog.txt")),
            std::vector<std::string>{"12013lg.txt line 2: List index out of bounds (0)"});
}
#endif

}  // namespace
