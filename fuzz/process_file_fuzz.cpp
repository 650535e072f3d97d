// A whole month through ProcessFile, in memory: a main log and up to two
// companions made from the input, converted with settings the input picks.
//
// Input: byte 0 picks the settings (bit 0 indoor companion, bit 1 vantage
// companion, bit 2 metric source, bit 3 °F, bits 4-5 wind unit, bit 6 inches
// of mercury, bit 7 rain in inches); byte 1 the reader's chunk size (bits
// 0-2), comma decimal separators (bit 3), a system decimal separator that
// differs from the user's (bit 4), a two-digit month in the name (bit 5), a
// main log whose reads fail for good after three quarters of its bytes
// (bit 6) and companions whose reads fail once, half-way (bit 7).
// The rest is the main log, then "@@@\n" and the indoor companion, then
// "@@@\n" and the vantage companion. A third "@@@\n" adds a fourth part: its
// first byte turns on skipping bad lines (bit 0) and merging (bit 1), and
// its rest is a monthly log of arbitrary content already in the output
// folder. Whatever follows the last "###\n", taken off before the parts are
// cut, is the month's extra-sensors log.
//
// Invariants: ProcessFile throws nothing and closes every file; every main
// line up to the one that failed is written exactly once, in order, with
// its own time stamp, humidity and bearing; the monthly log holds
// linesConverted lines of 27 columns; the extra log, with a vantage
// companion or an extra-sensors log, one line per monthly line; and the
// error log one line per problem, naming a file and a line number in order
// (the extra-sensors log numbers its own lines), a main-log failure last.
//
// With the fourth part, instead: every readable line of the existing log
// (and its byte order mark) survives a merge and every converted line is there once, in time-stamp
// order; a month left as it was has its log unchanged; with bad lines
// skipped, every line converted is written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/converter.h"
#include "conversion/fields.h"
#include "conversion/log_read_back.h"
#include "conversion/numbers.h"
#include "fuzz_check.h"
#include "platform/testing/memory_file_system.h"

namespace {

std::vector<std::string> SplitAt(std::string_view text, std::string_view marker,
                                 std::size_t parts) {
  std::vector<std::string> pieces;
  while (pieces.size() + 1 < parts) {
    const std::size_t at = text.find(marker);
    if (at == std::string_view::npos) break;
    pieces.emplace_back(text.substr(0, at));
    text.remove_prefix(at + marker.size());
  }
  pieces.emplace_back(text);
  pieces.resize(parts);
  return pieces;
}

// Lines ended by CR LF, LF or a lone CR; text after the last ending is a
// line when it is not empty.
std::vector<std::string> SourceLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(line);
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// Output lines, each of which must end with CR LF.
std::vector<std::string> OutputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos, "output without a final line end");
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.find_first_of("\r\n") == std::string::npos, line);
  }
  return lines;
}

std::size_t Count(std::string_view text, std::string_view what) {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos;
       at = text.find(what, at + what.size())) {
    ++count;
  }
  return count;
}

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10 % 10), static_cast<char>('0' + value % 10)};
}

// The minutes of month of a log's lines, each readable with the run's
// separators, or nothing for a line that is not.
std::vector<std::optional<std::int32_t>> Minutes(const std::vector<std::string>& lines,
                                                 const LogSeparators& separators, int month) {
  std::vector<std::optional<std::int32_t>> minutes;
  for (const std::string& line : lines) {
    minutes.push_back(ReadExistingLogLine(line, separators, 27, 2013, month).minute);
  }
  return minutes;
}

