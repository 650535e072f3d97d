// Micro-benchmarks of the converter's per-line work: splitting a source
// line, reading its numbers, FormatFixed and the two output lines.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "conversion/fields.h"
#include "conversion/format.h"
#include "conversion/numbers.h"
#include "conversion/settings.h"
#include "conversion/writers.h"
#include "platform/files.h"

namespace {

// A main line as the station program writes it, and its companions.
constexpr const char* kMainLine =
    " 1  7 2023 13 18 81.0  86 76.4 29.925 7.6 15.4 105  0.000 0.000 0.050 22.124 84.7";
constexpr const char* kVantageLine = " 1  7 2023 13 18  812  8.5 0.094 28.2  72.9";

// The FieldList is made once outside the loop, so each iteration splits into an object that is
// already in use; DoNotOptimize on its size keeps the split from being optimised away.
void BM_SplitMainLine(benchmark::State& state) {
  FieldList fields;
  for (auto _ : state) {
    fields.Split(kMainLine);
    benchmark::DoNotOptimize(fields.size());
  }
}
BENCHMARK(BM_SplitMainLine);

// The result goes to DoNotOptimize, so the whole replacement stays in the timed loop.
void BM_ReplaceDecimalPoints(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ReplaceDecimalPoints(kMainLine, ","));
}
BENCHMARK(BM_ReplaceDecimalPoints);

// These are the integer fields of kMainLine; the 7 passed to SetItemsProcessed is their count, so
// the reported rate is per number and must change with the array.
void BM_ReadInteger(benchmark::State& state) {
  const char* texts[] = {"1", "7", "2023", "13", "18", "86", "105"};
  for (auto _ : state) {
    for (const char* t : texts) benchmark::DoNotOptimize(ReadInteger(t));
  }
  state.SetItemsProcessed(state.iterations() * 7);
}
BENCHMARK(BM_ReadInteger);

// The decimal fields of kMainLine; the 8 in SetItemsProcessed is their count.
void BM_ReadNumber(benchmark::State& state) {
  const char* texts[] = {"81.0", "76.4", "29.925", "7.6", "15.4", "0.000", "22.124", "84.7"};
  for (auto _ : state) {
    for (const char* t : texts) benchmark::DoNotOptimize(ReadNumber(t, "."));
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_ReadNumber);

// Numbers with an exponent take the general reader.
void BM_ReadNumberWithExponent(benchmark::State& state) {
  // The same values as in BM_ReadNumber, written with exponents ("8.1e1" is 81.0, "2.9925e1" is
  // 29.925), so the two benchmarks compare the readers on equal numbers.
  const char* texts[] = {"8.1e1",  "7.64E1", "2.9925e1", "7.6e0",
                         "1.54e1", "0e0",    "2.2124e1", "8.47e1"};
  for (auto _ : state) {
    for (const char* t : texts) benchmark::DoNotOptimize(ReadNumber(t, "."));
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_ReadNumberWithExponent);

void BM_ReadSingle(benchmark::State& state) {
  // The same eight texts as BM_ReadNumber, so ReadSingle and ReadNumber are timed on equal input.
  const char* texts[] = {"81.0", "76.4", "29.925", "7.6", "15.4", "0.000", "22.124", "84.7"};
  for (auto _ : state) {
    for (const char* t : texts) benchmark::DoNotOptimize(ReadSingle(t, "."));
  }
  state.SetItemsProcessed(state.iterations() * 8);
}
BENCHMARK(BM_ReadSingle);

// Values of a monthly-log line with their formats' precision and decimals.
struct FixedArgs {
  float value;
  int precision;
  int digits;
};
// A function-local static is built once, on the first call, so the vector's construction stays out
// of every timed loop.
const std::vector<FixedArgs>& TypicalFixed() {
  static const std::vector<FixedArgs> args = {
      {27.2f, 4, 1}, {24.67f, 4, 1},  {3.397f, 3, 1}, {6.88f, 3, 1},   {0, 5, 1},
      {0.5f, 5, 1},  {1013.4f, 6, 2}, {562.4f, 5, 1}, {20.6f, 4, 1},   {-3.5f, 4, 1},
      {8.5f, 3, 0},  {2.388f, 5, 2},  {0, 5, 2},      {29.925f, 6, 3}, {0.094f, 5, 3},
  };
  return args;
}

// out is cleared rather than made anew for each value, so after the first value AppendFixed writes
// into capacity that is already there.
void BM_FormatFixedTypical(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    for (const FixedArgs& a : TypicalFixed()) {
      out.clear();
      AppendFixed(out, a.value, a.precision, a.digits, ".");
      benchmark::DoNotOptimize(out.data());
    }
  }
  // The rate is per formatted value: 15 per iteration with the list as it stands.
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TypicalFixed().size()));
}
BENCHMARK(BM_FormatFixedTypical);

