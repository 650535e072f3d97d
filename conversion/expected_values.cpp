/*
 * Records, for each line converted into a monthly or extra log, the values that line should hold,
 * as the bit patterns of their floats and integers. The column tables give each log column its
 * precision, whether it is stored as a float or an integer, and which recorded value it shows.
 * ColumnsShowing turns these tables into one bit mask per value, marking the columns that show it.
 * Expect is called once per line, in order. It keeps the values of the last two lines and appends
 * a record to fixed-size blocks: the minute of month, a change mask, and the values that changed
 * since the line before.
 */
#include "conversion/expected_values.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kWhole = 18;
constexpr int kTemp = 4, kWind = 3, kRain = 5, kPress = 6, kHum = 3, kUV = 3;

// Values are kept as raw bits, so a float and an integer fit the same 32-bit slot and compare
// exactly, with no rounding.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }
std::uint32_t Bits(std::int32_t i) { return std::bit_cast<std::uint32_t>(i); }

// The monthly log's values, recorded once each though some columns repeat
// them (the gust, the bearing, rain today). The dew point is written from
// its float.
enum MonthlyValue : std::uint8_t {
  kOutsideTemp,
  kHumidity,
  kDewpoint,
  kSpeed,
  kGust,
  kBearing,
  kRainRate,
  kRainToday,
  kPressure,
  kRainTotal,
  kInsideTemp,
  kInHumidity,
  kChill,
  kHeatIndex,
  kUVValue,
  kSolarRad,
  kET,
  kApparentTemp,
  kMonthlyValues
};

// Fills out in MonthlyValue order, one slot per value. Expect relies on this order to give each
// value a fixed bit in its change mask.
void MonthlyValues(const CurrentReading& r, std::uint32_t* out) {
  out[kOutsideTemp] = Bits(r.outsideTemp);
  out[kHumidity] = Bits(r.humidity);
  out[kDewpoint] = Bits(static_cast<float>(r.Dewpoint));
  out[kSpeed] = Bits(r.speed);
  out[kGust] = Bits(r.gust);
  out[kBearing] = Bits(r.Bearing);
  out[kRainRate] = Bits(r.RainRate);
  out[kRainToday] = Bits(r.RainToday);
  out[kPressure] = Bits(r.slpress);
  out[kRainTotal] = Bits(r.raintotal);
  out[kInsideTemp] = Bits(r.insideTemp);
  out[kInHumidity] = Bits(r.InHumidity);
  out[kChill] = Bits(r.Chill);
  out[kHeatIndex] = Bits(r.HeatIndex);
  out[kUVValue] = Bits(r.UVvalue);
  out[kSolarRad] = Bits(r.SolarRadvalue);
  out[kET] = Bits(r.ETvalue);
  out[kApparentTemp] = Bits(r.ApparentTemp);
}

constexpr Stored F = Stored::Float, I = Stored::Integer;
// There are 25 columns in the order the monthly log writes them; the date and time before them
// make FieldsOf give 27. A column with kAlwaysZero shows no recorded value.
constexpr LogColumn kMonthlyColumns[] = {{"outdoor temperature", kTemp, F, kOutsideTemp},
                                         {"humidity", kWhole, I, kHumidity},
                                         {"dew point", kTemp, F, kDewpoint},
                                         {"wind speed", kWind, F, kSpeed},
                                         {"gust", kWind, F, kGust},
                                         {"bearing", kWhole, I, kBearing},
                                         {"rain rate", kRain, F, kRainRate},
                                         {"rain today", kRain, F, kRainToday},
                                         {"pressure", kPress, F, kPressure},
                                         {"rain total", kRain, F, kRainTotal},
                                         {"indoor temperature", kTemp, F, kInsideTemp},
                                         {"indoor humidity", kWhole, I, kInHumidity},
                                         {"gust", kWind, F, kGust},
                                         {"wind chill", kTemp, F, kChill},
                                         {"heat index", kTemp, F, kHeatIndex},
                                         {"UV index", kUV, F, kUVValue},
                                         {"solar radiation", kWhole, I, kSolarRad},
                                         {"evapotranspiration", kRain, F, kET},
                                         {"a zero", kRain, I, kAlwaysZero},
                                         {"apparent temperature", kTemp, F, kApparentTemp},
                                         {"a zero", kWhole, I, kAlwaysZero},
                                         {"a zero", 3, I, kAlwaysZero},
                                         {"bearing", kWhole, I, kBearing},
                                         {"a zero", kRain, I, kAlwaysZero},
                                         {"rain today", kRain, F, kRainToday}};

