/*
 * Carries out a conversion run and keeps the error log that the months write to. RunConversion
 * checks that a main log is chosen and that the output folder exists. It then gathers the run's
 * main logs, one file or all of them in a folder, and hands them to the parallel or the
 * one-after-another conversion. Each month is converted by MonthConversion through ProcessFile.
 * Problems go through LogMessage, which appends to errorlog.txt in the output folder and counts
 * what was written.
 */
#include "conversion/converter.h"

#include <algorithm>

#include "conversion/errors.h"
#include "conversion/main_log_name.h"
#include "conversion/month_conversion.h"
#include "conversion/month_paths.h"
#include "conversion/month_run.h"
#include "platform/text_encoding.h"

Converter::Converter(platform::FileSystem& files) : files_(files) {}

std::string Converter::ErrorLogPath() const { return settings.ConvertedFolder + kErrorLogName; }

// The count only goes up once the line is written and the file closed. If the write fails, a
// TakenBack cut removes the partial line first. Any FileError becomes an ErrorLogError that ends
// with the lost message; a reason such as "disk full" gets a closing period.
void Converter::LogMessage(const std::string& msg, CutLine cut) {
  try {
    auto file = files_.OpenAppend(ErrorLogPath());
    try {
      file->Write(platform::EncodeForOutput(msg + "\r\n"));
    } catch (const platform::FileError&) {
      if (cut == CutLine::TakenBack) file->TakeBack();
      throw;
    }
    file->Close();
    ++problemsLogged_;
  } catch (const platform::FileError& error) {
    std::string reason = error.what();
    if (!reason.ends_with('.')) reason += '.';
    throw ErrorLogError("Cannot write the error log \"" + ErrorLogPath() + "\": " + reason +
                        " The message it should have recorded: " + msg);
  }
}

FileSummary Converter::ProcessFile(const std::string& Filename, ProgressSink& sink) {
  return MonthConversion(*this, settings, reading, sink).Run(Filename);
}

std::vector<FileSummary> Converter::RunConversion(ProgressSink& sink) {
  // The count starts again for each run. Trailing separators are stripped, so "/out/" is checked
  // as "/out"; a path that strips to nothing, such as "/", is checked as given.
  problemsLogged_ = 0;
  if (settings.WDfilename.empty()) {
    throw ConversionError("No Weather Display main log has been selected.");
  }
  std::string outputFolder = settings.ConvertedFolder;
  while (!outputFolder.empty() && platform::IsPathSeparator(outputFolder.back())) {
    outputFolder.pop_back();
  }
  if (!files_.FolderExists(outputFolder.empty() ? settings.ConvertedFolder : outputFolder)) {
    throw platform::FileError("The output folder \"" + outputFolder +
                              "\" does not exist. Create it and convert again.");
  }

  const std::vector<std::string> paths = MainLogsOfRun();
  // Months run in parallel only with more than one job, whole-month writing and more than one main
  // log.
  if (jobs > 1 && lineWriting == LineWriting::WholeMonth && paths.size() > 1) {
    return ConvertInParallel(*this, paths, sink);
  }
  return ConvertOneAfterAnother(*this, paths, sink);
}

// Without AllFiles the run holds the one selected log. Otherwise every name in its folder ending
// in lg.txt is taken. A comma-separated main log is added only when reading those forms is on and
// no listed name matches the text name made by swapping its ending for "lg.txt". An empty folder
// part is checked as ".".
std::vector<std::string> Converter::MainLogsOfRun() {
  if (!settings.AllFiles) return {settings.WDfilename};
  const std::string folder = platform::FolderOf(settings.WDfilename);
  if (!files_.FolderExists(folder.empty() ? "." : folder)) {
    throw platform::FileError("The folder \"" + folder + "\" does not exist.");
  }
  const std::vector<std::string> names = files_.ListFiles(folder);
  // A comma-separated main log stands for its month only when the text form
  // is missing.
  const auto isTextFormMissing = [&](const std::string& csvName) {
    const std::string textName =
        csvName.substr(0, csvName.size() - kCsvMainLogEnd.size()) + "lg.txt";
    return std::ranges::none_of(
        names, [&](const std::string& name) { return platform::MatchesMask(name, textName); });
  };
  std::vector<std::string> mainLogs;
  for (const std::string& name : names) {
    if (platform::MatchesMask(name, "*lg.txt") ||
        (readCsvForms && MainLogFormOf(name) == LogForm::Csv && isTextFormMissing(name))) {
      mainLogs.push_back(platform::JoinPath(folder, name));
    }
  }
  // Without monthOrder the logs keep the order of the folder listing.
  if (monthOrder) SortByMonth(mainLogs);
  return mainLogs;
}

std::vector<std::string> Converter::OutputLogsOf(const std::string& path) {
  const MonthPaths month = MonthPathsOf(path, settings, userLocale, readCsvForms);
  std::vector<std::string> logs = {month.logfilename};
  // The monthly log is always listed; the extra log only when HasExtraLog finds one for the month.
  if (HasExtraLog(month, files_)) logs.push_back(month.extralogfilename);
  return logs;
}

// Keeps everything up to the last separator and adds Converted and a separator, so "/opt/app/cli"
// gives "/opt/app/Converted/"; a bare name with no separator gives just "Converted/".
std::string ConvertedFolderBeside(const std::string& executablePath) {
  std::size_t cut = executablePath.size();
  while (cut > 0 && !platform::IsPathSeparator(executablePath[cut - 1])) --cut;
  return executablePath.substr(0, cut) + "Converted" + platform::kPathSeparator;
}
