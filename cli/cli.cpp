#include "cli/cli.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "conversion/converter.h"
#include "conversion/locale_values.h"
#include "conversion/main_log_name.h"
#include "conversion/source_units.h"
#include "platform/locale.h"
#include "platform/text_encoding.h"

namespace {

// Progress on one terminal line, rewritten in place.
class TerminalProgress final : public ProgressSink {
 public:
  TerminalProgress(std::ostream& err, bool enabled) : err_(err), enabled_(enabled) {}
  ~TerminalProgress() override { Finish(); }

  void updatefilename(const std::string& filename) override {
    Finish();
    main_ = filename;
    indoor_.clear();
    vantage_.clear();
    count_ = 0;
    Show();
  }
  void updateindoorfilename(const std::string& filename) override { indoor_ = filename; }
  void updatevantagefilename(const std::string& filename) override {
    vantage_ = filename;
    Show();
  }
  void updatecount(std::int32_t num) override {
    count_ = num;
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
    std::string text = "Converting " + main_;
    if (!indoor_.empty()) text += " + " + indoor_;
    if (!vantage_.empty()) text += " + " + vantage_;
    text += ": " + std::to_string(count_) + " lines";
    err_ << '\r' << text << "\x1b[K" << std::flush;
    shown_ = true;
  }

  std::ostream& err_;
  bool enabled_;
  bool shown_ = false;
  std::string main_, indoor_, vantage_;
  std::int32_t count_ = 0;
};

std::string IsoText(const Timestamp& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute);
  return text;
}

const char* UnitsName(SourceUnitSystem units) {
  return units == SourceUnitSystem::US ? "US units (mph, inHg, F, in)"
                                       : "metric units (kts, mb, C, mm)";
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

}  // namespace

int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool showProgress, platform::FileSystem& files) {
  CLI::App app{"Converts Weather Display monthly logs into Brevlo monthly and extra logs.",
               "wd2brevlo-cli"};
  app.set_version_flag("--version", "wd2brevlo-cli " WD2BREVLO_VERSION);
  // The same options everywhere; on Windows "/" would otherwise start an
  // option, and a path such as /data/12013lg.txt would be taken for one.
  app.allow_windows_style_options(false);
  Options o;
  AddOptions(app, o);

  Converter converter(files);
  ConversionSettings& s = converter.settings;
  try {
    app.parse(argc, argv);
    platform::InitProcessLocale();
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

  const std::string output = platform::AbsolutePath(o.output);
  try {
    if (!files.FolderExists(output)) files.CreateFolder(output);
  } catch (const std::exception& e) {
    err << "wd2brevlo-cli: error: " << e.what() << '\n';
    return kExitFailed;
  }
  s.ConvertedFolder = WithClosingSeparator(output);

  TerminalProgress progress(err, showProgress && !o.quiet);
  // The file in hand, named when a failure in it ends the run.
  std::string current;
  std::vector<FileSummary> summaries;
  converter.afterFile = [&](const FileSummary& summary) {
    summaries.push_back(summary);
    current.clear();
  };
  converter.beforeFile = [&](const std::string& path) {
    const std::string fileName = platform::FileNameOf(path);
    current = fileName;
    const std::optional<SourceUnitSystem> detected = DetectSourceUnits(files, path);
    if (!o.source) {
      s.WDunits = detected.value_or(SourceUnitSystem::US);
      progress.Finish();
      if (detected) {
        if (!o.quiet) out << fileName << ": reading " << UnitsName(s.WDunits) << '\n';
      } else {
        err << "wd2brevlo-cli: warning: " << fileName
            << ": cannot tell the unit system from the pressure column; reading "
            << UnitsName(s.WDunits) << '\n';
      }
    } else if (detected && *detected != s.WDunits) {
      progress.Finish();
      err << "wd2brevlo-cli: warning: " << fileName << " looks like "
          << (*detected == SourceUnitSystem::US
                  ? "US data (pressure near 30 inHg); use --source us"
                  : "metric data (pressure near 1000 mb); use --source metric")
          << '\n';
    }
  };

  int status = kExitOk;
  std::string failure;
  try {
    converter.RunConversion(progress);
  } catch (const std::exception& e) {
    failure = current.empty() ? e.what() : current + ": " + e.what();
    status = kExitFailed;
  }
  progress.Finish();

  int problems = 0;
  for (const FileSummary& f : summaries) {
    problems += f.problems;
    if (o.quiet) continue;
    out << f.name << ": " << f.linesConverted << (f.linesConverted == 1 ? " line" : " lines")
        << " converted";
    if (f.firstTimestamp) {
      out << ", " << IsoText(*f.firstTimestamp) << " to " << IsoText(*f.lastTimestamp);
    }
    if (f.problems > 0) out << ", " << f.problems << (f.problems == 1 ? " problem" : " problems");
    out << '\n';
  }
  if (!o.quiet) {
    if (o.all && summaries.empty() && status == kExitOk) {
      out << "No main logs (*lg.txt) found in " << platform::FolderOf(s.WDfilename) << '\n';
    }
    out << "Output folder: " << s.ConvertedFolder << '\n';
  }
  if (problems > 0) {
    err << "wd2brevlo-cli: " << problems << (problems == 1 ? " problem was" : " problems were")
        << " written to " << converter.ErrorLogPath() << '\n';
  }
  if (status != kExitOk) err << "wd2brevlo-cli: error: " << failure << '\n';
  return status;
}
