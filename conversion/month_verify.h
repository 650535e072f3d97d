// Checking a written month against what was converted (--verify): the
// monthly or extra log is read back from its text, with a reader of its own
// rather than by formatting the values again, and every line compared with
// the values recorded while converting: its time stamp, and every number
// within half a unit of the last place its text gives it (the scientific
// form included); an existing line kept by a merge must stand unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/log_read_back.h"
#include "conversion/month_merge.h"
#include "conversion/settings.h"

enum class LogKind { Monthly, Extra };

// The number of fields of a line of the log.
std::size_t FieldsOf(LogKind kind);

class MonthVerification {
 public:
  MonthVerification(LogKind kind, LogSeparators separators, int year, int month);

  // Records the values from which the next converted line is formed.
  void Expect(const Timestamp& timestamp, const CurrentReading& reading);
  std::size_t expected() const { return timestamps_.size(); }

  // The first difference between a log's text and what it should hold:
  // lines as order lists them (every converted line in the order recorded,
  // when no merge took place), existing ones from merge, after the byte
  // order mark that merge kept.
  struct Difference {
    std::int32_t line = 0;  // from 1
    std::string what;
  };
  [[nodiscard]] std::optional<Difference> Check(std::string_view text,
                                                const std::vector<LineOrigin>& order,
                                                const MonthMerge* merge) const;
  // The order of a log rebuilt from the converted lines alone.
  std::vector<LineOrigin> ConvertedOrder() const;

 private:
  std::optional<std::string> CheckConverted(std::string_view line, std::size_t index) const;

  LogKind kind_;
  LogSeparators separators_;
  int year_, month_;
  std::vector<Timestamp> timestamps_;
  std::vector<double> values_;  // the columns after the time stamp, line after line
};