// The same values through the general 18-digit conversion.
void BM_FormatFixedGeneralTypical(benchmark::State& state) {
  for (auto _ : state) {
    for (const FixedArgs& a : TypicalFixed()) {
      benchmark::DoNotOptimize(FormatFixedGeneral(a.value, a.precision, a.digits, "."));
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(TypicalFixed().size()));
}
BENCHMARK(BM_FormatFixedGeneralTypical);

// Zero alone, at precision 4 with one decimal, apart from the mixed list above.
void BM_FormatFixedZero(benchmark::State& state) {
  std::string out;
  for (auto _ : state) {
    out.clear();
    AppendFixed(out, 0.0f, 4, 1, ".");
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_FormatFixedZero);

// Many of these match values in TypicalFixed (27.2, 24.67, 1013.4, 562.4), so the output-line
// benchmarks format the same kind of numbers as the FormatFixed ones.
CurrentReading TypicalReading() {
  CurrentReading r;
  r.outsideTemp = 27.2f;
  r.humidity = 86;
  r.Dewpoint = 24.67;
  r.speed = 3.397f;
  r.gust = 6.88f;
  r.Bearing = 105;
  r.RainToday = 0.5f;
  r.slpress = 1013.4f;
  r.raintotal = 562.4f;
  r.insideTemp = 20.6f;
  r.InHumidity = 45;
  r.Chill = 27.2f;
  r.HeatIndex = 29.3f;
  r.UVvalue = 8.5f;
  r.SolarRadvalue = 812;
  r.ETvalue = 2.388f;
  r.ApparentTemp = 30.1f;
  r.soilTemp[1] = 22.7f;
  r.soilMoisture[1] = 28.2f;
  return r;
}

// Built once per output-line benchmark, before its loop, so the settings, locale and reading cost
// nothing in the timed part.
struct LineSetup {
  ConversionSettings settings;
  UserLocaleFormat locale;
  CurrentReading reading = TypicalReading();
  LineSetup() {
    // Moved in, not assigned from literals: GCC 12 at -O3 warns wrongly
    // (-Wrestrict) about assigning a literal to a member string here.
    settings.ListSep = std::string(",");
    settings.DecimalSep = std::string(".");
    // Runs after the separators are set, so that it works on the finished settings, as the command
    // line also calls it last.
    settings.DeriveDecimalPlaces();
  }
};

// One output line of the typical reading, as Append writes it.
template <void (*Append)(std::string&, const Timestamp&, const WriterContext&)>
void BM_OutputLine(benchmark::State& state) {
  LineSetup s;
  const WriterContext context{platform::RealFileSystem(), s.settings, s.reading, s.locale};
  // The same time stamp as the first five fields of kMainLine.
  const Timestamp t{2023, 7, 1, 13, 18};
  std::string line;
  for (auto _ : state) {
    line.clear();
    Append(line, t, context);
    benchmark::DoNotOptimize(line.data());
  }
}
// The template is instantiated once per writer; Name gives each a readable name in the report
// instead of its template spelling.
BENCHMARK(BM_OutputLine<AppendLogLine>)->Name("BM_MonthlyLogLine");
BENCHMARK(BM_OutputLine<AppendExtraLogLine>)->Name("BM_ExtraLogLine");

// Each iteration both splits and reads, so the figure is the whole cost of one companion line's
// five numbers, fields 5 to 9.
void BM_SplitAndReadVantageLine(benchmark::State& state) {
  FieldList fields;
  for (auto _ : state) {
    fields.Split(kVantageLine);
    for (std::size_t i = 5; i <= 9; ++i) benchmark::DoNotOptimize(ReadSingleField(fields, i, "."));
  }
}
BENCHMARK(BM_SplitAndReadVantageLine);

}  // namespace

// Supplies main(), which runs every benchmark registered above.
BENCHMARK_MAIN();
