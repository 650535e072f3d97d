#include "conversion/month_verify.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace {

// A column after the time stamp: what it holds, for messages, and the most
// significant digits its text carries (whole numbers carry them all).
struct Column {
  const char* name;
  int precision;
};

constexpr int kWhole = 18;
constexpr int kTemp = 4, kWind = 3, kRain = 5, kPress = 6, kHum = 3, kUV = 3;

constexpr Column kMonthlyColumns[] = {{"outdoor temperature", kTemp},
                                      {"humidity", kWhole},
                                      {"dew point", kTemp},
                                      {"wind speed", kWind},
                                      {"gust", kWind},
                                      {"bearing", kWhole},
                                      {"rain rate", kRain},
                                      {"rain today", kRain},
                                      {"pressure", kPress},
                                      {"rain total", kRain},
                                      {"indoor temperature", kTemp},
                                      {"indoor humidity", kWhole},
                                      {"gust", kWind},
                                      {"wind chill", kTemp},
                                      {"heat index", kTemp},
                                      {"UV index", kUV},
                                      {"solar radiation", kWhole},
                                      {"evapotranspiration", kRain},
                                      {"a zero", kRain},
                                      {"apparent temperature", kTemp},
                                      {"a zero", kWhole},
                                      {"a zero", 3},
                                      {"bearing", kWhole},
                                      {"a zero", kRain},
                                      {"rain today", kRain}};

void MonthlyValues(const CurrentReading& r, std::vector<double>& out) {
  const double values[] = {r.outsideTemp,
                           static_cast<double>(r.humidity),
                           static_cast<float>(r.Dewpoint),
                           r.speed,
                           r.gust,
                           static_cast<double>(r.Bearing),
                           r.RainRate,
                           r.RainToday,
                           r.slpress,
                           r.raintotal,
                           r.insideTemp,
                           static_cast<double>(r.InHumidity),
                           r.gust,
                           r.Chill,
                           r.HeatIndex,
                           r.UVvalue,
                           static_cast<double>(r.SolarRadvalue),
                           r.ETvalue,
                           0,
                           r.ApparentTemp,
                           0,
                           0,
                           static_cast<double>(r.Bearing),
                           0,
                           r.RainToday};
  static_assert(std::size(values) == std::size(kMonthlyColumns));
  out.insert(out.end(), std::begin(values), std::end(values));
}

// The extra log: ten extra temperatures, humidities and dew points, four
// soil temperatures and moistures, two leaf temperatures and wetnesses.
struct ExtraGroup {
  const char* name;
  int precision;
  std::size_t channels;
};
constexpr ExtraGroup kExtraGroups[] = {
    {"extra temperature", kTemp, 10}, {"extra humidity", kHum, 10}, {"extra dew point", kTemp, 10},
    {"soil temperature", kTemp, 4},   {"soil moisture", kWhole, 4}, {"leaf temperature", kTemp, 2},
    {"leaf wetness", kWhole, 2}};
constexpr std::size_t kExtraColumns = 42;

Column ExtraColumn(std::size_t index) {
  for (const ExtraGroup& group : kExtraGroups) {
    if (index < group.channels) return {group.name, group.precision};
    index -= group.channels;
  }
  return {"", kWhole};
}

template <typename Channels>
void Append(const Channels& channels, std::vector<double>& out) {
  for (std::size_t i = 1; i <= Channels::size(); ++i) out.push_back(channels[i]);
}

void ExtraValues(const CurrentReading& r, std::vector<double>& out) {
  Append(r.extraTemp, out);
  Append(r.extraHum, out);
  Append(r.ExtraDP, out);
  Append(r.soilTemp, out);
  Append(r.soilMoisture, out);
  Append(r.leafTemp, out);
  Append(r.leafWetness, out);
}

std::size_t ColumnsOf(LogKind kind) {
  return kind == LogKind::Monthly ? std::size(kMonthlyColumns) : kExtraColumns;
}

Column ColumnOf(LogKind kind, std::size_t index) {
  return kind == LogKind::Monthly ? kMonthlyColumns[index] : ExtraColumn(index);
}

