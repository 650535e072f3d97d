#include "cli/cli.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/report.h"
#include "cli/terminal_progress.h"
#include "conversion/converter.h"
#include "conversion/errors.h"
#include "conversion/main_log_name.h"
#include "conversion/source_units.h"
#include "platform/text_encoding.h"

namespace {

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
           "four-digit year followed by lg.txt or lgcsv.csv, such as 12013lg.txt\n";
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
  return DetectSourceUnits(files, path, MainLogFormOf(platform::FileNameOf(path)))
      .value_or(SourceUnitSystem::US);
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
  const std::optional<SourceUnitSystem> detected =
      DetectSourceUnits(files, path, MainLogFormOf(fileName));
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
// that ended it early, if any, with the main logs whose months it left as
// they were (those after the one in hand, and that one unless it was
// written line by line).
struct RunOutcome {
  std::vector<FileSummary> summaries;
  std::optional<std::string> failure;
  std::vector<std::string> leftAsTheyWere;
};

// The names of the run's main logs after the first done ones; none when they
// cannot be listed.
std::vector<std::string> MainLogsAfter(Converter& converter, std::size_t done) {
  std::vector<std::string> names;
  try {
    const std::vector<std::string> paths = converter.MainLogsOfRun();
    for (std::size_t i = done; i < paths.size(); ++i) {
      names.push_back(platform::FileNameOf(paths[i]));
    }
  } catch (const std::exception&) {
  }
  return names;
}

RunOutcome Convert(Converter& converter, const Options& o, std::ostream& out, std::ostream& err,
                   bool showProgress, platform::FileSystem& files) {
  TerminalProgress progress(err, showProgress && !o.quiet);
  RunOutcome outcome;
  // The file in hand, named when a failure in it ends the run.
  std::string current;
  converter.afterFile = [&](const FileSummary& summary) {
    progress.EndFile(summary.linesRead, summary.endedAtLine == 0);
    outcome.summaries.push_back(summary);
    current.clear();
  };
  converter.beforeFile = [&](const std::string& path, std::size_t position, std::size_t count) {
    current = platform::FileNameOf(path);
    AdviseOnSourceUnits(path, o, progress, out, err, files);
    progress.StartFile(o.all ? position : 0, o.all ? count : 0, FileSize(path));
  };
  converter.skipBadLines = o.skipBadLines;
  converter.readCsvForms = true;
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
    // A month written line by line was changed up to the failure.
    const bool lineByLine = converter.lineWriting == LineWriting::PerLine && !o.merge;
    outcome.leftAsTheyWere = MainLogsAfter(converter, outcome.summaries.size() + lineByLine);
  }
  // A run over a folder that holds no main log converted nothing: a failure.
  if (o.all && outcome.summaries.empty() && !outcome.failure) {
    outcome.failure =
        "No main logs (*lg.txt) found in " + platform::FolderOf(converter.settings.WDfilename);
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
    if (!outcome.leftAsTheyWere.empty()) {
      out << "The run ended early; these months are left as they were:";
      for (const std::string& name : outcome.leftAsTheyWere) out << ' ' << name;
      out << '\n';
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
  converter.monthOrder = true;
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
