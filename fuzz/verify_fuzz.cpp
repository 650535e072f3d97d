// The verification of a written log that was changed after writing: a log
// formed from readings whose values go back and forth (so that texts and
// values come back, as in a real month), then edited by the input.
//
// Input: byte 0 picks the log (bit 0: the extra log), the separators (bit 1:
// ";" between fields and "," as decimal separator) and the rain unit (bit
// 2); byte 1 the readings' pattern. The rest are edits of three bytes each:
// an offset into the text (two bytes, taken modulo its size) and the byte
// put there; an edit that would put or take away a CR or LF is passed over,
// so that the lines stay where they were.
//
// Invariant: the whole text checked at once gives the first difference
// that each line checked on its own gives, with the same message, or none
// when no line has one: whatever the faster paths for lines like the one
// before take as right, a line read without them takes as right too.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/month_verify.h"
#include "conversion/writers.h"
#include "fuzz_check.h"
#include "platform/testing/memory_file_system.h"

namespace {

constexpr int kLines = 40;

struct Line {
  Timestamp timestamp;
  CurrentReading reading;
  std::string text;  // without its CR LF
};

std::vector<Line> FormedLines(LogKind kind, const ConversionSettings& settings,
                              const UserLocaleFormat& locale, std::uint8_t pattern) {
  platform::MemoryFileSystem files;
  std::vector<Line> lines;
  CurrentReading r;
  r.slpress = 1013.2f;
  for (int i = 0; i < kLines; ++i) {
    const int step = i * (1 + pattern % 5);
    r.outsideTemp = 5.0f + static_cast<float>(step % 3) * 0.1f;
    r.Dewpoint = 2.0 + (step % 2) * 0.05;
    r.speed = static_cast<float>(step % 4) * 0.31f;
    r.gust = r.speed * 1.5f;
    r.humidity = 80 + step % 3;
    r.Bearing = (pattern * 7 + step * 45) % 360;
    r.RainToday = static_cast<float>(i / 10) * 0.2f;
    r.Chill = r.outsideTemp - static_cast<float>(pattern % 3);
    r.extraTemp[1] = r.outsideTemp + 1.0f;
    r.extraHum[1] = r.humidity - 5;
    r.soilTemp[2] = static_cast<float>(step % 2) * 10.0f;
    Line line{{2023, 1, 1 + i / 15, i % 15 / 4, i % 60}, r, {}};
    const WriterContext context{files, settings, line.reading, locale};
    const std::optional<std::string> failed =
        kind == LogKind::Monthly ? FormLogLine(line.text, line.timestamp, context)
                                 : FormExtraLogLine(line.text, line.timestamp, context);
    FUZZ_CHECK(!failed, *failed);
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const LogKind kind = (data[0] & 1) != 0 ? LogKind::Extra : LogKind::Monthly;
  ConversionSettings settings;
  UserLocaleFormat locale;
  if ((data[0] & 2) != 0) {
    settings.ListSep = ";";
    settings.DecimalSep = ",";
    locale.decimalSeparator = ",";
    locale.dateSeparator = ".";
  }
  if ((data[0] & 4) != 0) settings.RainUnit = RainfallUnit::Inches;
  settings.DeriveDecimalPlaces();
  const LogSeparators separators = LogSeparators::Of(settings, locale);
  std::vector<Line> lines = FormedLines(kind, settings, locale, data[1]);

  // The edits, applied to the text of the whole log.
  std::string text;
  std::vector<std::size_t> starts;
  for (const Line& line : lines) {
    starts.push_back(text.size());
    text += line.text + "\r\n";
  }
  for (std::size_t at = 2; at + 3 <= size; at += 3) {
    const std::size_t offset = (std::size_t{data[at]} << 8 | data[at + 1]) % text.size();
    const char byte = static_cast<char>(data[at + 2]);
    const auto lineEnd = [](char c) { return c == '\r' || c == '\n'; };
    if (lineEnd(text[offset]) || lineEnd(byte)) continue;
    text[offset] = byte;
  }

  MonthVerification whole(kind, separators, 2023, 1);
  for (const Line& line : lines) whole.Expect(line.timestamp, line.reading);
  const std::optional<MonthVerification::Difference> found = whole.Check(text, nullptr);

  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::size_t end = i + 1 < starts.size() ? starts[i + 1] : text.size();
    MonthVerification alone(kind, separators, 2023, 1);
    alone.Expect(lines[i].timestamp, lines[i].reading);
    const std::optional<MonthVerification::Difference> own =
        alone.Check(text.substr(starts[i], end - starts[i]), nullptr);
    if (!own) continue;
    FUZZ_CHECK(found, "line " + std::to_string(i + 1) + " alone: " + own->what);
    FUZZ_CHECK(found->line == static_cast<std::int32_t>(i + 1) && found->what == own->what,
               "whole: line " + std::to_string(found->line) + ": " + found->what + "; line " +
                   std::to_string(i + 1) + " alone: " + own->what);
    return 0;
  }
  FUZZ_CHECK(!found, "line " + std::to_string(found ? found->line : 0) + ": " +
                         (found ? found->what : std::string()));
  return 0;
}
