/*
 * Reads one month's logs in step: the main log line by line, the indoor and vantage companions
 * paired with it by position, and an optional extra-sensors log matched by time stamp. The calls
 * go in this order: Open, then for each main line ReadMainLine, ConvertMainLine, then
 * ConvertCompanionLines or DropCompanionLines, then Finish and Close. The main log and its
 * companions share one text buffer and one field list, so converting the companions replaces the
 * main line's fields. Problems in companion lines go to the SourceProblem callback and reading
 * goes on.
 */
#include "conversion/month_source.h"

#include <exception>

#include "conversion/companion_lines.h"
#include "conversion/csv_line.h"
#include "conversion/errors.h"
#include "conversion/main_line.h"

CompanionLog::CompanionLog(platform::FileSystem& files, std::string path, LogForm form,
                           LineConversion convert, Announce announce)
    : files_(files),
      path_(std::move(path)),
      exists_(files.FileExists(path_)),
      form_(form),
      convert_(convert),
      announce_(announce) {}

// A missing companion is still announced, with an empty name, so the sink clears any name left
// from an earlier month.
void CompanionLog::Open(ProgressSink& sink, std::string& line) {
  (sink.*announce_)(exists_ ? name() : std::string());
  if (!exists_) return;
  reader_ = std::make_unique<LineReader>(files_.OpenRead(path_));
  // The header line is read into the shared buffer and thrown away; the next read overwrites it.
  reader_->ReadLine(line);
}

void CompanionLog::ConvertNextLine(std::string& line, FieldList& fields,
                                   const ConversionSettings& settings, CurrentReading& reading) {
  reader_->ReadLine(line);
  // CSV lines are turned into the text form first, so the same decimal replacement and splitting
  // serve both forms.
  if (form_ == LogForm::Csv) CsvLineToText(line, csvBuffer_);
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
      form_(paths.form),
      problem_(std::move(problem)),
      extraSensorsPath_(paths.extrasensorslog),
      extraSensorsExists_(files.FileExists(extraSensorsPath_)) {
  // The order of these two emplacements gives the indices kIndoor (0) and kVantage (1) used in the
  // header.
  companions_.reserve(2);
  companions_.emplace_back(files, paths.indoorlog, LogForm::Text, ConvertIndoorLine,
                           &ProgressSink::updateindoorfilename);
  const std::string vantage = VantageLogToRead(paths, files);
  // The CSV form is chosen only when the path picked is the vantage CSV log; any other path is
  // read as text.
  companions_.emplace_back(files, vantage,
                           vantage == paths.vantagelogcsv ? LogForm::Csv : LogForm::Text,
                           ConvertVantageLine, &ProgressSink::updatevantagefilename);
}

std::string MonthSource::ExtraSensorsLogRead() const {
  return extraSensorsExists_ ? platform::FileNameOf(extraSensorsPath_) : std::string();
}

void MonthSource::Open(ProgressSink& sink, const ConversionSettings& settings,
                       const UserLocaleFormat& locale) {
  main_ = std::make_unique<LineReader>(files_.OpenRead(path_));
  main_->ReadLine(text_);
  for (CompanionLog& companion : companions_) companion.Open(sink, text_);
  if (extraSensorsExists_) {
    // Problems are reported with the extra-sensors log's own file name and the line number it
    // passes.
    extraSensors_.emplace(std::make_unique<LineReader>(files_.OpenRead(extraSensorsPath_)),
                          settings, locale, [this](std::int32_t line, const std::string& message) {
                            problem_(ExtraSensorsLogRead(), line, message);
                          });
  }
}

void MonthSource::ReadMainLine(const ConversionSettings& settings) {
  // Counted before reading, so that a line that cannot be read is reported
  // with its own number.
  ++line_;
  tooLong_.reset();
  // A line too long to keep does not throw here. Its message is held so that the line is still
  // counted and its companion lines can still be dropped.
  try {
    main_->ReadLine(text_);
  } catch (const ConversionError& error) {
    tooLong_ = error.what();
  }
  if (form_ == LogForm::Csv) CsvLineToText(text_, csvBuffer_);
  ReplaceDecimalPointsInPlace(text_, settings.DecimalSepStr());
  fields_.SplitTaking(text_);
}

Timestamp MonthSource::ConvertMainLine(const ConversionSettings& settings,
                                       const UserLocaleFormat& locale, CurrentReading& reading) {
  // The read failure held by ReadMainLine surfaces only now, as a conversion failure of this line.
  if (tooLong_) throw ConversionError(*tooLong_);
  const Timestamp timestamp = ::ConvertMainLine(fields_, year_, month_, settings, locale, reading);
  // own_ is kept for the extra-sensors match in ConvertCompanionLines, so this call must come
  // first.
  own_ = OwnTimestamp(fields_, timestamp);
  otherMonth_.Add(line_, own_, timestamp);
  return timestamp;
}

void MonthSource::ConvertCompanionLines(const ConversionSettings& settings,
                                        CurrentReading& reading) {
  for (CompanionLog& companion : companions_) {
    if (!companion.exists()) continue;
    try {
      // This reuses text_ and fields_, so the main line's fields are gone afterwards. A failure
      // here is recorded, and the other companions are still converted.
      companion.ConvertNextLine(text_, fields_, settings, reading);
    } catch (const std::exception& error) {
      problem_(companion.name(), line_, error.what());
    }
  }
  if (extraSensors_) extraSensors_->Match(own_, reading);
}

void MonthSource::DropCompanionLines() {
  for (CompanionLog& companion : companions_) {
    if (!companion.exists()) continue;
    try {
      // A line is read even for a passed-over main line, so the n-th companion line stays with the
      // n-th main line.
      companion.DropLine(text_);
    } catch (const std::exception& error) {
      problem_(companion.name(), line_, error.what());
    }
  }
}

void MonthSource::Finish() {
  if (extraSensors_) extraSensors_->ReadRest();
}

void MonthSource::Close() {
  main_.reset();
  for (CompanionLog& companion : companions_) companion.Close();
  extraSensors_.reset();
}
