#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli/report.h"
#include "conversion/converter.h"
#include "conversion/errors.h"
#include "conversion/locale_values.h"
#include "conversion/main_log_name.h"
#include "conversion/source_units.h"
#include "platform/locale.h"
#include "platform/text_encoding.h"

namespace {

// Progress on one terminal line, rewritten in place: in a run over a folder
// which main log of how many, and how much of the one in hand is read; with
// main logs converted in parallel, how many of them are done.
class TerminalProgress final : public ProgressSink {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Finish(); }

  // A main log starts: the position-th of count (both 0 outside a run over
  // a folder), with size bytes (0 when unknown).
  void StartFile(std::size_t position, std::size_t count, std::uint64_t size) {
    if (parallel_) return;
    position_ = position;
    count_ = count;
    size_ = size;
    Show();
  }
  void updatefilename(const std::string& filename) override {
    Finish();
    main_ = filename;
    indoor_.clear();
    vantage_.clear();
    lines_ = 0;
    bytesRead_ = 0;
  }
  void updateindoorfilename(const std::string& filename) override { indoor_ = filename; }
  void updatevantagefilename(const std::string& filename) override {
    vantage_ = filename;
    Show();
  }
  void updatebytesread(std::uint64_t bytes) override { bytesRead_ = bytes; }
  void updatecount(std::int32_t num) override {
    lines_ = num;
    Show();
  }
  void updatemonthsdone(std::size_t done, std::size_t count) override {
    parallel_ = true;
    position_ = done;
    count_ = count;
    Show();
  }
  // Ends the progress line so that other messages start on a line of their own.
  void Finish() {
    if (shown_) err_ << '\n';
    shown_ = false;
  }

 private:
  void Show() {
    if (!enabled_) return;
    std::string text;
    if (parallel_) {
      text = "Converting: " + std::to_string(position_) + " of " + std::to_string(count_) +
             " months done";
    } else {
      text = MainLogText();
    }
    err_ << '\r' << text << "\x1b[K" << std::flush;
    shown_ = true;
  }

  std::string MainLogText() const {
    std::string text;
    if (count_ > 0) text += "[" + std::to_string(position_) + "/" + std::to_string(count_) + "] ";
    text += "Converting " + main_;
    if (!indoor_.empty()) text += " + " + indoor_;
    if (!vantage_.empty()) text += " + " + vantage_;
    text += ": " + std::to_string(lines_) + " lines";
    if (size_ > 0) {
      text += ", " + std::to_string(std::min<std::uint64_t>(bytesRead_, size_) * 100 / size_) + "%";
    }
    return text;
  }

  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  bool parallel_ = false;
  std::string main_, indoor_, vantage_;
  std::int32_t lines_ = 0;
  std::size_t position_ = 0, count_ = 0;
  std::uint64_t size_ = 0, bytesRead_ = 0;
};

const char* UnitsName(SourceUnitSystem units) {
  return units == SourceUnitSystem::US ? "US units (mph, inHg, F, in)"
                                       : "metric units (kts, mb, C, mm)";
}

// The size of the file at path, 0 when it cannot be learnt.
std::uint64_t FileSize(const std::string& path) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(PathFromUtf8(path), error);
  return error ? 0 : size;
}

std::string WithClosingSeparator(std::string path) {
  if (path.empty() || !platform::IsPathSeparator(path.back())) path += platform::kPathSeparator;
  return path;
}

// The words of the unit options, each with the choice it stands for.
template <typename Unit>
struct UnitWord {
  std::string_view word;
  Unit unit;
};
// No source unit system: "auto", telling it from each file's pressures.
using SourceChoice = std::optional<SourceUnitSystem>;
constexpr UnitWord<SourceChoice> kSourceWords[] = {
    {"us", SourceUnitSystem::US}, {"metric", SourceUnitSystem::Metric}, {"auto", std::nullopt}};
constexpr UnitWord<WindSpeedUnit> kWindWords[] = {{"ms", WindSpeedUnit::MetresPerSecond},
                                                  {"mph", WindSpeedUnit::MilesPerHour},
                                                  {"kmh", WindSpeedUnit::KilometresPerHour},
                                                  {"kts", WindSpeedUnit::Knots}};
