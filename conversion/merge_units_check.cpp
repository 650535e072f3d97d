#include "conversion/merge_units_check.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "conversion/word_bytes.h"
#include "conversion/written_number.h"

namespace {

// A unit of a quantity: its value in the quantity's base unit is
// (value − offset) × scale.
struct Unit {
  const char* shown;   // as a message names it
  const char* option;  // the command line's word for it
  double scale;
  double offset;
};

constexpr Unit kTemperatureUnits[] = {{"°C", "c", 1, 0}, {"°F", "f", 5.0 / 9.0, 32}};
constexpr Unit kWindUnits[] = {{"m/s", "ms", 1, 0},
                               {"mph", "mph", 0.44704, 0},
                               {"km/h", "kmh", 1 / 3.6, 0},
                               {"kts", "kts", 1852.0 / 3600.0, 0}};
// Millibars and hectopascals are the same number: a log cannot tell them
// apart, so only one of them is ever proposed.
constexpr Unit kPressureUnits[] = {
    {"mb", "mb", 1, 0}, {"hPa", "hpa", 1, 0}, {"inHg", "in", 33.8638866667, 0}};
constexpr Unit kRainUnits[] = {{"mm", "mm", 1, 0}, {"in", "in", 25.4, 0}};

struct Quantity {
  const char* option;
  std::vector<Unit> units;
  std::size_t runUnit;
  // The monthly log's columns of the quantity, from 0.
  std::vector<std::size_t> columns;
};

// Outdoor temperature and dew point; wind speed and gust; pressure; rain of
// the day and rain total.
std::vector<Quantity> QuantitiesOf(const ConversionSettings& settings) {
  return {
      {"--temp",
       {std::begin(kTemperatureUnits), std::end(kTemperatureUnits)},
       static_cast<std::size_t>(settings.TempUnit),
       {2, 4}},
      {"--wind",
       {std::begin(kWindUnits), std::end(kWindUnits)},
       static_cast<std::size_t>(settings.WindUnit),
       {5, 6}},
      {"--pressure",
       {std::begin(kPressureUnits), std::end(kPressureUnits)},
       static_cast<std::size_t>(settings.PressUnit),
       {10}},
      {"--rain",
       {std::begin(kRainUnits), std::end(kRainUnits)},
       static_cast<std::size_t>(settings.RainUnit),
       {9, 11}},
  };
}

constexpr std::size_t kPressureColumn = 10;

// The fields of a line up to the last column of a quantity, cut at the list
// separator without allocating: count is that of all the fields, or of the
// first kShown when there are more.
constexpr std::size_t kShown = 12;
struct FirstFields {
  FirstFields(std::string_view line, std::string_view listSep) {
    if (listSep.size() == 1) {
      // Fields of a few bytes: eight bytes looked at once while eight are
      // left, a byte at a time after that.
      const char sep = listSep[0];
      const std::uint64_t separators = kEachByte * static_cast<unsigned char>(sep);
      std::size_t start = 0;
      std::size_t i = 0;
      while (kLittleEndian && line.size() - i >= 8) {
        const std::uint64_t found = ZeroBytes(EightBytes(line.data() + i) ^ separators);
        if (found == 0) {
          i += 8;
          continue;
        }
        i += static_cast<std::size_t>(std::countr_zero(found)) / 8;
        field[count++] = line.substr(start, i - start);
        if (count == kShown) return;
        start = ++i;
      }
      for (; i < line.size(); ++i) {
        if (line[i] != sep) continue;
        field[count++] = line.substr(start, i - start);
        if (count == kShown) return;
        start = i + 1;
      }
      field[count++] = line.substr(start);
      return;
    }
    if (listSep.empty()) {
      field[count++] = line;
      return;
    }
    for (;;) {
      const std::size_t at = line.find(listSep);
      field[count++] = line.substr(0, at);
      if (at == std::string_view::npos || count == kShown) return;
      line.remove_prefix(at + listSep.size());
    }
  }
  std::array<std::string_view, kShown> field;
  std::size_t count = 0;
};

// Half a unit of the last place a number's text gives it.
double HalfLastPlace(const LogNumber& number) { return 0.5 * PowerOfTen(number.lastPlace); }

bool SameUnit(const Unit& a, const Unit& b) { return a.scale == b.scale && a.offset == b.offset; }

// What the shared minutes say about one quantity, counted per unit: the
// values at which the unit and the run's give different numbers, and of
// those, the ones that match the unit and the ones that match the run's.
struct Tally {
  explicit Tally(const Quantity& q)
      : distinct(q.units.size()),
        matches(q.units.size()),
        runMatches(q.units.size()),
        seen(q.columns.size()) {}

