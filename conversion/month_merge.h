// Merging a month's converted lines into the monthly or extra log that was
// there before the run (--merge): the month in which a station changed
// programs holds the old program's lines for its first part and the new
// program's own lines for the rest. Memory is bounded by the month: the
// existing log's bytes in one buffer, the converted lines in another, and
// for each line its minute and its place in its buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/log_read_back.h"
#include "conversion/merge_units_check.h"
#include "conversion/settings.h"
#include "platform/files.h"

// Where a line of a month's log comes from: an existing line kept as it
// stands, or a converted line, each by its index in the order taken.
struct LineOrigin {
  bool existing = false;
  std::size_t index = 0;
};

class MonthMerge {
 public:
  // The log at path, whose lines have fields fields, of the month year/month.
  MonthMerge(std::string path, std::size_t fields, LogSeparators separators, int year, int month);

  // A line of the existing log that cannot be read with the run's separators
  // and date format: its number, from 1, and why.
  struct Unreadable {
    std::int32_t line = 0;
    std::string reason;
  };
  // Reads the existing log, when there is one. Lines may end with CR LF, LF
  // or CR; an empty line is kept after the line before it. A UTF-8 byte
  // order mark at the start is read past and kept (byteOrderMark). Returns
  // the first line that cannot be read, its reason naming the separators
  // with which it would read (SeparatorHint). Throws platform::FileError
  // when the file cannot be read.
  [[nodiscard]] std::optional<Unreadable> ReadExisting(platform::FileSystem& files);

  // Takes the next converted line: its text in the output encoding, without
  // line end.
  void AddConverted(const Timestamp& timestamp, std::string_view text);

  // Orders the lines by time stamp: every existing line, and every converted
  // line whose minute no existing line has; lines of the same minute stay in
  // the order taken, existing ones first. Merging the same lines again
  // changes nothing.
  void Merge();
  // After Merge: the lines in order, and the text of each.
  const std::vector<LineOrigin>& order() const { return order_; }
  std::string_view Line(const LineOrigin& origin) const {
    return origin.existing ? Text(existingBytes_, existing_[origin.index])
                           : Text(convertedBytes_, converted_[origin.index]);
  }
  // After Merge: whether the merged log holds exactly the existing log's
  // bytes (its lines kept in their order, each ending in CR LF, none
  // added), so that it need not be written. Never for a log without lines,
  // which a month without lines removes.
  bool unchanged() const { return unchanged_; }
  // Frees the converted lines' text once the merged log is written; Line
  // then gives only existing lines.
  void ForgetConvertedText();

  const std::string& path() const { return path_; }
  bool existed() const { return existed_; }
  // Whether the existing log starts with a UTF-8 byte order mark, which the
  // merged log then starts with too.
  bool byteOrderMark() const { return byteOrderMark_; }
  // The existing lines as read, empty ones left out.
  std::vector<std::string_view> ExistingLines() const;
  // After Merge: each minute that both an existing and a converted line
  // hold, with the two lines.
  std::vector<SharedMinute> SharedMinutes() const;
  // After Merge: the existing lines kept, empty ones not counted, and the
  // converted lines left out because the log already had a line for their
  // minute.
  std::int32_t existingKept() const { return existingKept_; }
  std::int32_t alreadyPresent() const { return alreadyPresent_; }

 private:
  // A line: its minute and where its text lies in its buffer.
  struct StampedLine {
    std::int32_t minute;
    std::uint32_t length;
    std::size_t offset;
  };
  static std::string_view Text(const std::string& bytes, const StampedLine& line) {
    return {bytes.data() + line.offset, line.length};
  }

  std::string path_;
  std::size_t fields_;
  LogSeparators separators_;
  int year_, month_;
  bool existed_ = false;
  bool byteOrderMark_ = false;
  std::string existingBytes_, convertedBytes_;
  std::vector<StampedLine> existing_, converted_;
  // Whether the lines came in the order of their minutes, and whether every
  // existing line ended in CR LF.
  bool existingInOrder_ = true, convertedInOrder_ = true;
  bool crLfOnly_ = true;
  bool unchanged_ = false;
  std::vector<LineOrigin> order_;
  // After Merge: the converted lines left out, by index.
  std::vector<std::size_t> leftOut_;
  std::int32_t existingKept_ = 0;
  std::int32_t alreadyPresent_ = 0;
};
