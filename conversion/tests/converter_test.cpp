/*
 * Runs Converter::RunConversion against real files in a temporary folder and checks the monthly,
 * extra and error logs it writes, the FileSummary values it returns and the progress calls a
 * RecordingSink records. ScriptedFileSystem sits between the converter and the real file services,
 * so a test can fail chosen opens or fix the order of a folder listing. The ConverterFiles fixture
 * creates the Converted folder and the run settings in its constructor, so a test only writes its
 * source logs, adjusts settings and calls Run with a main-log name. LockingProcess adds a second
 * process that write-locks the monthly log while the run is going.
 */
#include "conversion/converter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "conversion/errors.h"
#include "test_support.h"

namespace {

// Wraps the real file services, letting a test fail chosen opens and fix
// the order of a folder listing.
class ScriptedFileSystem : public platform::FileSystem {
 public:
  bool FileExists(const std::string& p) override { return real_.FileExists(p); }
  bool FolderExists(const std::string& p) override { return real_.FolderExists(p); }
  bool RemoveFile(const std::string& p) override { return real_.RemoveFile(p); }
  void CreateFolder(const std::string& p) override { real_.CreateFolder(p); }
  // A non-empty listing replaces the real one for every folder asked, whatever folder is passed.
  std::vector<std::string> ListFiles(const std::string& folder) override {
    return listing.empty() ? real_.ListFiles(folder) : listing;
  }
  std::unique_ptr<platform::InputFile> OpenRead(const std::string& p) override {
    // Any path present as a key fails, whatever bool it maps to. The "Denied" reason then shows up
    // in the error log the test expects.
    if (unreadable.count(p)) throw platform::FileError(platform::CannotOpenMessage(p, "Denied"));
    return real_.OpenRead(p);
  }
  std::unique_ptr<platform::OutputFile> OpenAppend(const std::string& p) override {
    return real_.OpenAppend(p);
  }
  std::unique_ptr<platform::OutputFile> OpenNew(const std::string& p) override {
    return real_.OpenNew(p);
  }
  void ReplaceFile(const std::string& from, const std::string& to) override {
    real_.ReplaceFile(from, to);
  }
  std::string FinalPath(const std::string& p) override { return real_.FinalPath(p); }
  std::optional<platform::FileUser> FindFileUser(const std::string& p) override {
    return real_.FindFileUser(p);
  }

  std::vector<std::string> listing;
  std::map<std::string, bool> unreadable;

 private:
  // Refers to the shared real file system object; this class does not own it.
  platform::FileSystem& real_ = platform::RealFileSystem();
};

// files is declared before converter, so it is constructed first and is ready when
// converter(files) binds to it. Swapping the two members would hand the converter an unconstructed
// file system.
class ConverterFiles : public ::testing::Test {
 protected:
  ConverterFiles() : converter(files) {
    folder.MakeFolder("Converted");
    SetUpRun(converter.settings, folder / "Converted/");
  }

  // mainLog is taken relative to the temporary folder.
  std::vector<FileSummary> Run(const std::string& mainLog) {
    converter.settings.WDfilename = folder / mainLog;
    return converter.RunConversion(sink);
  }
  std::vector<std::string> Output(const std::string& name) {
    return Lines(folder.Read("Converted/" + name));
  }
  std::vector<std::string> ErrorLog() { return Output("errorlog.txt"); }