constexpr UnitWord<TemperatureUnit> kTempWords[] = {{"c", TemperatureUnit::Celsius},
                                                    {"f", TemperatureUnit::Fahrenheit}};
constexpr UnitWord<PressureUnit> kPressureWords[] = {{"mb", PressureUnit::Millibars},
                                                     {"hpa", PressureUnit::Hectopascals},
                                                     {"in", PressureUnit::InchesOfMercury}};
constexpr UnitWord<RainfallUnit> kRainWords[] = {{"mm", RainfallUnit::Millimetres},
                                                 {"in", RainfallUnit::Inches}};

// The entry of words whose word is text, in any case; nothing for none.
template <typename Unit>
const UnitWord<Unit>* FindWord(std::span<const UnitWord<Unit>> words, std::string_view text) {
  for (const UnitWord<Unit>& entry : words) {
    if (std::ranges::equal(entry.word, text, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      return &entry;
    }
  }
  return nullptr;
}

// An option that takes one of the words and sets target to its unit; what
// target holds beforehand is the default. The help shows the words, such as
// "--wind ms|mph|kmh|kts".
template <typename Unit, std::size_t N>
void AddUnitOption(CLI::App& app, const std::string& name, Unit& target,
                   const UnitWord<Unit> (&table)[N], const std::string& what) {
  const std::span<const UnitWord<Unit>> words(table);
  std::string choices, byDefault;
  for (const UnitWord<Unit>& entry : words) {
    if (!choices.empty()) choices += '|';
    choices += entry.word;
    if (entry.unit == target) byDefault = entry.word;
  }
  app.add_option_function<std::string>(
         name, [&target, words](const std::string& text) { target = FindWord(words, text)->unit; },
         what + " (default " + byDefault + ")")
      ->type_name(choices)
      ->check(CLI::Validator(
          [words, choices](std::string& text) -> std::string {
            if (FindWord(words, text)) return {};
            return "\"" + text + "\" is not one of " + choices;
          },
          ""));
}

struct Options {
  bool all = false;
  SourceChoice source = SourceUnitSystem::US;
  WindSpeedUnit wind = WindSpeedUnit::MetresPerSecond;
  TemperatureUnit temp = TemperatureUnit::Celsius;
  PressureUnit pressure = PressureUnit::Millibars;
  RainfallUnit rain = RainfallUnit::Millimetres;
  std::string output = "Converted";
  std::string locale;
  std::string listSep, decimalSep, dateSep, timeSep;
  bool skipBadLines = false;
  std::string report;
  bool replace = false;
  bool merge = false;
  bool verify = false;
  bool closeEachLine = false;
  unsigned jobs = std::max(1u, std::thread::hardware_concurrency());
  bool quiet = false;
  std::string mainLog;
};

void AddOptions(CLI::App& app, Options& o) {
  app.add_flag("--all", o.all, "Convert every main log (*lg.txt) in MAIN_LOG's folder");
  AddUnitOption(app, "--source", o.source, kSourceWords, "Unit system of the Weather Display logs");
  AddUnitOption(app, "--wind", o.wind, kWindWords, "Wind unit");
  AddUnitOption(app, "--temp", o.temp, kTempWords, "Temperature unit");
  AddUnitOption(app, "--pressure", o.pressure, kPressureWords, "Pressure unit");
  AddUnitOption(app, "--rain", o.rain, kRainWords, "Rain unit");
  app.add_option("--output", o.output, "Output folder, created when missing")
      ->default_str("Converted");
  app.add_option("--locale", o.locale,
                 "Take separators and month names from this locale instead of the system's");
  app.add_option("--list-sep", o.listSep, "Field separator of the output files");
  app.add_option("--decimal-sep", o.decimalSep, "Decimal separator, read and written");
  app.add_option("--date-sep", o.dateSep, "Date separator of the output files");
  app.add_option("--time-sep", o.timeSep, "Time separator of the output files");
  app.add_flag("--skip-bad-lines", o.skipBadLines,
               "Log a main line that cannot be converted and go on with the next one, instead "
               "of ending its month there");
  app.add_option("--report", o.report,
                 "Write what each month holds (lines converted and skipped, gaps, repeated and "
                 "backward time stamps) to this CSV file");
  CLI::Option* replace = app.add_flag(
      "--replace", o.replace,
      "Rebuild a monthly or extra log that exists in the output folder from the converted "
      "lines alone");
  app.add_flag("--merge", o.merge,
               "Keep the lines of a monthly or extra log that exists in the output folder and "
               "add the converted lines of the minutes it lacks")
      ->excludes(replace);
  app.add_flag("--verify", o.verify,
               "Read every log written back and check it against the converted values");
  app.add_flag("--close-each-line", o.closeEachLine,
               "Open, append to and close the output file for every line, as the window program "
               "does, so that another program may read each line as soon as it is written; "
               "without it each month's files are written whole and replace the old ones when "
               "the month is done");
  app.add_option("--jobs", o.jobs,
                 "Main logs converted at once with --all; the output, the error log and the "
                 "summary are the same as with 1 (default: the number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 256u));
  app.add_flag("-q,--quiet", o.quiet, "Print only warnings and errors");
  app.add_option("MAIN_LOG", o.mainLog,
                 "Weather Display main log, such as 12013lg.txt (with --all, also its folder)")
      ->required();
}

// Overrides a separator; an override must be one character.
void OverrideSeparator(std::string& target, const std::string& value, const char* option) {
  if (value.empty()) return;
  if (platform::Utf8Length(value) != 1)
    throw CLI::ValidationError(option, "must be exactly one character");
  target = value;
}

// Parses argv into o and takes the separators and month names into the
// converter. Returns the exit status when the run ends here (a usage error,
// --help or --version).
std::optional<int> ParseOptions(int argc, const char* const* argv, std::ostream& out,
                                std::ostream& err, Options& o, Converter& converter) {
  CLI::App app{"Converts Weather Display monthly logs into Brevlo monthly and extra logs.",
               "wd2brevlo-cli"};
  app.set_version_flag("--version", "wd2brevlo-cli " WD2BREVLO_VERSION);
  // The same options everywhere; on Windows "/" would otherwise start an
  // option, and a path such as /data/12013lg.txt would be taken for one.
  app.allow_windows_style_options(false);
  AddOptions(app, o);
  app.footer(
      "Exit status: 0 the run completed and wrote nothing to the error log; 3 the run completed "
      "but wrote problems to the error log; 1 a failure ended the run; 2 usage error.");

  ConversionSettings& s = converter.settings;
  try {
    app.parse(argc, argv);
    const platform::LocaleInfo locale =
        o.locale.empty() ? platform::SystemDefaultLocale() : platform::NamedLocale(o.locale);
    ApplySystemSeparators(s, locale);
    converter.userLocale = MakeUserLocaleFormat(o.locale.empty() ? platform::UserLocale() : locale);
    OverrideSeparator(s.ListSep, o.listSep, "--list-sep");
    OverrideSeparator(s.DecimalSep, o.decimalSep, "--decimal-sep");
    OverrideSeparator(converter.userLocale.decimalSeparator, o.decimalSep, "--decimal-sep");
    OverrideSeparator(converter.userLocale.dateSeparator, o.dateSep, "--date-sep");
    OverrideSeparator(converter.userLocale.timeSeparator, o.timeSep, "--time-sep");
  } catch (const CLI::ParseError& e) {
    return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
  } catch (const std::runtime_error& e) {  // an unknown --locale
    err << "wd2brevlo-cli: " << e.what() << '\n';
    return kExitUsage;
  }
  return std::nullopt;
}

// Checks MAIN_LOG and takes it, the units and the all-files choice into the
// settings. Returns the exit status when MAIN_LOG cannot be converted.
std::optional<int> SelectMainLog(const Options& o, ConversionSettings& s, std::ostream& err,
                                 platform::FileSystem& files) {
  const std::string mainLog = platform::AbsolutePath(o.mainLog);
  const bool isFolder = files.FolderExists(mainLog);
  if (!files.FileExists(mainLog) && !(o.all && isFolder)) {
    err << "wd2brevlo-cli: error: \"" << o.mainLog << "\" "
        << (isFolder ? "is a folder; add --all to convert every main log in it" : "does not exist")
        << '\n';
    return kExitFailed;
  }
  const std::string name = platform::FileNameOf(mainLog);
  if (!o.all && !IsMainLogName(name)) {
    err << "wd2brevlo-cli: error: \"" << name
        << "\" is not a Weather Display main log: its name must be the month and the "
           "four-digit year followed by lg.txt, such as 12013lg.txt\n";
    return kExitFailed;
  }

  // A folder given with --all stands for any file in it.
  s.WDfilename = isFolder ? WithClosingSeparator(mainLog) : mainLog;
  s.AllFiles = o.all;
  s.WindUnit = o.wind;
  s.TempUnit = o.temp;
  s.PressUnit = o.pressure;
  s.RainUnit = o.rain;
  s.WDunits = o.source.value_or(SourceUnitSystem::US);
  s.DeriveDecimalPlaces();
  return std::nullopt;
}

// Creates the output folder when missing and takes it into the settings.
// Returns false, after saying why, when it cannot be created.
bool PrepareOutputFolder(const std::string& folder, ConversionSettings& s, std::ostream& err,
                         platform::FileSystem& files) {
  const std::string output = platform::AbsolutePath(folder);
  try {
    if (!files.FolderExists(output)) files.CreateFolder(output);
  } catch (const std::exception& e) {
    err << "wd2brevlo-cli: error: " << e.what() << '\n';
    return false;
  }
  s.ConvertedFolder = WithClosingSeparator(output);
  return true;
}

// The unit system a main log is read in: the one chosen, or with --source
// auto the one its pressure column shows (US when it shows none).
SourceUnitSystem SourceUnitsOf(const std::string& path, const Options& o,
                               platform::FileSystem& files) {
  if (o.source) return *o.source;
  return DetectSourceUnits(files, path).value_or(SourceUnitSystem::US);
}

// Without --replace or --merge, a run that would replace a monthly or extra
// log that exists is refused before anything is deleted or written. Returns
// the exit status when it is refused.
std::optional<int> RefuseToReplace(const Options& o, Converter& converter, std::ostream& err,
                                   platform::FileSystem& files) {
  if (o.replace || o.merge) return std::nullopt;
  std::vector<std::string> existing;
  try {
    for (const std::string& mainLog : converter.MainLogsOfRun()) {
      std::vector<std::string> logs;
      try {
        logs = converter.OutputLogsOf(mainLog);
      } catch (const ConversionError&) {
        continue;  // a name without a month ends the run when its turn comes
      }
      for (const std::string& log : logs) {
        if (files.FileExists(log) && std::ranges::find(existing, log) == existing.end()) {
          existing.push_back(log);
        }
      }
    }
  } catch (const platform::FileError&) {
    return std::nullopt;  // the run itself says what is missing
  }
  if (existing.empty()) return std::nullopt;
  constexpr std::size_t kNamed = 5;
  err << "wd2brevlo-cli: error: " << converter.settings.ConvertedFolder << " already holds "
      << existing.size() << (existing.size() == 1 ? " log" : " logs")
      << " that this run would replace: ";
  for (std::size_t i = 0; i < existing.size() && i < kNamed; ++i) {
    err << (i > 0 ? ", " : "") << platform::FileNameOf(existing[i]);
  }
  if (existing.size() > kNamed) err << " and " << existing.size() - kNamed << " more";
  err << ". Nothing was converted. Add --merge to keep their lines and add the converted ones "
         "of the minutes they lack, or --replace to rebuild them from the Weather Display logs "
         "alone.\n";
  return kExitFailed;
}

// Before each main log: with --source auto, says which unit system its
// pressure column shows; otherwise warns when the column plainly belongs to
// the other system.
void AdviseOnSourceUnits(const std::string& path, const Options& o, TerminalProgress& progress,
                         std::ostream& out, std::ostream& err, platform::FileSystem& files) {
  const std::string fileName = platform::FileNameOf(path);
  const std::optional<SourceUnitSystem> detected = DetectSourceUnits(files, path);
  if (!o.source) {
    const SourceUnitSystem units = detected.value_or(SourceUnitSystem::US);
    progress.Finish();
    if (detected) {
      if (!o.quiet) out << fileName << ": reading " << UnitsName(units) << '\n';
    } else {
      err << "wd2brevlo-cli: warning: " << fileName
          << ": cannot tell the unit system from the pressure column; reading " << UnitsName(units)
          << '\n';
    }
  } else if (detected && *detected != *o.source) {
    progress.Finish();
    err << "wd2brevlo-cli: warning: " << fileName << " looks like "
        << (*detected == SourceUnitSystem::US
                ? "US data (pressure near 30 inHg); use --source us"
                : "metric data (pressure near 1000 mb); use --source metric")
        << '\n';
  }
}

// What a run did: the summaries of the main logs converted, and the failure
// that ended it early, if any.
struct RunOutcome {
  std::vector<FileSummary> summaries;
  std::optional<std::string> failure;
};

RunOutcome Convert(Converter& converter, const Options& o, std::ostream& out, std::ostream& err,
                   bool showProgress, platform::FileSystem& files) {
  TerminalProgress progress(err, showProgress && !o.quiet);
  RunOutcome outcome;
  // The file in hand, named when a failure in it ends the run.
  std::string current;
  converter.afterFile = [&](const FileSummary& summary) {
    outcome.summaries.push_back(summary);
    current.clear();
  };
  converter.beforeFile = [&](const std::string& path, std::size_t position, std::size_t count) {
    current = platform::FileNameOf(path);
    AdviseOnSourceUnits(path, o, progress, out, err, files);
    progress.StartFile(o.all ? position : 0, o.all ? count : 0, FileSize(path));
  };
  converter.skipBadLines = o.skipBadLines;
  converter.mergeExisting = o.merge;
  converter.verify = o.verify;
  converter.lineWriting = o.closeEachLine ? LineWriting::PerLine : LineWriting::WholeMonth;
  converter.jobs = o.jobs;
  converter.fileSettings = [&](const std::string& path, ConversionSettings& s) {
    s.WDunits = SourceUnitsOf(path, o, files);
  };
  try {
    converter.RunConversion(progress);
  } catch (const std::exception& e) {
    outcome.failure = current.empty() ? e.what() : current + ": " + e.what();
  }
  progress.Finish();
  return outcome;
}

void PrintSummary(const RunOutcome& outcome, const Options& o, const Converter& converter,
                  std::ostream& out, std::ostream& err) {
  int problems = 0;
  for (const FileSummary& f : outcome.summaries) {
    problems += f.problems;
    if (!o.quiet) PrintFileSummary(out, f);
  }
  if (!o.quiet) {
    if (o.all && outcome.summaries.empty() && !outcome.failure) {
      out << "No main logs (*lg.txt) found in " << platform::FolderOf(converter.settings.WDfilename)
          << '\n';
    }
    out << "Output folder: " << converter.settings.ConvertedFolder << '\n';
  }
  if (problems > 0) {
    err << "wd2brevlo-cli: " << problems << (problems == 1 ? " problem was" : " problems were")
        << " written to " << converter.ErrorLogPath() << '\n';
  }
  if (outcome.failure) err << "wd2brevlo-cli: error: " << *outcome.failure << '\n';
}

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool showProgress, platform::FileSystem& files) {
  Options o;
  Converter converter(files);
  if (auto status = ParseOptions(argc, argv, out, err, o, converter)) return *status;
  if (auto status = SelectMainLog(o, converter.settings, err, files)) return *status;
  if (!PrepareOutputFolder(o.output, converter.settings, err, files)) return kExitFailed;
  if (auto status = RefuseToReplace(o, converter, err, files)) return *status;
  const RunOutcome outcome = Convert(converter, o, out, err, showProgress, files);
  PrintSummary(outcome, o, converter, out, err);
  int status = outcome.failure                  ? kExitFailed
               : converter.ProblemsLogged() > 0 ? kExitProblems
                                                : kExitOk;
  if (!o.report.empty()) {
    try {
      WriteReportFile(platform::AbsolutePath(o.report), ReportCsv(outcome.summaries));
    } catch (const std::exception& e) {
      err << "wd2brevlo-cli: error: " << e.what() << '\n';
      status = kExitFailed;
    }
  }
  return status;
}