  // Counts the quantity's columns of one shared minute, split into fields.
  void Add(const Quantity& q, const FirstFields& existingFields, const FirstFields& convertedFields,
           std::string_view decimal) {
    for (std::size_t k = 0; k < q.columns.size(); ++k) {
      const std::size_t column = q.columns[k];
      if (column >= existingFields.count || column >= convertedFields.count) continue;
      const std::string_view e = existingFields.field[column];
      const std::string_view c = convertedFields.field[column];
      const Outcomes outcome = seen[k].Find(e, c, [&] { return Outcome(q, e, c, decimal); });
      for (std::size_t u = 0; u < q.units.size(); ++u) {
        distinct[u] += outcome[u] & kDistinct ? 1 : 0;
        matches[u] += outcome[u] & kMatch ? 1 : 0;
        runMatches[u] += outcome[u] & kRunMatch ? 1 : 0;
      }
    }
  }

  // The unit other than the run's that the existing values plainly follow.
  std::optional<std::size_t> OtherUnit() const {
    std::optional<std::size_t> best;
    for (std::size_t u = 0; u < matches.size(); ++u) {
      if (matches[u] * 2 <= distinct[u] || matches[u] <= runMatches[u]) continue;
      if (!best || matches[u] > matches[*best]) best = u;
    }
    return best;
  }

  std::vector<int> distinct, matches, runMatches;

 private:
  static constexpr std::uint8_t kDistinct = 1, kMatch = 2, kRunMatch = 4;
  static constexpr std::size_t kMostUnits = 4;
  using Outcomes = std::array<std::uint8_t, kMostUnits>;

  // What one existing value and its converted value count for each unit.
  static Outcomes Outcome(const Quantity& q, std::string_view existing, std::string_view converted,
                          std::string_view decimal) {
    Outcomes outcome{};
    const auto e = ReadWrittenNumber(existing, decimal);
    const auto c = ReadWrittenNumber(converted, decimal);
    if (!e || !c) return outcome;
    const Unit& run = q.units[q.runUnit];
    const double base = (c->value - run.offset) * run.scale;
    const double baseTolerance = HalfLastPlace(*c) * run.scale;
    const bool runMatch = std::abs(e->value - c->value) <=
                          HalfLastPlace(*e) + HalfLastPlace(*c) + 1e-9 * std::abs(c->value);
    for (std::size_t u = 0; u < q.units.size(); ++u) {
      const Unit& unit = q.units[u];
      if (SameUnit(unit, run)) continue;
      const double predicted = base / unit.scale + unit.offset;
      const double tolerance =
          HalfLastPlace(*e) + baseTolerance / unit.scale + 1e-9 * std::abs(predicted);
      // Only a value at which the two units give different numbers tells.
      const double apart = std::abs(predicted - c->value);
      if (apart <= tolerance + HalfLastPlace(*c)) continue;
      outcome[u] = static_cast<std::uint8_t>(
          kDistinct | (std::abs(e->value - predicted) <= tolerance ? kMatch : 0) |
          (runMatch ? kRunMatch : 0));
    }
    return outcome;
  }