  TempFolder folder;
  ScriptedFileSystem files;
  Converter converter;
  RecordingSink sink;
};

// 50 °F, 50 %, dew point 41 °F, 30 inHg, 10 mph (gust 20), 270°, 0.1 in of
// rain, 1 in in total, with indoor 68 °F / 40 % and a vantage line.
TEST_F(ConverterFiles, ConvertsAUsMonthWithBothCompanions) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(31, 23, 59));
  folder.Write("12013indoorlog.txt", "header\r\n" + IndoorLine() + IndoorLine());
  folder.Write("12013vantagelog.txt", "header\r\n" + VantageLine() + VantageLine());
  const std::vector<FileSummary> summaries = Run("12013lg.txt");

  // Both lines have the same readings, so only the date and time differ. The values are worked
  // from the inputs: (50 − 32) × 5/9 = 10.0; the dew point 41 °F gives 5.0; 10 mph × 0.44704 =
  // 4.47, which gives 4.5, and the gust 20 gives 8.9; 30 inHg gives 1015.92; 0.1 in gives 2.5 and
  // 1 in gives 25.4; indoor 68 °F gives 20.0.
  const std::string tail =
      ",10.0,50,5.0,4.5,8.9,270,0.0,2.5,1015.92,25.4,20.0,40,8.9,10.0,10.0,3,2,"
      "0.51,0.00,4.9,0,0.0,270,0.0,2.5";
  EXPECT_EQ(Output("Jan13log.txt"),
            (std::vector<std::string>{"01/01/13,00:00" + tail, "31/01/13,23:59" + tail}));
  const std::vector<std::string> extra = Output("ExtraLog201301.txt");
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_EQ(extra[1].substr(0, 15), "31/01/13,23:59,");
  EXPECT_NE(extra[1].find(",10.0,0.0,0.0,0.0,12,0,0,0,0.0,0.0,0,0"), std::string::npos);
  EXPECT_FALSE(folder.Exists("Converted/errorlog.txt"));
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].linesConverted, 2);
  EXPECT_EQ(summaries[0].firstTimestamp, (Timestamp{2013, 1, 1, 0, 0}));
  EXPECT_EQ(summaries[0].lastTimestamp, (Timestamp{2013, 1, 31, 23, 59}));
  // The sink hears the main log, then the indoor companion, then the vantage companion, each by
  // file name without its folder.
  EXPECT_EQ(sink.calls, (std::vector<std::string>{"file 12013lg.txt", "indoor 12013indoorlog.txt",
                                                  "vantage 12013vantagelog.txt"}));
}

TEST_F(ConverterFiles, ConvertsAMetricMonthIntoUsUnits) {
  // 10 °C, dew point 5 °C, 1000 mb, 10 kts; mph, °F, inches of mercury and rain.
  folder.Write("122013lg.txt",
               kHeader + MainLine(5, 12, 30, "10.0", "80", "5.0", "1000.0", "10.0"));
  ConversionSettings& s = converter.settings;
  s.WDunits = SourceUnitSystem::Metric;
  s.WindUnit = WindSpeedUnit::MilesPerHour;
  s.TempUnit = TemperatureUnit::Fahrenheit;
  s.PressUnit = PressureUnit::InchesOfMercury;
  s.RainUnit = RainfallUnit::Inches;
  Run("122013lg.txt");
  // 0.1 mm is 0.00 in; 1 mm in total 0.04 in.
  EXPECT_EQ(Output("Dec13log.txt"),
            (std::vector<std::string>{"05/12/13,12:30,50.0,80,41.0,11.5,23.0,270,0.00,0.00,29.530,"
                                      "0.04,0.0,0,23.0,50.0,122.0,0,0,0.000,0.000,42.1,0,0.0,270,"
                                      "0.00,0.00"}));
}

// The old monthly log is deleted before the source is read, and a source with no data line leaves
// nothing in its place.
TEST_F(ConverterFiles, HeaderOnlyMainLogDeletesTheMonthAndLogsLineOne) {
  folder.Write("122013lg.txt", kHeader);
  folder.Write("Converted/Dec13log.txt", "old\r\n");
  Run("122013lg.txt");
  EXPECT_FALSE(folder.Exists("Converted/Dec13log.txt"));
  EXPECT_EQ(ErrorLog(),
            (std::vector<std::string>{"122013lg.txt line 1: List index out of bounds (0)"}));
}

TEST_F(ConverterFiles, MainLineFailuresEndTheFileAndKeepWhatWasWritten) {
  const struct {
    std::string badLine;
    std::string message;
  } cases[] = {
      {"\r\n", "122013lg.txt line 3: List index out of bounds (0)"},
      {" 3  1 2013 0 2 50.0 50 41.0 30.0 1 2 3 4 5 6 7\r\n",
       "122013lg.txt line 3: List index out of bounds (16)"},
      {MainLine(3, 0, 2, "abc"), "122013lg.txt line 3: 'abc' is not a valid floating point value"},
      {MainLine(3, 0, 2, "50.0", "5O"), "122013lg.txt line 3: ''5O'' is not a valid integer value"},
      {MainLine(3, 24, 0),
       "122013lg.txt line 3: '2013/12/3 24:0:0.0' is not a valid date and time"},
      {MainLine(32, 0, 0),
       "122013lg.txt line 3: '2013/12/32 0:0:0.0' is not a valid date and time"},
  };
  for (const auto& c : cases) {
    folder.Write("122013lg.txt",
                 kHeader + MainLine(1, 0, 0) + MainLine(2, 0, 1) + c.badLine + MainLine(4, 0, 0));
    // Cleared so that the error log holds only the current case's message.
    folder.Remove("Converted/errorlog.txt");
    Run("122013lg.txt");
    EXPECT_EQ(Output("Dec13log.txt").size(), 2u) << c.message;
    EXPECT_EQ(ErrorLog(), std::vector<std::string>{c.message});
  }
}

