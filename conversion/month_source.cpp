#include "conversion/month_source.h"

#include <exception>

#include "conversion/companion_lines.h"
#include "conversion/errors.h"
#include "conversion/main_line.h"

CompanionLog::CompanionLog(platform::FileSystem& files, std::string path, LineConversion convert,
                           Announce announce)
    : files_(files),
      path_(std::move(path)),
      exists_(files.FileExists(path_)),
      convert_(convert),
      announce_(announce) {}

void CompanionLog::Open(ProgressSink& sink, std::string& line) {
  (sink.*announce_)(exists_ ? name() : std::string());
  if (!exists_) return;
  reader_ = std::make_unique<LineReader>(files_.OpenRead(path_));
  reader_->ReadLine(line);
}

void CompanionLog::ConvertNextLine(std::string& line, FieldList& fields,
                                   const ConversionSettings& settings, CurrentReading& reading) {
  reader_->ReadLine(line);
  ReplaceDecimalPointsInPlace(line, settings.DecimalSepStr());
  fields.SplitTaking(line);
  convert_(fields, settings, reading);
}

void CompanionLog::DropLine(std::string& line) { reader_->ReadLine(line); }

MonthSource::MonthSource(platform::FileSystem& files, std::string mainLog, const MonthPaths& paths,
                         SourceProblem problem)
    : files_(files),
      path_(std::move(mainLog)),
      name_(platform::FileNameOf(path_)),
      year_(paths.year),
      month_(paths.month),
      problem_(std::move(problem)) {
  companions_.reserve(2);
  companions_.emplace_back(files, paths.indoorlog, ConvertIndoorLine,
                           &ProgressSink::updateindoorfilename);
  companions_.emplace_back(files, paths.vantagelog, ConvertVantageLine,
                           &ProgressSink::updatevantagefilename);
}

void MonthSource::Open(ProgressSink& sink) {
  main_ = std::make_unique<LineReader>(files_.OpenRead(path_));
  main_->ReadLine(text_);
  for (CompanionLog& companion : companions_) companion.Open(sink, text_);
}

void MonthSource::ReadMainLine(const ConversionSettings& settings) {
  // Counted before reading, so that a line that cannot be read is reported
  // with its own number.
  ++line_;
  tooLong_.reset();
  try {
    main_->ReadLine(text_);
  } catch (const ConversionError& error) {
    tooLong_ = error.what();
  }
  ReplaceDecimalPointsInPlace(text_, settings.DecimalSepStr());
  fields_.SplitTaking(text_);
}

Timestamp MonthSource::ConvertMainLine(const ConversionSettings& settings,
                                       const UserLocaleFormat& locale, CurrentReading& reading) {
  if (tooLong_) throw ConversionError(*tooLong_);
  return ::ConvertMainLine(fields_, year_, month_, settings, locale, reading);
}

void MonthSource::ConvertCompanionLines(const ConversionSettings& settings,
                                        CurrentReading& reading) {
  for (CompanionLog& companion : companions_) {
    if (!companion.exists()) continue;
    try {
      companion.ConvertNextLine(text_, fields_, settings, reading);
    } catch (const std::exception& error) {
      problem_(companion.name(), error.what());
    }
  }
}

void MonthSource::DropCompanionLines() {
  for (CompanionLog& companion : companions_) {
    if (!companion.exists()) continue;
    try {
      companion.DropLine(text_);
    } catch (const std::exception& error) {
      problem_(companion.name(), error.what());
    }
  }
}

void MonthSource::Close() {
  main_.reset();
  for (CompanionLog& companion : companions_) companion.Close();
}
