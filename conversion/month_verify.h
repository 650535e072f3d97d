// Checking a written month against what was converted (--verify): the
// monthly or extra log is read back from its text, with a reader of its own
// rather than by formatting the values again, and every line compared with
// the values recorded while converting (ExpectedValues): its time stamp,
// and every number within half a unit of the last place its text gives it
// (the scientific form included); an existing line kept by a merge must
// stand unchanged. A log is read back in chunks and compared as it streams
// by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/expected_values.h"
#include "conversion/log_read_back.h"
#include "conversion/month_merge.h"
#include "conversion/settings.h"
#include "platform/files.h"

class MonthVerification {
 public:
  MonthVerification(LogKind kind, LogSeparators separators, int year, int month);

  // Records the values from which the next converted line is formed.
  void Expect(const Timestamp& timestamp, const CurrentReading& reading) {
    expected_.Expect(timestamp, reading);
  }

  // The first difference between a log's text and what it should hold:
  // every converted line in the order recorded or, after a merge, the lines
  // in the merge's order, existing ones as the merge holds them, after the
  // byte order mark that the merge kept.
  struct Difference {
    std::int32_t line = 0;  // from 1
    std::string what;
  };
  [[nodiscard]] std::optional<Difference> Check(std::string_view text,
                                                const MonthMerge* merge) const;
  // The same for the log at path, read in chunks; a log that does not exist
  // reads as empty. A log that cannot be opened or read, also after a
  // difference, gives line 0 and the file's message.
  [[nodiscard]] std::optional<Difference> CheckFile(platform::FileSystem& files,
                                                    const std::string& path,
                                                    const MonthMerge* merge) const;

 private:
  using Cursor = ExpectedValues::Cursor;
  class ReadBack;
  struct LastLine;

  std::optional<Difference> Compare(ReadBack& text, const MonthMerge* merge) const;
  // What is wrong with a converted line, nothing when it is right.
  std::optional<std::string> CheckConverted(std::string_view line, const Cursor& expected) const;
  // Whether a converted line is right, found faster than CheckConverted
  // with the help of last, the last line it confirmed; false also where it
  // cannot tell.
  bool Confirms(std::string_view line, const Cursor& expected, LastLine& last) const;
  // Confirms for a line whose values take as many bytes as the last one's:
  // values, after the time stamp, checked where they differ from the last
  // line's in text or in value; false also where it cannot tell, nothing
  // (last untouched) when the fields do not stand where the last line's
  // did.
  std::optional<bool> ConfirmsChangedFields(std::string_view values, const Cursor& expected,
                                            LastLine& last) const;

  LogKind kind_;
  LogSeparators separators_;
  int year_, month_;
  ExpectedValues expected_;
};
