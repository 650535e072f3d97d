/*
 * Guesses a main log's unit system by counting how many of its first data lines show a pressure
 * plausible in inches of mercury or in millibars.
 */
#include "conversion/source_units.h"

#include <exception>

#include "conversion/csv_line.h"
#include "conversion/fields.h"
#include "conversion/line_reader.h"
#include "conversion/numbers.h"

namespace {
// Sea-level pressures on Earth lie within these bounds in either unit.
constexpr double kMinInHg = 25.0, kMaxInHg = 33.0;
constexpr double kMinMb = 850.0, kMaxMb = 1100.0;
// At most this many lines after the header are looked at.
constexpr int kLinesLooked = 20;
}  // namespace

std::optional<SourceUnitSystem> DetectSourceUnits(platform::FileSystem& files,
                                                  const std::string& path, LogForm form) {
  int inches = 0, millibars = 0;
  try {
    LineReader reader(files.OpenRead(path));
    std::string line, buffer;
    FieldList fields;
    reader.ReadLine(line);  // header
    for (int i = 0; i < kLinesLooked && !reader.AtEnd(); ++i) {
      reader.ReadLine(line);
      if (form == LogForm::Csv) CsvLineToText(line, buffer);
      fields.Split(line);
      try {
        const double pressure = ReadNumberField(fields, 8, ".");
        // The two ranges do not overlap, so a value counts for at most one side.
        if (pressure >= kMinInHg && pressure <= kMaxInHg) ++inches;
        if (pressure >= kMinMb && pressure <= kMaxMb) ++millibars;
      } catch (const std::exception&) {
        // A line that does not show its pressure tells nothing.
      }
    }
  } catch (const std::exception&) {
    // A file that fails to open or read gives no answer, whatever was counted before.
    return std::nullopt;
  }
  if (inches > millibars) return SourceUnitSystem::US;
  if (millibars > inches) return SourceUnitSystem::Metric;
  // A tie, including no readable pressure at all, decides nothing.
  return std::nullopt;
}
