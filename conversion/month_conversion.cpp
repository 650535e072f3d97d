/*
 * Converts one month's main log, with its companion logs, into the month's output files. Begin
 * builds the MonthSource and MonthOutput from the month's paths. ConvertLines then reads each main
 * line, converts its companions and forms the output lines, and Release commits and verifies the
 * files once. Log puts out the lines formed so far before it records a problem, and a bad main
 * line is either skipped or ends the month.
 */
#include "conversion/month_conversion.h"

#include <exception>

#include "conversion/extra_sensors_log.h"

MonthConversion::MonthConversion(Converter& converter, ConversionSettings& settings,
                                 CurrentReading& reading, ProgressSink& sink, bool deferred)
    : c_(converter), s_(settings), r_(reading), sink_(sink), problems_(converter, deferred) {}

void MonthConversion::ConvertLines() {
  Timestamp timestamp;
  do {
    // A skipped line still reaches the AtEnd test, because continue in a do-while jumps to its
    // condition.
    if (!NextReading(timestamp)) continue;
    source_->ConvertCompanionLines(s_, r_);
    output_->Form(source_->line(), timestamp, r_);
  } while (!source_->AtEnd());
  source_->Finish();
  output_->PutFormedLines();
}

FileSummary MonthConversion::Run(const std::string& mainLog) {
  Convert(mainLog);
  return Release();
}

void MonthConversion::Convert(const std::string& mainLog) {
  Begin(mainLog);
  // When the output cannot begin, nothing is read and the summary keeps only what Begin set.
  if (!output_->Begin()) return;
  try {
    source_->Open(sink_, s_, c_.userLocale);
    ConvertLines();
  } catch (const ErrorLogError&) {
    throw;  // ends the run; there is nowhere to record it
  } catch (const std::exception& error) {
    source_->Close();
    // Any other failure ends the loop, including a bad line that NextReading rethrows. The month
    // is still closed and finished with the lines formed before it.
    Log(source_->name(), error.what());
  }
  source_->Close();
  summary_.linesRead = source_->line();
  summary_.otherMonth = source_->otherMonth();
  output_->Finish();
}

void MonthConversion::Begin(const std::string& mainLog) {
  summary_.name = platform::FileNameOf(mainLog);
  const MonthPaths paths = MonthPathsOf(mainLog, s_, c_.userLocale, c_.readCsvForms);
  source_.emplace(c_.Files(), mainLog, paths,
                  [this](const std::string& file, std::int32_t line, const std::string& message) {
                    Log(file, line, message);
                  });
  summary_.year = paths.year;
  summary_.month = paths.month;
  summary_.indoorLog = source_->IndoorLogRead();
  summary_.vantageLog = source_->VantageLogRead();
  summary_.extraSensorsLog = source_->ExtraSensorsLogRead();

  // Values that only the companions set start from 0 in every file, so that a
  // month without them never repeats another month's readings.
  r_.insideTemp = 0;
  r_.InHumidity = 0;
  r_.UVvalue = 0;
  r_.SolarRadvalue = 0;
  r_.soilTemp[1] = 0;
  r_.soilMoisture[1] = 0;
  ResetExtraSensors(r_);
  s_.DeriveDecimalPlaces();

  const OutputChoices choices{c_.lineWriting, c_.mergeExisting, c_.verify};
  output_.emplace(c_.Files(), paths, source_->HasExtraLog(), s_, c_.userLocale, choices, problems_,
                  summary_);
}

bool MonthConversion::NextReading(Timestamp& timestamp) {
  try {
    source_->ReadMainLine(s_);
    if (source_->line() % 100 == 0) ReportProgress();
    timestamp = source_->ConvertMainLine(s_, c_.userLocale, r_);
    return true;
  } catch (const platform::FileError&) {
    throw;  // the file cannot be read on: the month ends either way
  } catch (const std::exception& error) {
    if (!c_.skipBadLines) {
      summary_.endedAtLine = source_->line();
      // Records whether the main log had lines after the one that ended the month.
      summary_.linesAfterEnd = !source_->AtEnd();
      throw;
    }
    Log(source_->name(), error.what());
    ++summary_.linesSkipped;
    source_->DropCompanionLines();
    return false;
  }
}

void MonthConversion::ReportProgress() {
  output_->PutFormedLines();
  sink_.updatebytesread(source_->BytesRead());
  sink_.updatecount(source_->line());
  sink_.ProcessWindowEvents();
}

void MonthConversion::Log(const std::string& file, const std::string& message) {
  Log(file, source_->line(), message);
}

void MonthConversion::Log(const std::string& file, std::int32_t line, const std::string& message) {
  output_->PutFormedLines();
  problems_.Add(file, line, message);
}

FileSummary MonthConversion::Release() {
  // Runs before the commit as well, so that a Release called again after an ErrorLogError goes on
  // with the kept lines. The later call writes what Commit and Verify recorded.
  problems_.WriteDeferred();
  // Once only, also when the error log fails and Release is called again.
  if (!released_) {
    released_ = true;
    if (!summary_.leftAsItWas) {
      output_->Commit();
      output_->Verify();
    }
    problems_.WriteDeferred();
  }
  summary_.problems = problems_.count();
  return summary_;
}