TEST_F(ConverterFiles, LinesAreStampedWithTheFileNamesMonthAndYear) {
  // The date is stamped with the month and year from the file name, February 2016. Day 29 is valid
  // because 2016 is a leap year.
  folder.Write("22016lg.txt", kHeader + MainLine(29, 6, 7));  // the line itself says 1/2013
  Run("22016lg.txt");
  EXPECT_EQ(Output("Feb16log.txt")[0].substr(0, 15), "29/02/16,06:07,");
}

TEST_F(ConverterFiles, ShortIndoorCompanionRepeatsTheLastGoodValues) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1) + MainLine(1, 0, 2));
  folder.Write("12013indoorlog.txt", "header\r\n" + IndoorLine("77.0", "45") + "\r\n");
  Run("12013lg.txt");
  const std::vector<std::string> lines = Output("Jan13log.txt");
  ASSERT_EQ(lines.size(), 3u);
  for (const std::string& line : lines) EXPECT_NE(line.find(",25.0,45,"), std::string::npos);
  EXPECT_EQ(ErrorLog(),
            (std::vector<std::string>{"12013indoorlog.txt line 2: List index out of bounds (5)",
                                      "12013indoorlog.txt line 3: List index out of bounds (5)"}));
}

TEST_F(ConverterFiles, FailingVantageFieldKeepsWhatWasReadBeforeIt) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1));
  folder.Write("12013vantagelog.txt", "header\r\n" +
                                          VantageLine("100", "1.0", "0.05", "20", "41.0") +
                                          VantageLine("300", "4.0", "x", "30", "59.0"));
  Run("12013lg.txt");
  const std::vector<std::string> lines = Output("Jan13log.txt");
  ASSERT_EQ(lines.size(), 2u);
  // Columns 18 to 20: UV, solar radiation, evapotranspiration (0.05 in).
  EXPECT_NE(lines[0].find(",1,100,1.27,"), std::string::npos);
  EXPECT_NE(lines[1].find(",4,300,0.00,"), std::string::npos);
  const std::vector<std::string> extra = Output("ExtraLog201301.txt");
  ASSERT_EQ(extra.size(), 2u);
  EXPECT_NE(extra[1].find(",5.0,0.0,0.0,0.0,20,"), std::string::npos);  // the previous soil values
  EXPECT_EQ(ErrorLog(),
            (std::vector<std::string>{
                "12013vantagelog.txt line 2: 'x' is not a valid floating point value"}));
}

// Companion values read for January must not carry into February, and a month with no vantage
// companion writes no extra log.
TEST_F(ConverterFiles, MonthsWithoutCompanionsStartFromZero) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
  folder.Write("12013indoorlog.txt", "header\r\n" + IndoorLine());
  folder.Write("12013vantagelog.txt", "header\r\n" + VantageLine("500", "7.0", "0.1", "9", "59"));
  folder.Write("22013lg.txt", kHeader + MainLine(1, 0, 0));
  Run("12013lg.txt");
  Run("22013lg.txt");
  const std::string line = Output("Feb13log.txt").at(0);
  // Indoor 0.0 / 0; UV 0, solar 0, ET 0.00.
  EXPECT_NE(line.find(",0.0,0,8.9,10.0,10.0,0,0,0.00,0.00,"), std::string::npos) << line;
  EXPECT_FALSE(folder.Exists("Converted/ExtraLog201302.txt"));
}

// A second run rebuilds both logs instead of appending to them, so each still has two lines.
TEST_F(ConverterFiles, ConvertingAMonthAgainRebuildsBothLogs) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1));
  folder.Write("12013vantagelog.txt", "header\r\n" + VantageLine() + VantageLine());
  Run("12013lg.txt");
  Run("12013lg.txt");
  EXPECT_EQ(Output("Jan13log.txt").size(), 2u);
  EXPECT_EQ(Output("ExtraLog201301.txt").size(), 2u);
}