  // Pairs of a column's texts counted before, and what they counted for.
  // Values change slowly and come back often within a month: most pairs
  // are found here rather than read again. An outcome depends on nothing
  // but the two texts, so a pair found counts as it did.
  class Seen {
   public:
    template <typename Compute>
    Outcomes Find(std::string_view existing, std::string_view converted, Compute compute) {
      if (existing.size() > kMostBytes || converted.size() > kMostBytes) return compute();
      Key key{};
      key.sizes = static_cast<std::uint8_t>(existing.size() << 4 | converted.size());
      std::memcpy(key.existing, existing.data(), existing.size());
      std::memcpy(key.converted, converted.data(), converted.size());
      Entry& entry = entries_[Slot(key)];
      if (!entry.valid || std::memcmp(&entry.key, &key, sizeof key) != 0) {
        entry.key = key;
        entry.outcome = compute();
        entry.valid = true;
      }
      return entry.outcome;
    }

   private:
    // Texts of up to 15 bytes, the usual ones, are kept; longer ones are
    // read every time.
    static constexpr std::size_t kMostBytes = 15;
    static constexpr std::size_t kSlots = 256;
    struct Key {
      std::uint8_t sizes;  // of existing in the high four bits
      char existing[kMostBytes];
      char converted[kMostBytes];
      char zero;  // makes the key four words
    };
    struct Entry {
      Key key;
      Outcomes outcome;
      bool valid;
    };

    static std::size_t Slot(const Key& key) {
      std::uint64_t hash = key.sizes;
      for (std::size_t at = 0; at < sizeof key; at += 8) {
        hash = (hash ^ EightBytes(reinterpret_cast<const char*>(&key) + at)) * 0x9E3779B97F4A7C15;
      }
      return static_cast<std::size_t>(hash >> 56) % kSlots;
    }

    std::vector<Entry> entries_ = std::vector<Entry>(kSlots, Entry{});
  };
  std::vector<Seen> seen;
};

// What the magnitude of the existing pressures says: inHg or mb, when most
// of the readable values lie in the other system's range.
struct PressureMagnitudes {
  void Add(std::string_view line, const LogSeparators& separators) {
    const FirstFields fields(line, separators.list);
    if (kPressureColumn >= fields.count) return;
    const auto p = ReadWrittenNumber(fields.field[kPressureColumn], separators.decimal);
    if (!p) return;
    // Pressures that occur at stations, with room to spare: 20 to 40 inHg
    // is 677 to 1355 mb, and 700 to 1200 mb is 20.7 to 35.4 inHg.
    if (p->value >= 20 && p->value <= 40) ++inches;
    if (p->value >= 700 && p->value <= 1200) ++millibars;
  }

  std::optional<std::size_t> OtherUnit(const Quantity& q) const {
    constexpr std::size_t kInches = 2, kMillibars = 0;
    const bool runInches = q.runUnit == kInches;
    const int other = runInches ? millibars : inches;
    if (other == 0 || other * 2 <= inches + millibars) return std::nullopt;
    return runInches ? kMillibars : kInches;
  }

  int inches = 0, millibars = 0;
};

// "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

}  // namespace

struct MergeUnitsCheck::Tallies {
  std::vector<Quantity> quantities;
  std::vector<Tally> tallies;
  PressureMagnitudes pressures;
};

MergeUnitsCheck::MergeUnitsCheck(const ConversionSettings& settings, LogSeparators separators)
    : separators_(std::move(separators)), tallies_(std::make_unique<Tallies>()) {
  tallies_->quantities = QuantitiesOf(settings);
  for (const Quantity& q : tallies_->quantities) tallies_->tallies.emplace_back(q);
}

MergeUnitsCheck::~MergeUnitsCheck() = default;

void MergeUnitsCheck::AddExisting(std::string_view line) {
  tallies_->pressures.Add(line, separators_);
}

