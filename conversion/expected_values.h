// The values a converted month's log should show, recorded while converting
// for --verify: for each line its minute of month and every value exactly as
// converted (the bits of its float or 32-bit integer), and the columns of
// the log that show them. A cursor finds them again line after line.
//
// Memory stays small whatever the month: a line is recorded as the values
// that changed since the line before, 4 bytes a value, and one line in
// kWholeEvery whole, from which the lines after it are found again.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "conversion/log_read_back.h"
#include "conversion/settings.h"

enum class LogKind { Monthly, Extra };

// How a column's value is recorded: the bits of a float or of a 32-bit
// integer.
enum class Stored : std::uint8_t { Float, Integer };

// A column after the time stamp: what it holds, for messages, the most
// significant digits its text carries (whole numbers carry them all), and
// the recorded value it shows (kAlwaysZero for the columns that hold 0).
struct LogColumn {
  const char* name;
  int precision;
  Stored stored;
  std::uint8_t value;
};

// Values per line: at most the extra log's 42 columns.
constexpr std::size_t kMostLogValues = 42;
static_assert(kMostLogValues <= 64, "a line's changed values are one 64-bit mask");
constexpr std::uint8_t kAlwaysZero = kMostLogValues;

// The columns of a log after its time stamp.
std::span<const LogColumn> ColumnsOf(LogKind kind);
// The number of fields of a line of the log.
std::size_t FieldsOf(LogKind kind);
// For each recorded value of a log, a mask of the columns that show it.
using ColumnsOfValues = std::array<std::uint64_t, kMostLogValues>;
const ColumnsOfValues& ColumnsShowing(LogKind kind);

class ExpectedValues {
 public:
  explicit ExpectedValues(LogKind kind);

  // Records the values from which the next converted line is formed.
  void Expect(const Timestamp& timestamp, const CurrentReading& reading);
  std::size_t lines() const { return lines_; }

  // The recorded values of one line, found line after line from a line
  // recorded whole.
  class Cursor {
   public:
    explicit Cursor(const ExpectedValues& values) : values_(values) {}

    // Moves to line index (< the lines recorded).
    void Seek(std::size_t index) {
      if (line_ == kNone || index < line_ || index / kWholeEvery != line_ / kWholeEvery) {
        line_ = index / kWholeEvery * kWholeEvery;
        at_ = values_.wholeAt_[index / kWholeEvery];
        Step();
      }
      while (line_ < index) {
        ++line_;
        Step();
      }
    }

    std::int32_t minute() const { return static_cast<std::int32_t>(minute_); }
    // Whether the values are those of the line before this one.
    bool Unchanged() const { return changed_ == 0; }
    // A mask of the values that may differ from the line before this one,
    // bit i for value i (every value on a line recorded whole).
    std::uint64_t ChangedValues() const { return changed_; }
    std::size_t line() const { return line_; }
    // A column's value as recorded.
    std::uint32_t Bits(const LogColumn& column) const { return bits_[column.value]; }
    double Value(const LogColumn& column) const {
      const std::uint32_t bits = bits_[column.value];
      if (column.stored == Stored::Float) return std::bit_cast<float>(bits);
      return std::bit_cast<std::int32_t>(bits);
    }

   private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // Reads the record at at_.
    void Step() {
      const std::uint32_t* words = Words();
      if (*words == kNextBlock) {
        at_ = (at_ / kBlockWords + 1) * kBlockWords;
        words = Words();
      }
      const std::uint32_t* p = words + 1 + values_.maskWords_;
      minute_ = words[0];
      changed_ = 0;
      for (std::size_t w = 0; w < values_.maskWords_; ++w) {
        changed_ |= std::uint64_t{words[1 + w]} << (32 * w);
        for (std::uint32_t mask = words[1 + w]; mask != 0; mask &= mask - 1) {
          bits_[w * 32 + static_cast<std::size_t>(std::countr_zero(mask))] = *p++;
        }
      }
      at_ += static_cast<std::size_t>(p - words);
    }

    const std::uint32_t* Words() const {
      return values_.blocks_[at_ / kBlockWords].get() + at_ % kBlockWords;
    }

    const ExpectedValues& values_;
    std::size_t line_ = kNone;
    std::size_t at_ = 0;  // of the record after line_: block * kBlockWords + offset
    std::uint32_t minute_ = 0;
    std::uint64_t changed_ = 0;
    std::uint32_t bits_[kAlwaysZero + 1] = {};  // the last always 0
  };

 private:
  static constexpr std::size_t kWholeEvery = 256;

  LogKind kind_;
  std::size_t values_;     // per line
  std::size_t maskWords_;  // per line
  std::size_t lines_ = 0;
  // Line after line: its minute of month, a mask of the values that changed
  // since the line before (every one on a line recorded whole), and those
  // values. In blocks that grow without copying; a record that may not fit
  // in what is left of a block starts the next one, after kNextBlock.
  static constexpr std::size_t kBlockWords = 1 << 14;
  static constexpr std::uint32_t kNextBlock = 0xFFFFFFFF;
  std::vector<std::unique_ptr<std::uint32_t[]>> blocks_;
  std::size_t used_ = kBlockWords;  // in the last block
  // Where each line recorded whole starts: block * kBlockWords + offset.
  std::vector<std::uint32_t> wholeAt_;
  // The values of the last two lines recorded, taking turns.
  std::uint32_t lastValues_[2][kMostLogValues] = {};
};
