// The shape of a month's converted time stamps: gaps of more than an hour,
// time stamps that repeat and time stamps that go backwards, gathered line
// by line in constant memory so that a damaged month can be judged at a
// glance.
#pragma once

#include <cstdint>
#include <optional>

#include "conversion/settings.h"

class TimestampProfile {
 public:
  // Takes the next converted time stamp of the month, from main-log line
  // line. Every time stamp of one profile must lie in the same month.
  void Add(const Timestamp& timestamp, std::int32_t line) {
    const std::int32_t minute = MinuteOfMonth(timestamp);
    if (previous_) {
      const std::int32_t step = minute - previous_->minute;
      if (step > kMinutesPerHour) {
        AddGap(step);
      } else if (step <= 0) {
        AddStepBack(step, line);
      }
    }
    previous_ = Previous{minute, timestamp};
  }

  // Steps forward of more than one hour between consecutive time stamps.
  std::int32_t gaps() const { return gaps_; }
  // The longest of them: the time stamp before it and its length; none
  // without gaps.
  const std::optional<Timestamp>& longestGapStart() const { return longestGapStart_; }
  std::int32_t longestGapMinutes() const { return longestGapMinutes_; }
  // Time stamps equal to the one before, and the first line that has one
  // (0 when none).
  std::int32_t repeated() const { return repeated_; }
  std::int32_t firstRepeatedLine() const { return firstRepeatedLine_; }
  // Time stamps earlier than the one before, and the first line that has one
  // (0 when none).
  std::int32_t backward() const { return backward_; }
  std::int32_t firstBackwardLine() const { return firstBackwardLine_; }

 private:
  static constexpr std::int32_t kMinutesPerHour = 60;

  static std::int32_t MinuteOfMonth(const Timestamp& t) {
    return ((t.day - 1) * 24 + t.hour) * kMinutesPerHour + t.minute;
  }
  void AddGap(std::int32_t minutes);
  void AddStepBack(std::int32_t step, std::int32_t line);

  struct Previous {
    std::int32_t minute;
    Timestamp timestamp;
  };
  std::optional<Previous> previous_;
  std::int32_t gaps_ = 0;
  std::optional<Timestamp> longestGapStart_;
  std::int32_t longestGapMinutes_ = 0;
  std::int32_t repeated_ = 0;
  std::int32_t firstRepeatedLine_ = 0;
  std::int32_t backward_ = 0;
  std::int32_t firstBackwardLine_ = 0;
};