void MergeUnitsCheck::AddShared(std::string_view existing, std::string_view converted) {
  // Each line split once for all quantities; a converted line the same as
  // the existing one (the month merged again) is not split again, since
  // only the fields' texts count.
  const FirstFields existingFields(existing, separators_.list);
  std::optional<FirstFields> convertedFields;
  if (converted != existing) convertedFields.emplace(converted, separators_.list);
  for (std::size_t i = 0; i < tallies_->quantities.size(); ++i) {
    tallies_->tallies[i].Add(tallies_->quantities[i], existingFields,
                             convertedFields ? *convertedFields : existingFields,
                             separators_.decimal);
  }
}

std::optional<std::string> MergeUnitsCheck::Result(const std::string& name) const {
  std::vector<std::string> shown, options;
  for (std::size_t i = 0; i < tallies_->quantities.size(); ++i) {
    const Quantity& q = tallies_->quantities[i];
    std::optional<std::size_t> unit = tallies_->tallies[i].OtherUnit();
    if (!unit && q.columns.front() == kPressureColumn) {
      unit = tallies_->pressures.OtherUnit(q);
    }
    if (!unit) continue;
    shown.push_back(q.units[*unit].shown);
    options.push_back(std::string(q.option) + " " + q.units[*unit].option);
  }
  if (shown.empty()) return std::nullopt;
  std::string optionText;
  for (const std::string& option : options) optionText += (optionText.empty() ? "" : " ") + option;
  return name + " holds " + Listed(shown) + ": add " + optionText;
}

std::optional<std::string> CheckMergeUnits(const std::string& name,
                                           const std::vector<std::string_view>& existing,
                                           const std::vector<SharedMinute>& shared,
                                           const ConversionSettings& settings,
                                           const LogSeparators& separators) {
  MergeUnitsCheck check(settings, separators);
  for (std::string_view line : existing) check.AddExisting(line);
  for (const SharedMinute& minute : shared) check.AddShared(minute.existing, minute.converted);
  return check.Result(name);
}

std::optional<std::string> SeparatorHint(std::string_view line, const LogSeparators& separators,
                                         std::size_t fields, int year, int month) {
  // The run's own separator first, so that the fewest options are named.
  const auto choices = [](const std::string& run, std::initializer_list<const char*> others) {
    std::vector<std::string> all{run};
    for (const char* other : others) {
      if (other != run) all.emplace_back(other);
    }
    return all;
  };
  for (const std::string& list : choices(separators.list, {",", ";"})) {
    if (SplitLogLine(line, list).size() != fields) continue;
    for (const std::string& decimal : choices(separators.decimal, {".", ","})) {
      if (decimal == list) continue;
      for (const std::string& date : choices(separators.date, {"/", ".", "-"})) {
        for (const std::string& time : choices(separators.time, {":", "."})) {
          const LogSeparators tried{list, decimal, date, time};
          if (!ReadExistingLogLine(line, tried, fields, year, month).minute) continue;
          std::vector<std::string> described, options;
          const auto differs = [&](const std::string& mine, const std::string& theirs,
                                   const std::string& where, const char* option) {
            if (mine == theirs) return;
            described.push_back(Quoted(theirs) + where);
            options.push_back(std::string(option) + " " + Quoted(theirs));
          };
          differs(separators.list, list, " between fields", "--list-sep");
          differs(separators.decimal, decimal, " as decimal separator", "--decimal-sep");
          differs(separators.date, date, " in dates", "--date-sep");
          differs(separators.time, time, " in times", "--time-sep");
          if (described.empty()) return std::nullopt;  // it reads as it is
          std::string optionText;
          for (const std::string& option : options) {
            optionText += (optionText.empty() ? "" : " ") + option;
          }
          return "it is written with " + Listed(described) + ": add " + optionText +
                 " or a --locale that has " + (options.size() == 1 ? "it" : "them");
        }
      }
    }
  }
  return std::nullopt;
}
