// The lines of a main log dated in another month than the one its name
// gives (Weather Display's monthly logs sometimes end with the first minute
// of the next month). They are written as any other line, in the file's
// month; this counts them and keeps the first, in constant memory.
#pragma once

#include <cstdint>
#include <optional>

#include "conversion/fields.h"
#include "conversion/settings.h"

// The main line's own time stamp: stamped (the file's year and month with the
// line's day, hour and minute) with the year and month of fields 2 and 1
// when both are whole numbers that give a date that exists. They are read
// for this alone: a line whose fields do not tell keeps the file's month,
// and nothing fails.
Timestamp OwnTimestamp(const FieldList& fields, const Timestamp& stamped);

class OtherMonthLines {
 public:
  // Takes a converted main line: line is its number, own its own time stamp
  // and stamped the one it is written with.
  void Add(std::int32_t line, const Timestamp& own, const Timestamp& stamped) {
    if (own.year == stamped.year && own.month == stamped.month) return;
    if (count_++ == 0) first_ = First{line, own};
  }

  std::int32_t count() const { return count_; }
  // The first of them: its line number and own time stamp; none without any.
  struct First {
    std::int32_t line;
    Timestamp timestamp;
  };
  const std::optional<First>& first() const { return first_; }

 private:
  std::int32_t count_ = 0;
  std::optional<First> first_;
};