TEST_F(ConverterFiles, ReportsEveryHundredthLineAndRestartsPerFile) {
  std::string main = kHeader;
  // Worked: i = 61 gives day 1, hour 1, minute 1. All 250 lines stay on day 1.
  for (int i = 0; i < 250; ++i) main += MainLine(1 + i / 60 / 24, i / 60 % 24, i % 60);
  folder.Write("12013lg.txt", main);
  folder.Write("22013lg.txt", main);
  converter.settings.AllFiles = true;
  // notes.txt does not match the log name pattern and adds no file call.
  files.listing = {"12013lg.txt", "notes.txt", "22013lg.txt"};
  const std::vector<FileSummary> summaries = Run("12013lg.txt");
  const std::vector<std::string> oneFile = {"indoor ", "vantage ",  "count 100",
                                            "events",  "count 200", "events"};
  std::vector<std::string> expected = {"file 12013lg.txt"};
  expected.insert(expected.end(), oneFile.begin(), oneFile.end());
  expected.push_back("file 22013lg.txt");
  expected.insert(expected.end(), oneFile.begin(), oneFile.end());
  EXPECT_EQ(sink.calls, expected);
  ASSERT_EQ(summaries.size(), 2u);
  EXPECT_EQ(summaries[1].linesConverted, 250);
}

// The listing order decides what happens: January converts before the bad name throws, and
// February is never reached.
TEST_F(ConverterFiles, ABadNameInAnAllFilesRunEndsTheRunWhenItsTurnComes) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
  folder.Write("abclg.txt", kHeader + MainLine(1, 0, 0));
  folder.Write("22013lg.txt", kHeader + MainLine(1, 0, 0));
  converter.settings.AllFiles = true;
  files.listing = {"12013lg.txt", "abclg.txt", "22013lg.txt"};
  try {
    Run("12013lg.txt");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "''bclg'' is not a valid integer value");
  }
  EXPECT_TRUE(folder.Exists("Converted/Jan13log.txt"));
  EXPECT_FALSE(folder.Exists("Converted/Feb13log.txt"));
}

TEST_F(ConverterFiles, CountsTheErrorLogLinesOfTheLatestRunAlsoWhenItFails) {
  folder.Write("12013lg.txt", kHeader);
  folder.Write("22013lg.txt", kHeader + MainLine(1, 0, 0) + "\r\n");
  folder.Write("abclg.txt", kHeader + MainLine(1, 0, 0));
  folder.Write("32013lg.txt", kHeader + MainLine(1, 0, 0));
  converter.settings.AllFiles = true;
  files.listing = {"12013lg.txt", "22013lg.txt", "abclg.txt"};
  EXPECT_THROW(Run("12013lg.txt"), ConversionError);
  // ProblemsLogged still gives the count after the run has thrown.
  EXPECT_EQ(converter.ProblemsLogged(), 2);
  EXPECT_EQ(ErrorLog().size(), 2u);

  // A clean run counts from zero; the error log keeps the earlier lines.
  converter.settings.AllFiles = false;
  Run("32013lg.txt");
  EXPECT_EQ(converter.ProblemsLogged(), 0);
  EXPECT_EQ(ErrorLog().size(), 2u);
}

// Month 13 fails before the error log is even created.
TEST_F(ConverterFiles, MonthThirteenEndsTheRunBeforeAnythingIsWritten) {
  folder.Write("132013lg.txt", kHeader + MainLine(1, 0, 0));
  try {
    Run("132013lg.txt");
    FAIL();
  } catch (const ConversionError& e) {
    EXPECT_STREQ(e.what(), "'2013/13/1 0:0:0.0' is not a valid date and time");
  }
  EXPECT_FALSE(folder.Exists("Converted/errorlog.txt"));
}

TEST_F(ConverterFiles, ACompanionThatCannotBeOpenedEndsTheFileAtLineZero) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
  folder.Write("12013vantagelog.txt", "header\r\n" + VantageLine());
  folder.Write("Converted/Jan13log.txt", "old\r\n");
  files.unreadable[folder / "12013vantagelog.txt"] = true;
  Run("12013lg.txt");
  EXPECT_EQ(FilesOpenUnder(folder.path()),
            std::vector<std::string>{});  // the main log was closed again
  EXPECT_FALSE(folder.Exists("Converted/Jan13log.txt"));
  EXPECT_EQ(ErrorLog(),
            (std::vector<std::string>{"12013lg.txt line 0: Cannot open file \"" +
                                      (folder / "12013vantagelog.txt") + "\". Denied"}));
}