// The extra log: ten extra temperatures, humidities and dew points, four
// soil temperatures and moistures, two leaf temperatures and wetnesses;
// each column a value of its own.
struct ExtraGroup {
  const char* name;
  int precision;
  Stored stored;
  std::size_t channels;
};
// The channel counts add up to 10+10+10+4+4+2+2 = 42, which must equal kExtraColumns.
constexpr ExtraGroup kExtraGroups[] = {
    {"extra temperature", kTemp, F, 10}, {"extra humidity", kHum, I, 10},
    {"extra dew point", kTemp, F, 10},   {"soil temperature", kTemp, F, 4},
    {"soil moisture", kWhole, F, 4},     {"leaf temperature", kTemp, F, 2},
    {"leaf wetness", kWhole, F, 2}};
constexpr std::size_t kExtraColumns = 42;
// Values are compared two at a time.
static_assert(kMonthlyValues % 2 == 0 && kExtraColumns % 2 == 0);
static_assert(kExtraColumns == kMostLogValues);

// The columns follow the groups in order, and each column shows the value of its own index. For
// example, the first soil temperature is column 30, which shows value 30.
constexpr std::array<LogColumn, kExtraColumns> ExtraColumns() {
  std::array<LogColumn, kExtraColumns> columns{};
  std::size_t index = 0;
  for (const ExtraGroup& group : kExtraGroups) {
    for (std::size_t i = 0; i < group.channels; ++i, ++index) {
      columns[index] = {group.name, group.precision, group.stored,
                        static_cast<std::uint8_t>(index)};
    }
  }
  return columns;
}
constexpr std::array<LogColumn, kExtraColumns> kExtraColumnTable = ExtraColumns();

template <typename Channels>
std::uint32_t* Append(const Channels& channels, std::uint32_t* out) {
  // The loop runs from 1 through size() inclusive, so the channel arrays are read as starting at
  // index 1.
  for (std::size_t i = 1; i <= Channels::size(); ++i) *out++ = Bits(channels[i]);
  return out;
}

void ExtraValues(const CurrentReading& r, std::uint32_t* out) {
  out = Append(r.extraTemp, out);
  out = Append(r.extraHum, out);
  out = Append(r.ExtraDP, out);
  out = Append(r.soilTemp, out);
  out = Append(r.soilMoisture, out);
  out = Append(r.leafTemp, out);
  Append(r.leafWetness, out);
}

// Sets bit i of a value's mask for each column i that shows the value. For example, kGust gets
// bits 4 and 12, and kRainToday gets bits 7 and 24. Both tables have fewer than 64 columns, so
// each mask fits in a uint64.
constexpr ColumnsOfValues ColumnsShowingValues(std::span<const LogColumn> columns) {
  ColumnsOfValues masks{};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (columns[i].value != kAlwaysZero) masks[columns[i].value] |= std::uint64_t{1} << i;
  }
  return masks;
}
constexpr ColumnsOfValues kMonthlyColumnsOfValues = ColumnsShowingValues(kMonthlyColumns);
constexpr ColumnsOfValues kExtraColumnsOfValues = ColumnsShowingValues(kExtraColumnTable);

