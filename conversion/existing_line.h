// The lines of an existing log read for a merge, line after line, without
// allocating: the minute of each usual line that ReadExistingLogLine would
// read. A log's lines mostly look like the line before, with its
// separators in the same places: such a line is checked only in the fields
// whose bytes changed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/log_read_back.h"

class ExistingLineReader {
 public:
  // For lines of fields fields at least, written with separators, dated in
  // month of year.
  ExistingLineReader(const LogSeparators& separators, std::size_t fields, int year, int month);

  // The minute of month of a line, which has no CR or LF; nothing for every
  // line that ReadExistingLogLine cannot read, and perhaps for others (that
  // reader then decides, and gives the reason). The numbers are read as
  // ReadLogNumber reads them.
  [[nodiscard]] std::optional<std::int32_t> Minute(std::string_view line);

 private:
  // Minute for a line as long as the last one read, with its separators in
  // the same places: only its changed fields are read. Nothing where it
  // cannot tell.
  std::optional<std::int32_t> MinuteLikeLast(std::string_view line);
  // The one-pass check of a line, field after field.
  std::optional<std::int32_t> MinuteOfLine(std::string_view line);
  // The minute of a date and time; a date read on the line before is not
  // read again.
  std::optional<std::int32_t> MinuteOf(std::string_view date, std::string_view time);
  // Keeps line, just read, as the last one, and where its fields are.
  void Remember(std::string_view line, std::int32_t minute);

  const LogSeparators& separators_;
  std::size_t fields_;
  int year_, month_;
  // The one-pass check and the faster one need one-byte separators that
  // differ.
  bool onePass_;

  // The date of the line read before, and the minute of month at which
  // that day starts.
  std::string date_;
  std::int32_t dayStart_ = 0;
  bool dayKnown_ = false;

  // The last line read, with eight bytes 0 after it, its minute, and for
  // each of its bytes the field it belongs to (kSeparator for a list
  // separator), where it has at most kMostFields fields.
  static constexpr std::uint8_t kSeparator = 0xFF;
  static constexpr std::size_t kMostFields = 64;
  std::string last_;
  std::size_t lastSize_ = 0;
  std::int32_t lastMinute_ = 0;
  bool lastKnown_ = false;
  std::vector<std::uint8_t> fieldOf_;
  std::array<std::uint32_t, kMostFields> fieldAt_{};  // where each field starts
  std::array<std::uint32_t, kMostFields> fieldEnd_{};
};
