// Before a merge writes into an existing monthly log: whether the log
// plainly holds other units or separators than the run's, so that one file
// never mixes two unit systems. The messages name the command line's
// options that would match the log.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/log_read_back.h"
#include "conversion/settings.h"

// A minute that the existing log and the converted lines both hold: the
// two lines' texts, without line ends.
struct SharedMinute {
  std::string_view existing, converted;
};

// The units of the existing monthly log at name, when they plainly differ
// from the run's: "<name> holds °F, mph, inHg and in: add --temp f --wind
// mph --pressure in --rain in", naming only the quantities that differ.
// Nothing when they agree or cannot be told apart.
// - Pressure: the magnitude of the pressure column of every existing line
//   (inHg against mb or hPa), and the shared minutes.
// - Temperature, wind, gust, pressure and rain: on the shared minutes, the
//   existing value against the converted one in every unit the run could
//   have chosen, each within the rounding of both texts. A unit is taken
//   when it matches more than half of the minutes on which it and the run's
//   unit give different values, and more of them than the run's unit does.
// existing holds the readable lines of the log; separators and settings are
// the run's (the decimal places derived).
[[nodiscard]] std::optional<std::string> CheckMergeUnits(
    const std::string& name, const std::vector<std::string_view>& existing,
    const std::vector<SharedMinute>& shared, const ConversionSettings& settings,
    const LogSeparators& separators);

// CheckMergeUnits fed one shared minute at a time, as a merge meets them,
// without keeping the lines.
class MergeUnitsCheck {
 public:
  MergeUnitsCheck(const ConversionSettings& settings, LogSeparators separators);
  MergeUnitsCheck(const MergeUnitsCheck&) = delete;
  MergeUnitsCheck& operator=(const MergeUnitsCheck&) = delete;
  ~MergeUnitsCheck();

  // A readable line of the existing log.
  void AddExisting(std::string_view line);
  void AddShared(std::string_view existing, std::string_view converted);
  // What CheckMergeUnits returns for the lines added so far.
  [[nodiscard]] std::optional<std::string> Result(const std::string& name) const;

 private:
  struct Tallies;
  LogSeparators separators_;
  std::unique_ptr<Tallies> tallies_;
};

// For a line that cannot be read with the run's separators: the separators
// with which it reads, as "its fields are separated by ";" with "," as
// decimal separator: add --list-sep ";" --decimal-sep "," (or a --locale
// that has them)", naming only the options that differ from the run's (list,
// decimal, date and time separators). Nothing when no other separators
// read it either.
[[nodiscard]] std::optional<std::string> SeparatorHint(std::string_view line,
                                                       const LogSeparators& separators,
                                                       std::size_t fields, int year, int month);