void CheckExtended(platform::MemoryFileSystem& files, Converter& converter,
                   const std::string& mainLog, const std::string& monthlyLog,
                   const std::string& existing, int month) {
  NullProgressSink sink;
  const FileSummary summary = converter.ProcessFile(mainLog, sink);
  FUZZ_CHECK(files.openFiles() == 0, "a file was left open");
  FUZZ_CHECK(!files.Has(monthlyLog + ".part"), "a partial file was left");
  const std::vector<std::string> errors = OutputLines(files.Contents("/out/errorlog.txt"));
  FUZZ_CHECK(errors.size() == static_cast<std::size_t>(summary.problems), "problems");
  const std::string written = files.Contents(monthlyLog);
  if (!converter.mergeExisting) {
    FUZZ_CHECK(OutputLines(written).size() == static_cast<std::size_t>(summary.linesConverted),
               "monthly log lines");
    return;
  }
  if (summary.leftAsItWas) {
    FUZZ_CHECK(written == existing, "a month left as it was changed");
    return;
  }
  // The existing lines as the merge reads them: past a byte order mark,
  // which the merged log starts with too, any line end; empty lines stay
  // where they stand and are not counted.
  constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
  const bool mark = existing.starts_with(kByteOrderMark);
  FUZZ_CHECK(written.starts_with(kByteOrderMark) == mark, "the byte order mark");
  std::vector<std::string> before;
  for (std::string& line : SourceLines(std::string_view(existing).substr(mark ? 3 : 0))) {
    if (!line.empty()) before.push_back(std::move(line));
  }
  // All readable, or the month would have been left.
  const LogSeparators separators = LogSeparators::Of(converter.settings, converter.userLocale);
  const std::vector<std::optional<std::int32_t>> beforeMinutes = Minutes(before, separators, month);
  for (const auto& minute : beforeMinutes) {
    FUZZ_CHECK(minute.has_value(), "an unreadable existing line was merged");
  }
  std::vector<std::string> after = OutputLines(written.substr(mark ? 3 : 0));
  std::erase(after, std::string());
  FUZZ_CHECK(summary.existingLinesKept == static_cast<std::int32_t>(before.size()), "kept");
  FUZZ_CHECK(after.size() == before.size() + static_cast<std::size_t>(summary.linesConverted -
                                                                      summary.linesAlreadyPresent),
             "a converted line is missing or twice");
  // Every existing line survives, in its order among the lines of its minute.
  std::vector<std::size_t> order(before.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return *beforeMinutes[a] < *beforeMinutes[b];
  });
  std::size_t found = 0;
  for (const std::string& line : after) {
    if (found < order.size() && line == before[order[found]]) ++found;
  }
  FUZZ_CHECK(found == before.size(), "an existing line was lost");
  // In time-stamp order.
  std::int32_t previous = -1;
  for (const auto& minute : Minutes(after, separators, month)) {
    FUZZ_CHECK(minute.has_value(), "a merged line cannot be read back");
    FUZZ_CHECK(*minute >= previous, "the merged lines are out of order");
    previous = *minute;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t units = data[0];
  const std::uint8_t reading = data[1];
  std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::optional<std::string> extraSensorsLog;
  if (const std::size_t at = input.rfind("###\n"); at != std::string_view::npos) {
    extraSensorsLog = std::string(input.substr(at + 4));
    input = input.substr(0, at);
  }
  const std::vector<std::string> parts = SplitAt(input, "@@@\n", 4);
  const bool extended = Count(input, "@@@\n") >= 3;

  static constexpr std::size_t kChunks[] = {1, 2, 3, 7, 64, 4096, 65536, 1 << 20};
  platform::MemoryFileSystem files;
  files.readChunk = kChunks[reading & 7];
  const std::string folder = "/data";
  const std::string prefix = (reading & 0x20) ? "112013" : "12013";
  const std::string mainName = prefix + "lg.txt";
  const std::string indoorName = prefix + "indoorlog.txt";
  const std::string vantageName = prefix + "vantagelog.txt";
  const std::string monthName = (reading & 0x20) ? "Nov13log.txt" : "Jan13log.txt";
  const std::string extraName = (reading & 0x20) ? "ExtraLog201311.txt" : "ExtraLog201301.txt";
  const std::string extraSensorsName = prefix + "vantageextrasensorslog.csv";
  files.AddFile(folder + "/" + mainName, parts[0]);
  const bool indoor = units & 1, vantage = units & 2;
  if (indoor) files.AddFile(folder + "/" + indoorName, parts[1]);
  if (vantage) files.AddFile(folder + "/" + vantageName, parts[2]);
  if (extraSensorsLog) files.AddFile(folder + "/" + extraSensorsName, *extraSensorsLog);
  files.AddFolder("/out");
  if (reading & 0x40) files.readFailsAfter[folder + "/" + mainName] = parts[0].size() * 3 / 4;
  if (reading & 0x80) {
    files.readFailsOnceAt[folder + "/" + indoorName] = parts[1].size() / 2;
    files.readFailsOnceAt[folder + "/" + vantageName] = parts[2].size() / 2;
  }

  Converter converter(files);
  ConversionSettings& s = converter.settings;
  s.WDunits = static_cast<SourceUnitSystem>((units >> 2) & 1);
  s.TempUnit = static_cast<TemperatureUnit>((units >> 3) & 1);
  s.WindUnit = static_cast<WindSpeedUnit>((units >> 4) & 3);
  s.PressUnit = (units & 0x40) ? PressureUnit::InchesOfMercury : PressureUnit::Millibars;
  s.RainUnit = static_cast<RainfallUnit>((units >> 7) & 1);
  const bool comma = reading & 0x08;
  s.ListSep = comma ? ";" : ",";
  s.DecimalSep = comma ? "," : ".";
  converter.userLocale.decimalSeparator = s.DecimalSep;
  if (reading & 0x10) s.DecimalSep = comma ? "." : ",";
  s.ConvertedFolder = "/out/";
  s.DeriveDecimalPlaces();

  if (extended) {
    const std::uint8_t mode = parts[3].empty() ? 0 : static_cast<std::uint8_t>(parts[3][0]);
    const std::string existing = parts[3].empty() ? "" : parts[3].substr(1);
    converter.skipBadLines = mode & 1;
    converter.mergeExisting = mode & 2;
    converter.lineWriting = LineWriting::WholeMonth;
    if (converter.mergeExisting) files.AddFile("/out/" + monthName, existing);
    CheckExtended(files, converter, folder + "/" + mainName, "/out/" + monthName, existing,
                  reading & 0x20 ? 11 : 1);
    return 0;
  }

  NullProgressSink sink;
  const FileSummary summary = converter.ProcessFile(folder + "/" + mainName, sink);
  FUZZ_CHECK(files.openFiles() == 0, "a file was left open");

  // The error log: one line per problem, in line order, each naming a file.
  const std::vector<std::string> errors = OutputLines(files.Contents("/out/errorlog.txt"));
  FUZZ_CHECK(errors.size() == static_cast<std::size_t>(summary.problems), "problems");
  long previous = -1;
  bool mainFailed = false;
  std::size_t extraFailures = 0;
  for (std::size_t i = 0; i < errors.size(); ++i) {
    const std::string& line = errors[i];
    const std::size_t mark = line.find(" line ");
    FUZZ_CHECK(mark != std::string::npos, line);
    const std::string name = line.substr(0, mark);
    FUZZ_CHECK(name == mainName || name == indoorName || name == vantageName || name == extraName ||
                   (extraSensorsLog && name == extraSensorsName),
               line);
    const std::size_t colon = line.find(": ", mark);
    FUZZ_CHECK(colon != std::string::npos && colon + 2 < line.size(), line);
    const long number = std::stol(line.substr(mark + 6, colon - mark - 6));
    if (name == extraSensorsName) {
      // Its own data lines, read as far as the main log's minutes reach.
      FUZZ_CHECK(number >= 1, line);
      continue;
    }
    FUZZ_CHECK(number >= previous, line);
    previous = number;
    if (name == mainName) {
      FUZZ_CHECK(i + 1 == errors.size(), "the main log's failure is not the last: " + line);
      // The line it stopped at, or 0 while the files were opened and their
      // headers read.
      FUZZ_CHECK(
          number == summary.linesConverted + 1 || (number == 0 && summary.linesConverted == 0),
          line);
      mainFailed = true;
    } else {
      FUZZ_CHECK(number >= 1 && number <= summary.linesConverted, line);
    }
    if (name == extraName) ++extraFailures;
  }

  // The main log's data lines up to the one that failed, each written once.
  std::string_view source = parts[0];
  const bool utf16 = source.starts_with("\xFF\xFE") || source.starts_with("\xFE\xFF");
  if (source.starts_with("\xEF\xBB\xBF")) source.remove_prefix(3);
  std::vector<std::string> dataLines = SourceLines(source);
  if (!dataLines.empty()) dataLines.erase(dataLines.begin());
  const auto converted = static_cast<std::size_t>(summary.linesConverted);
  if (!utf16) {
    if (mainFailed) {
      // A failed read ends the file; otherwise only a line of the log can.
      FUZZ_CHECK(converted + 1 <= std::max<std::size_t>(dataLines.size(), 1),
                 "stopped past the end");
    } else {
      FUZZ_CHECK(converted == dataLines.size() && converted >= 1, "a main line was lost");
    }
  }

  const std::vector<std::string> monthly = OutputLines(files.Contents("/out/" + monthName));
  FUZZ_CHECK(monthly.size() == converted, "monthly log lines");
  FieldList fields;
  for (std::size_t i = 0; i < monthly.size(); ++i) {
    FUZZ_CHECK(Count(monthly[i], s.ListSep) == 26, monthly[i]);
    if (utf16) continue;
    fields.Split(ReplaceDecimalPoints(dataLines[i], s.DecimalSep));
    const std::string stamp = TwoDigits(ReadIntegerField(fields, 0)) + "/" +
                              (reading & 0x20 ? "11" : "01") + "/13" + s.ListSep +
                              TwoDigits(ReadIntegerField(fields, 3)) + ":" +
                              TwoDigits(ReadIntegerField(fields, 4)) + s.ListSep;
    FUZZ_CHECK(monthly[i].starts_with(stamp), monthly[i] + " for " + dataLines[i]);
    // Columns 4 and 8: the humidity and the bearing as read.
    std::vector<std::string> columns;
    std::string_view rest = monthly[i];
    for (std::size_t at; (at = rest.find(s.ListSep)) != std::string_view::npos;) {
      columns.emplace_back(rest.substr(0, at));
      rest.remove_prefix(at + s.ListSep.size());
    }
    columns.emplace_back(rest);
    FUZZ_CHECK(columns[3] == std::to_string(ReadIntegerField(fields, 6)), monthly[i]);
    FUZZ_CHECK(columns[7] == std::to_string(ReadIntegerField(fields, 11)), monthly[i]);
  }

  if (vantage || extraSensorsLog) {
    const std::vector<std::string> extra = OutputLines(files.Contents("/out/" + extraName));
    FUZZ_CHECK(extra.size() == converted, "extra log lines");
    std::size_t shortLines = 0;
    for (const std::string& line : extra) {
      const std::size_t separators = Count(line, s.ListSep);
      FUZZ_CHECK(separators <= 43, line);
      shortLines += separators < 43;
    }
    FUZZ_CHECK(shortLines == extraFailures, "a short extra-log line was not reported");
  } else {
    FUZZ_CHECK(!files.Has("/out/" + extraName),
               "an extra log without a vantage companion or extra sensors");
  }
  return 0;
}
