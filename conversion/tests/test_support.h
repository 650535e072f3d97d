// Helpers for the converter's tests: files on disk and in memory, the lines
// of Weather Display logs, and a progress sink that records what it is told.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/month_merge.h"
#include "conversion/progress_sink.h"
#include "conversion/settings.h"
#include "conversion/writers.h"
#include "platform/files.h"
#include "platform/testing/temp_folder.h"

using platform::testing::TempFolder;

// An input file over bytes held in memory, handing out at most chunk bytes
// per read so that tests reach the reader's buffer boundaries.
class StringInputFile : public platform::InputFile {
 public:
  explicit StringInputFile(std::string bytes, std::size_t chunk = 1 << 16)
      : bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(char* buffer, std::size_t size) override;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t pos_ = 0;
};

// Records every progress call as one text, e.g. "file 12013lg.txt", "count 100".
class RecordingSink : public ProgressSink {
 public:
  void updatefilename(const std::string& f) override { calls.push_back("file " + f); }
  void updateindoorfilename(const std::string& f) override { calls.push_back("indoor " + f); }
  void updatevantagefilename(const std::string& f) override { calls.push_back("vantage " + f); }
  void updatecount(std::int32_t num) override { calls.push_back("count " + std::to_string(num)); }
  void ProcessWindowEvents() override { calls.push_back("events"); }

  std::vector<std::string> calls;
};

// Prepares a run as most tests want it: "," between output fields and "."
// in numbers, output into convertedFolder (ending in a separator), mainLog
// selected, and the decimal places of the units already set.
void SetUpRun(ConversionSettings& s, const std::string& convertedFolder,
              const std::string& mainLog = {});

// The header line of a main log, with its CR LF.
extern const char* const kHeader;

// A main-log line as the station program writes it, right-aligned columns
// and CR LF: 50 °F, 50 %, dew point 41 °F, 30 inHg, 10 mph (gust 20), 270°,
// 0.1 in of rain, 1 in in total, heat index 50 °F unless given.
std::string MainLine(int day, int hour, int minute, const std::string& temp = "50.0",
                     const std::string& hum = "50", const std::string& dew = "41.0",
                     const std::string& press = "30.000", const std::string& wind = "10.0");
// An indoor companion line: temperature and humidity in fields 5 and 6.
std::string IndoorLine(const std::string& temp = "68.0", const std::string& hum = "40");
// A vantage companion line: solar radiation, UV index, evapotranspiration,
// soil moisture and soil temperature in fields 5 to 9.
std::string VantageLine(const std::string& solar = "2.5", const std::string& uv = "2.5",
                        const std::string& et = "0.02", const std::string& moisture = "12.5",
                        const std::string& soilTemp = "50.0");

// Forms a monthly-log (DoLogfile) or extra-log (DoExtraLogfile) line and
// appends it to Filename at once, as the converter does in two steps.
[[nodiscard]] std::optional<std::string> DoLogfile(const Timestamp& timestamp,
                                                   const std::string& Filename,
                                                   const WriterContext& context);
[[nodiscard]] std::optional<std::string> DoExtraLogfile(const Timestamp& timestamp,
                                                        const std::string& Filename,
                                                        const WriterContext& context);

// The files under folder that this process still holds open.
std::vector<std::string> FilesOpenUnder(const std::string& folder);

// The columns of an output line, split at every comma.
std::vector<std::string> Columns(const std::string& line);

// Splits text at CR LF into lines (the last, empty piece after a final CR LF
// dropped).
std::vector<std::string> Lines(const std::string& text);

// The lines of a merge in its order, each with CR LF, as the month's file
// receives them.
std::string MergedText(MonthMerge& merge);
