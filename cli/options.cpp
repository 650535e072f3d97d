/*
 * Builds the command-line parser with CLI11 and turns its result into settings. AddOptions binds
 * every option to a field of Options, and AddUnitOption turns the unit word tables into options
 * whose help and checks come from the tables. ParseOptions then parses, picks the locale (the
 * named one, or the system's), copies its separators into the converter, and applies the
 * one-character overrides last so that they win. It returns an exit status when the run must stop
 * there (help, version or a usage error), and nothing when the caller should go on.
 */
#include "cli/options.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "cli/cli.h"
#include "conversion/locale_values.h"
#include "platform/locale.h"
#include "platform/text_encoding.h"

namespace {

// The words of the unit options, each with the choice it stands for.
template <typename Unit>
struct UnitWord {
  std::string_view word;
  Unit unit;
};
// "auto" maps to an empty choice; the command line then takes the unit system from each main log's
// pressure column.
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
// "in" is also a pressure word; each option searches only its own table, so the two never clash.
constexpr UnitWord<RainfallUnit> kRainWords[] = {{"mm", RainfallUnit::Millimetres},
                                                 {"in", RainfallUnit::Inches}};

// The entry of words whose word is text, in any case; nothing for none.
template <typename Unit>
const UnitWord<Unit>* FindWord(std::span<const UnitWord<Unit>> words, std::string_view text) {
  for (const UnitWord<Unit>& entry : words) {
    // std::ranges::equal also compares lengths, so "MS" matches "ms" but "m" matches nothing.
    if (std::ranges::equal(entry.word, text, [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        })) {
      // The entry lies in a table at namespace scope, so the pointer stays valid after the call.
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
  // A view of a table with static storage, captured by value below, so both lambdas stay valid
  // after this function returns.
  const std::span<const UnitWord<Unit>> words(table);
  std::string choices, byDefault;
  for (const UnitWord<Unit>& entry : words) {
    if (!choices.empty()) choices += '|';
    choices += entry.word;
    // The default shown in help is the word whose unit target already holds; if o.source holds
    // nothing, --source shows "auto".
    if (entry.unit == target) byDefault = entry.word;
  }
  // The function runs only on text the check below has accepted, so FindWord always finds an entry
  // there; target is captured by reference, so the Options object must outlive the parse.
  app.add_option_function<std::string>(
         name, [&target, words](const std::string& text) { target = FindWord(words, text)->unit; },
         what + " (default " + byDefault + ")")
      ->type_name(choices)
      ->check(CLI::Validator(
          [words, choices](std::string& text) -> std::string {
            // An empty string accepts the text; any other string is the error CLI11 reports, which
            // ends in a usage status.
            if (FindWord(words, text)) return {};
            return "\"" + text + "\" is not one of " + choices;
          },
          ""));
}

void AddOptions(CLI::App& app, Options& o) {
  app.add_flag("--all", o.all,
               "Convert every main log (*lg.txt, or *lgcsv.csv without it) in MAIN_LOG's folder, "
               "by year and month");
  AddUnitOption(app, "--source", o.source, kSourceWords, "Unit system of the Weather Display logs");
  AddUnitOption(app, "--wind", o.wind, kWindWords, "Wind unit");
  AddUnitOption(app, "--temp", o.temp, kTempWords, "Temperature unit");
  AddUnitOption(app, "--pressure", o.pressure, kPressureWords, "Pressure unit");
  AddUnitOption(app, "--rain", o.rain, kRainWords, "Rain unit");
  // default_str only sets the text shown in help; the value used when --output is absent is
  // whatever o.output already holds.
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
                 "backward time stamps, companions read, lines of another month) to this CSV "
                 "file");
  // Kept so that --merge can exclude it: giving both is a parse error, which ParseOptions turns
  // into kExitUsage.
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
  // CLI::Range rejects 0 and anything over 256 at parse time, so jobs never reaches the converter
  // outside that range.
  app.add_option("--jobs", o.jobs,
                 "Main logs converted at once with --all; the output, the error log and the "
                 "summary are the same as with 1 (default: the number of cores)")
      ->type_name("N")
      ->check(CLI::Range(1u, 256u));
  app.add_flag("-q,--quiet", o.quiet, "Print only warnings and errors");
  app.add_option("MAIN_LOG", o.mainLog,
                 "Weather Display main log, such as 12013lg.txt or 12013lgcsv.csv (with --all, "
                 "also its folder)")
      ->required();
}

// Overrides a separator; an override must be one character.
void OverrideSeparator(std::string& target, const std::string& value, const char* option) {
  // An empty value means the option was not given, and the separator taken from the locale stays.
  if (value.empty()) return;
  // Counts UTF-8 characters, not bytes, so a multi-byte separator is accepted while ";;" is
  // refused.
  if (platform::Utf8Length(value) != 1)
    throw CLI::ValidationError(option, "must be exactly one character");
  target = value;
}

}  // namespace

std::optional<int> ParseOptions(int argc, const char* const* argv, std::ostream& out,
                                std::ostream& err, Options& o, Converter& converter) {
  CLI::App app{"Converts Weather Display monthly logs into Brevlo monthly and extra logs.",
               "wd2brevlo-cli"};
  // WD2BREVLO_VERSION is joined to the literal at compile time, so the build must define it as a
  // string literal.
  app.set_version_flag("--version", "wd2brevlo-cli " WD2BREVLO_VERSION);
  // The same options everywhere; on Windows "/" would otherwise start an
  // option, and a path such as /data/12013lg.txt would be taken for one.
  app.allow_windows_style_options(false);
  AddOptions(app, o);
  // The descriptions start in one column, set apart from the longest option
  // ("--replace Excludes: --merge") by more than one blank.
  app.get_formatter()->column_width(34);
  // The numbers here are kExitOk, kExitProblems, kExitFailed and kExitUsage from cli.h and must
  // change with them.
  app.footer(
      "Exit status: 0 the run completed and wrote nothing to the error log; 3 the run completed "
      "but wrote problems to the error log; 1 a failure ended the run; 2 usage error.");

  ConversionSettings& s = converter.settings;
  try {
    app.parse(argc, argv);
    const platform::LocaleInfo locale =
        o.locale.empty() ? platform::SystemDefaultLocale() : platform::NamedLocale(o.locale);
    // Without --locale the settings take the system default locale while userLocale below takes
    // platform::UserLocale(); with --locale both come from the named one.
    ApplySystemSeparators(s, locale);
    converter.userLocale = MakeUserLocaleFormat(o.locale.empty() ? platform::UserLocale() : locale);
    // The overrides come after the locale so that an explicit option always wins; --decimal-sep
    // goes to both the settings and userLocale, since it is used for reading as well as writing.
    OverrideSeparator(s.ListSep, o.listSep, "--list-sep");
    OverrideSeparator(s.DecimalSep, o.decimalSep, "--decimal-sep");
    OverrideSeparator(converter.userLocale.decimalSeparator, o.decimalSep, "--decimal-sep");
    OverrideSeparator(converter.userLocale.dateSeparator, o.dateSep, "--date-sep");
    OverrideSeparator(converter.userLocale.timeSeparator, o.timeSep, "--time-sep");
  } catch (const CLI::ParseError& e) {
    // app.exit prints the help, version or error text and returns 0 only for help and version,
    // which become kExitOk; every real parse error becomes kExitUsage.
    return app.exit(e, out, err) == 0 ? kExitOk : kExitUsage;
  } catch (const std::runtime_error& e) {  // an unknown --locale
    err << "wd2brevlo-cli: " << e.what() << '\n';
    return kExitUsage;
  }
  // Nothing returned: RunCli goes on to check the main log and convert.
  return std::nullopt;
}