// Two values as one word.
std::uint64_t Pair(const std::uint32_t* values) {
  // memcpy reads two adjacent slots without an alignment or aliasing cast. The even value counts
  // checked above keep i + 1 inside the array.
  std::uint64_t pair;
  std::memcpy(&pair, values, sizeof pair);
  return pair;
}

}  // namespace

std::span<const LogColumn> ColumnsOf(LogKind kind) {
  if (kind == LogKind::Monthly) return kMonthlyColumns;
  return kExtraColumnTable;
}

// The two extra fields are the date and the time that come before the columns.
std::size_t FieldsOf(LogKind kind) { return ColumnsOf(kind).size() + 2; }

const ColumnsOfValues& ColumnsShowing(LogKind kind) {
  return kind == LogKind::Monthly ? kMonthlyColumnsOfValues : kExtraColumnsOfValues;
}

// One mask bit per value, stored in 32-bit words. The 18 monthly values need one word; the 42
// extra values need two.
ExpectedValues::ExpectedValues(LogKind kind)
    : kind_(kind),
      values_(kind == LogKind::Monthly ? std::size_t{kMonthlyValues} : kExtraColumns),
      maskWords_((values_ + 31) / 32) {}

void ExpectedValues::Expect(const Timestamp& timestamp, const CurrentReading& reading) {
  // The values of the lines recorded last take turns in two arrays.
  std::uint32_t* const now = lastValues_[lines_ % 2];
  // On the first line, lines_ is 0, so the record is whole and before is never read.
  const std::uint32_t* const before = lastValues_[(lines_ + 1) % 2];
  if (kind_ == LogKind::Monthly) {
    MonthlyValues(reading, now);
  } else {
    ExtraValues(reading, now);
  }
  // Room for the largest record, so that it is written in its place.
  const std::size_t most = 1 + maskWords_ + values_;
  // If the largest possible record might not fit, a new block is started. A kNextBlock marker is
  // left only where the old block still has a free word to hold it.
  if (used_ + most > kBlockWords) {
    if (used_ < kBlockWords) blocks_.back()[used_] = kNextBlock;
    blocks_.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(kBlockWords));
    used_ = 0;
  }
  std::uint32_t* const record = blocks_.back().get() + used_;
  const bool whole = lines_ % kWholeEvery == 0;
  // This is the record's offset counted across all blocks. For example, word 100 of the third
  // block is 2 * kBlockWords + 100.
  if (whole)
    wholeAt_.push_back(static_cast<std::uint32_t>((blocks_.size() - 1) * kBlockWords + used_));
  record[0] = static_cast<std::uint32_t>(MinuteOfMonth(timestamp));
  std::uint32_t* changed = record + 1 + maskWords_;
  std::uint64_t mask = 0;
  if (whole) {
    // With at most 42 values, the shift stays below 64. All bits are set, and every value is
    // copied.
    mask = (std::uint64_t{1} << values_) - 1;
    changed = std::copy_n(now, values_, changed);
  } else {
    // Two values at a time: most of them seldom change.
    for (std::size_t i = 0; i < values_; i += 2) {
      if (Pair(now + i) == Pair(before + i)) continue;
      // Each value written after the last changed one, and kept there only
      // if it changed too: no branch on a change that follows no pattern.
      for (const std::size_t j : {i, i + 1}) {
        // Each pair writes at most two slots inside the room reserved above, so a slot written but
        // not kept is overwritten by the next record.
        const bool differs = now[j] != before[j];
        *changed = now[j];
        changed += differs;
        mask |= std::uint64_t{differs} << j;
      }
    }
  }
  // The mask words are stored low half first. The words beyond maskWords_ are not stored.
  for (std::size_t w = 0; w < maskWords_; ++w)
    record[1 + w] = static_cast<std::uint32_t>(mask >> (32 * w));
  // The record ends after the last value that was kept, so the next record starts right there.
  used_ = static_cast<std::size_t>(changed - blocks_.back().get());
  ++lines_;
}