// Whether a number's text stands for value: within half a unit of its last
// significant place. That is the last digit written, or, where the text
// carries more digits than the column's precision (123.0 for 123.4 with
// three significant digits), the last one the precision allows.
bool Matches(const LogNumber& number, double value, int precision) {
  const int place =
      number.zero ? number.lastPlace : std::max(number.lastPlace, number.firstPlace - precision);
  const double half = 0.5 * std::pow(10.0, place);
  // The text's own value is a double read from decimal digits: allow for
  // its last bit.
  const double slack = 1e-9 * half + 1e-15 * std::fabs(value);
  return std::fabs(number.value - value) <= half + slack;
}

}  // namespace

std::size_t FieldsOf(LogKind kind) { return ColumnsOf(kind) + 2; }

MonthVerification::MonthVerification(LogKind kind, LogSeparators separators, int year, int month)
    : kind_(kind), separators_(std::move(separators)), year_(year), month_(month) {}

void MonthVerification::Expect(const Timestamp& timestamp, const CurrentReading& reading) {
  timestamps_.push_back(timestamp);
  if (kind_ == LogKind::Monthly) {
    MonthlyValues(reading, values_);
  } else {
    ExtraValues(reading, values_);
  }
}

std::vector<LineOrigin> MonthVerification::ConvertedOrder() const {
  std::vector<LineOrigin> order(timestamps_.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = {false, i};
  return order;
}

std::optional<std::string> MonthVerification::CheckConverted(std::string_view line,
                                                             std::size_t index) const {
  const std::vector<std::string_view> fields = SplitLogLine(line, separators_.list);
  if (fields.size() != FieldsOf(kind_)) {
    return "it has " + std::to_string(fields.size()) + " fields where " +
           std::to_string(FieldsOf(kind_)) + " were written";
  }
  const Timestamp& t = timestamps_[index];
  const std::optional<std::int32_t> minute =
      ReadLogMinute(fields[0], fields[1], separators_, year_, month_);
  if (minute != MinuteOfMonth(t)) {
    return "its time stamp " +
           QuotedLogText(std::string(fields[0]) + separators_.list + std::string(fields[1])) +
           " is not the converted " + LogTimestampText(t, separators_);
  }
  const std::size_t columns = ColumnsOf(kind_);
  for (std::size_t i = 0; i < columns; ++i) {
    const std::string_view text = fields[i + 2];
    const Column column = ColumnOf(kind_, i);
    const double value = values_[index * columns + i];
    const std::optional<LogNumber> number = ReadLogNumber(text, separators_.decimal);
    if (!number || !Matches(*number, value, column.precision)) {
      char converted[64];
      std::snprintf(converted, sizeof converted, "%.9g", value);
      return "field " + std::to_string(i + 3) + " (" + column.name + ") reads " +
             QuotedLogText(text) + " where " + converted + " was converted";
    }
  }
  return std::nullopt;
}

std::optional<MonthVerification::Difference> MonthVerification::Check(
    std::string_view text, const std::vector<LineOrigin>& order, const MonthMerge* merge) const {
  if (merge && merge->byteOrderMark() && !order.empty()) {
    constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
    if (!text.starts_with(kByteOrderMark)) {
      return Difference{1, "the byte order mark of the existing log is missing"};
    }
    text.remove_prefix(kByteOrderMark.size());
  }
  std::int32_t number = 0;
  for (const LineOrigin& origin : order) {
    ++number;
    if (text.empty()) {
      return Difference{number, "missing: the file ends after " + std::to_string(number - 1) +
                                    " lines, where " + std::to_string(order.size()) +
                                    " were written"};
    }
    const std::size_t end = text.find("\r\n");
    if (end == std::string_view::npos) return Difference{number, "the line has no line end"};
    const std::string_view line = text.substr(0, end);
    text.remove_prefix(end + 2);
    if (origin.existing) {
      if (!merge || line != merge->Line(origin)) {
        return Difference{number, "the existing line kept there is not as it was"};
      }
    } else if (auto what = CheckConverted(line, origin.index)) {
      return Difference{number, std::move(*what)};
    }
  }
  if (!text.empty()) {
    return Difference{number + 1,
                      "more lines than the " + std::to_string(order.size()) + " written"};
  }
  return std::nullopt;
}
