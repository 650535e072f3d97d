// A month with an extra-sensors log, as both programs convert it: the window
// program's converter (lines appended one by one, comma-separated logs not
// read) fills the extra log's channels 1 to 7 as the command line does, also
// for a month without a vantage companion; and carries nothing into the next
// month.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "conversion/converter.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

using platform::MemoryFileSystem;

const char* const kExtraHeader =
    "day,month,year,hour,minute,temp1,temp2,temp3,temp4,temp5,temp6,temp7,"
    "hum1,hum2,hum3,hum4,hum5,hum6,hum7\r\n";

// The extra log's columns 3 to 32 of a line: temperatures, humidities, dew
// points of the ten channels.
std::string Channels(const std::string& line) {
  const std::vector<std::string> c = Columns(line);
  std::string text;
  for (std::size_t i = 2; i < 32; ++i) text += (i > 2 ? "," : "") + c.at(i);
  return text;
}

class ExtraSensorsMonth : public ::testing::Test {
 protected:
  ExtraSensorsMonth() {
    files.AddFolder("/out");
    SetUpRun(converter.settings, "/out/", "/wd/12013lg.txt");
  }
  std::vector<FileSummary> Run() {
    NullProgressSink sink;
    const std::vector<FileSummary> summaries = converter.RunConversion(sink);
    EXPECT_EQ(files.openFiles(), 0);
    return summaries;
  }

  MemoryFileSystem files;
  Converter converter{files};
};

TEST_F(ExtraSensorsMonth, TheWindowProgramFillsTheChannelsWithoutAVantageCompanion) {
  files.AddFile("/wd/12013lg.txt",
                kHeader + MainLine(1, 0, 0) + MainLine(1, 0, 1) + MainLine(1, 0, 2));
  // °F: 68 (50 %), no sensor, 50 without humidity; 00:01 missing.
  files.AddFile("/wd/12013vantageextrasensorslog.csv",
                std::string(kExtraHeader) +
                    "1,1,2013,0,0,68.0,255,50.0,255,255,255,255,50,50,255,255,255,255,255\r\n" +
                    "1,1,2013,0,2,77.0,255,50.0,255,255,255,255,60,50,0,255,255,255,255\r\n");
  const std::vector<FileSummary> summaries = Run();
  const std::vector<std::string> extra = Lines(files.Contents("/out/ExtraLog201301.txt"));
  ASSERT_EQ(extra.size(), 3u);
  const std::string first =
      "20.0,0.0,10.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,50,0,0,0,0,0,0,0,0,0,"
      "9.3,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0";
  EXPECT_EQ(Channels(extra[0]), first);
  EXPECT_EQ(Channels(extra[1]), first);
  EXPECT_EQ(Channels(extra[2]),
            "25.0,0.0,10.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,60,0,0,0,0,0,0,0,0,0,"
            "16.7,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0");
  EXPECT_EQ(summaries.at(0).extraSensorsLog, "12013vantageextrasensorslog.csv");
  EXPECT_EQ(summaries.at(0).vantageLog, "");
  EXPECT_FALSE(files.Has("/out/errorlog.txt"));
}

TEST_F(ExtraSensorsMonth, TheNextMonthStartsFromZero) {
  files.AddFile("/wd/12013lg.txt", kHeader + MainLine(1, 0, 0));
  files.AddFile("/wd/12013vantageextrasensorslog.csv",
                std::string(kExtraHeader) +
                    "1,1,2013,0,0,68.0,255,255,255,255,255,255,50,255,255,255,255,255,255\r\n");
  // February has a vantage companion but no extra-sensors log.
  files.AddFile("/wd/22013lg.txt", kHeader + MainLine(1, 0, 0));
  files.AddFile("/wd/22013vantagelog.txt", "header\r\n" + VantageLine());
  converter.settings.AllFiles = true;
  Run();
  EXPECT_EQ(Channels(Lines(files.Contents("/out/ExtraLog201301.txt")).at(0)).substr(0, 5), "20.0,");
  EXPECT_EQ(Channels(Lines(files.Contents("/out/ExtraLog201302.txt")).at(0)),
            "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0,0,0,0,0,0,0,0,0,0,"
            "0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0");
}

TEST_F(ExtraSensorsMonth, TheWindowProgramLeavesCommaSeparatedMainLogsAlone) {
  files.AddFile("/wd/12013lgcsv.csv",
                std::string(kHeader) + "1,1,2013,0,0,50.0,50,41.0,30.0,10.0,20.0,270\r\n");
  converter.settings.AllFiles = true;
  EXPECT_EQ(Run().size(), 0u);

  converter.readCsvForms = true;
  const std::vector<FileSummary> summaries = Run();
  ASSERT_EQ(summaries.size(), 1u);
  EXPECT_EQ(summaries[0].name, "12013lgcsv.csv");
}

}  // namespace