TEST_F(ConverterFiles, CommaDecimalSeparatorReadsAndWritesCommas) {
  // Worked: 54.5 °F gives 12.5 °C, which is written with a comma after the list separator ";".
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0, "54.5"));
  converter.settings.ListSep = ";";
  converter.settings.DecimalSep = ",";
  converter.userLocale.decimalSeparator = ",";
  Run("12013lg.txt");
  EXPECT_EQ(Output("Jan13log.txt").at(0).substr(0, 20), "01/01/13;00:00;12,5;");
}

TEST_F(ConverterFiles, DifferingLocalesStillReadFractions) {
  // The system locale's separator replaces "." and is the one numbers are
  // read with, whatever the user's locale writes.
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0, "54.5"));
  converter.settings.DecimalSep = ",";
  Run("12013lg.txt");
  EXPECT_EQ(Output("Jan13log.txt").at(0).substr(0, 20), "01/01/13,00:00,12.5,");
  EXPECT_FALSE(folder.Exists("Converted/errorlog.txt"));
}

// The error names the missing folder, and the sink is never called, so no file was processed
// first.
TEST_F(ConverterFiles, AMissingOutputFolderFailsBeforeAnythingIsDeleted) {
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
  converter.settings.ConvertedFolder = folder / "Nowhere/";
  try {
    Run("12013lg.txt");
    FAIL();
  } catch (const platform::FileError& e) {
    EXPECT_NE(std::string(e.what()).find(folder / "Nowhere"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(sink.calls.empty());
}

// The error log is a folder, so the first logged error throws ErrorLogError. The monthly line
// written before it stays, and every file is closed.
TEST_F(ConverterFiles, AnErrorLogThatCannotBeWrittenEndsTheRun) {
  folder.MakeFolder("Converted/errorlog.txt");
  folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0) + "\r\n");
  EXPECT_THROW(Run("12013lg.txt"), ErrorLogError);
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});
  EXPECT_EQ(Output("Jan13log.txt").size(), 1u);
}

// An empty main-log name fails whether or not AllFiles is set.
TEST_F(ConverterFiles, NothingSelectedFailsAtOnce) {
  converter.settings.WDfilename.clear();
  EXPECT_THROW(converter.RunConversion(sink), ConversionError);
  converter.settings.AllFiles = true;
  EXPECT_THROW(converter.RunConversion(sink), ConversionError);
}

#ifndef _WIN32
// Another process that holds a file for writing, locking and releasing it
// when told.
class LockingProcess {
 public:
  // Forks a child that reads one-byte commands. 'L' opens the path and takes an fcntl write lock
  // over the whole file, because a zero l_start and l_len reach to its end, and answers 'y' or
  // 'n'. Any other command closes the file, which drops the lock, and answers 'y'.
  explicit LockingProcess(const std::string& path) {
    if (pipe(toChild_) != 0 || pipe(toParent_) != 0) throw std::runtime_error("pipe");
    child_ = fork();
    if (child_ == 0) {
      close(toChild_[1]);
      close(toParent_[0]);
      char command = 0;
      int fd = -1;
      while (read(toChild_[0], &command, 1) == 1) {
        if (command == 'L') {
          fd = open(path.c_str(), O_WRONLY | O_CREAT, 0644);
          struct flock lock {};
          lock.l_type = F_WRLCK;
          lock.l_whence = SEEK_SET;
          command = (fd >= 0 && fcntl(fd, F_SETLK, &lock) == 0) ? 'y' : 'n';
        } else {
          close(fd);
          command = 'y';
        }
        (void)!write(toParent_[1], &command, 1);
      }
      // _exit skips the parent's atexit handlers and the static destructors copied into the child.
      _exit(0);
    }
    // The parent keeps only its own ends, so the child sees end of file once the parent closes
    // toChild_[1].
    close(toChild_[0]);
    close(toParent_[1]);
  }
  ~LockingProcess() {
    close(toChild_[1]);  // the child's read ends, and so does the child
    close(toParent_[0]);
    waitpid(child_, nullptr, 0);
  }
  // Blocks until the child has answered, so the lock is in place, or released, before the
  // conversion goes on.
  bool Tell(char command) {
    char answer = 0;
    return write(toChild_[1], &command, 1) == 1 && read(toParent_[0], &answer, 1) == 1 &&
           answer == 'y';
  }

 private:
  int toChild_[2]{}, toParent_[2]{};
  pid_t child_ = -1;
};

TEST_F(ConverterFiles, LinesWrittenWhileAnotherProgramHoldsTheLogAreReported) {
  std::string main = kHeader;
  for (int i = 0; i < 250; ++i) main += MainLine(1, i / 60, i % 60);
  folder.Write("12013lg.txt", main);
  LockingProcess holder(folder / "Converted/Jan13log.txt");
  // The other program holds the monthly log from line 100 up to line 200.
  class LockingSink : public RecordingSink {
   public:
    explicit LockingSink(LockingProcess& p) : holder(p) {}
    void updatecount(std::int32_t num) override {
      EXPECT_TRUE(holder.Tell(num == 100 ? 'L' : 'U'));
    }
    LockingProcess& holder;
  } lockingSink(holder);
  converter.settings.WDfilename = folder / "12013lg.txt";
  const std::vector<FileSummary> summaries = converter.RunConversion(lockingSink);
  EXPECT_EQ(FilesOpenUnder(folder.path()), std::vector<std::string>{});

  EXPECT_EQ(Output("Jan13log.txt").size(), 150u);
  EXPECT_EQ(Output("Jan13log.txt")[99].substr(0, 15), "01/01/13,03:19,");  // line 200
  const std::vector<std::string> errors = ErrorLog();
  ASSERT_EQ(errors.size(), 100u);
  EXPECT_EQ(errors[0], "Jan13log.txt line 100: Cannot open file \"" +
                           (folder / "Converted/Jan13log.txt") +
                           "\". The file is in use by another program.");
  EXPECT_EQ(errors[99].substr(0, 26), "Jan13log.txt line 199: Can");
  EXPECT_EQ(summaries.at(0).linesConverted, 150);
  EXPECT_EQ(summaries.at(0).problems, 100);
}
#endif

// The executable's name is replaced by "Converted" and the platform separator. A bare name gives a
// relative folder, and a name at the root keeps the leading "/".
TEST(ConvertedFolderBeside, IsTheExecutablesFolderWithConverted) {
  const std::string sep(1, platform::kPathSeparator);
  EXPECT_EQ(ConvertedFolderBeside("/opt/wd/wd2brevlo"), "/opt/wd/Converted" + sep);
  EXPECT_EQ(ConvertedFolderBeside("wd2brevlo"), "Converted" + sep);
  EXPECT_EQ(ConvertedFolderBeside("/wd2brevlo"), "/Converted" + sep);
}

}  // namespace

namespace {

// Evapotranspiration is read in the source's rain unit and written in the
// chosen one; a value whose conversion overflows fails its vantage line.
TEST_F(ConverterFiles, EvapotranspirationIsWrittenInTheChosenRainUnit) {
  struct Case {
    SourceUnitSystem source;
    RainfallUnit rain;
    const char* et;
    const char* written;  // column 20
    // An empty string means no error is expected, which is checked through its first char.
    const char* problem;  // empty: none
  };
  // Worked: 0.15 in × 25.4 = 3.81 mm, and 3.81 mm / 25.4 = 0.150 in. Inches are written with three
  // decimals and millimetres with two. 3e38 × 25.4 overflows and the column falls back to 0.00,
  // while inches from a US source are written as read.
  const Case cases[] = {
      {SourceUnitSystem::US, RainfallUnit::Millimetres, "0.15", "3.81", ""},
      {SourceUnitSystem::US, RainfallUnit::Inches, "0.15", "0.150", ""},
      {SourceUnitSystem::Metric, RainfallUnit::Inches, "3.81", "0.150", ""},
      {SourceUnitSystem::Metric, RainfallUnit::Millimetres, "3.81", "3.81", ""},
      {SourceUnitSystem::US, RainfallUnit::Millimetres, "3e38", "0.00",
       "12013vantagelog.txt line 1: Floating point overflow"},
      {SourceUnitSystem::US, RainfallUnit::Inches, "3e38", "3E038", ""},  // as read
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.et);
    folder.Write("12013lg.txt", kHeader + MainLine(1, 0, 0));
    folder.Write("12013vantagelog.txt", "header\r\n" + VantageLine("0", "0", c.et));
    folder.Remove("Converted/errorlog.txt");
    converter.settings.WDunits = c.source;
    converter.settings.RainUnit = c.rain;
    Run("12013lg.txt");
    const std::vector<std::string> lines = Output("Jan13log.txt");
    ASSERT_EQ(lines.size(), 1u);
    // The index is zero-based, so 19 is column 20.
    EXPECT_EQ(Columns(lines[0]).at(19), c.written);
    EXPECT_EQ(folder.Exists("Converted/errorlog.txt") ? ErrorLog() : std::vector<std::string>{},
              *c.problem ? std::vector<std::string>{c.problem} : std::vector<std::string>{});
  }
}

}  // namespace
