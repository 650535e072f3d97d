#include "conversion/converter.h"

#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "conversion/errors.h"
#include "conversion/fields.h"
#include "conversion/line_reader.h"
#include "conversion/main_log_name.h"
#include "conversion/month_file.h"
#include "conversion/month_merge.h"
#include "conversion/month_verify.h"
#include "conversion/numbers.h"
#include "conversion/ordered_jobs.h"
#include "conversion/units.h"
#include "conversion/writers.h"
#include "platform/text_encoding.h"
#include "uWxUtils/uWxUtils.h"

namespace {

struct SplitPath {
  std::string folder;  // without a closing separator
  std::string name;
};

SplitPath Split(const std::string& path) {
  return {platform::FolderOf(path), platform::FileNameOf(path)};
}

using platform::JoinPath;

std::string InvalidDateMessage(const Timestamp& t, const UserLocaleFormat& locale) {
  const std::string& d = locale.dateSeparator;
  const std::string& c = locale.timeSeparator;
  return "'" + std::to_string(t.year) + d + std::to_string(t.month) + d + std::to_string(t.day) +
         " " + std::to_string(t.hour) + c + std::to_string(t.minute) + c + "0" +
         locale.decimalSeparator + "0' is not a valid date and time";
}

// The month of a main log and the paths of its companions and output logs.
struct MonthPaths {
  int year = 0, month = 0;
  std::string indoorlog, vantagelog;
  std::string logfilename, extralogfilename;
};

MonthPaths MonthPathsOf(const std::string& mainLog, const ConversionSettings& s,
                        const UserLocaleFormat& locale) {
  const SplitPath path = Split(mainLog);
  const MainLogName name = ReadMainLogName(path.name);
  const Timestamp firstDay{name.year, name.month, 1, 0, 0};
  if (!IsValidTimestamp(firstDay)) throw ConversionError(InvalidDateMessage(firstDay, locale));
  return {name.year,
          name.month,
          JoinPath(path.folder, name.monthYear + "indoorlog.txt"),
          JoinPath(path.folder, name.monthYear + "vantagelog.txt"),
          GetLogFileName(firstDay, s, locale),
          GetExtraLogFileName(firstDay, s)};
}

// A source temperature in the output unit, for the dew point and the
// companions' temperatures: converted only when the two units differ.
double CompanionTemperature(double value, const ConversionSettings& s) {
  const bool sourceF = s.WDunits == SourceUnitSystem::US;
  const bool outputF = s.TempUnit == TemperatureUnit::Fahrenheit;
  if (sourceF && !outputF) return FtoC(NarrowToFloat(value));
  if (!sourceF && outputF) return CtoF(NarrowToFloat(value));
  return value;
}

// A main-log value in every unit its quantity can be written in. Every unit
// is computed whichever one is written, so that a value too large for any
// of them fails its line whatever the chosen unit.
struct WindSpeeds {
  float ms, mph, kmh, kts;

  float In(WindSpeedUnit unit) const {
    switch (unit) {
      case WindSpeedUnit::MetresPerSecond:
        return ms;
      case WindSpeedUnit::MilesPerHour:
        return mph;
      case WindSpeedUnit::KilometresPerHour:
        return kmh;
      case WindSpeedUnit::Knots:
        break;
    }
    return kts;
  }
};

struct Temperatures {
  float c, f;
  float In(TemperatureUnit unit) const { return unit == TemperatureUnit::Celsius ? c : f; }
};

struct Pressures {
  float mb, inHg;
  float In(PressureUnit unit) const { return unit == PressureUnit::InchesOfMercury ? inHg : mb; }
};

struct Rainfalls {
  float mm, in;
  float In(RainfallUnit unit) const { return unit == RainfallUnit::Millimetres ? mm : in; }
};

WindSpeeds WindFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) {
    return {.ms = MPHtoMS(value), .mph = value, .kmh = MPHtoKPH(value), .kts = MPHtoKTS(value)};
  }
  return {.ms = KTStoMS(value), .mph = KTStoMPH(value), .kmh = KTStoKPH(value), .kts = value};
}

Temperatures TemperatureFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) return {.c = FtoC(value), .f = value};
  return {.c = value, .f = CtoF(value)};
}

Pressures PressureFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) return {.mb = INtoMB(value), .inHg = value};
  return {.mb = value, .inHg = NarrowToFloat(MBToIn(value))};
}

Rainfalls RainFrom(float value, SourceUnitSystem source) {
  if (source == SourceUnitSystem::US) return {.mm = InToMm(value), .in = value};
  return {.mm = value, .in = NarrowToFloat(TWxUtils::MmToIn(value))};
}

// A rain amount of the source (inches for US, millimetres for metric) in the
// chosen unit, converted only when the two differ: evapotranspiration, which
// the vantage companion gives in the source's rain unit and the monthly log
// holds in the log's rain unit.
float RainfallIn(float value, SourceUnitSystem source, RainfallUnit unit) {
  const bool sourceInches = source == SourceUnitSystem::US;
  const bool outputInches = unit == RainfallUnit::Inches;
  if (sourceInches && !outputInches) return InToMm(value);
  if (!sourceInches && outputInches) return NarrowToFloat(TWxUtils::MmToIn(value));
  return value;
}

// A temperature the converter computes in °C (wind chill, apparent
// temperature), in the chosen unit. Converted only for °F.
float DerivedTemperatureIn(float celsius, TemperatureUnit unit) {
  if (unit == TemperatureUnit::Celsius) return celsius;
  return NarrowToFloat(TWxUtils::CToF(celsius));
}

// The values of a main-log line as read, in the source units, but for the
// time stamp.
struct MainLineValues {
  float temp = 0;
  std::int32_t humidity = 0;
  double dewpoint = 0;
  float press = 0, wind = 0, gust = 0;
  float rain = 0, raintotal = 0, heat = 0;
};

// The conversion of one main log with its companions.
class FileConversion {
 public:
  // Converts with settings and reading; with deferred, its error-log lines
  // are kept there until Release instead of being written at once.
  FileConversion(Converter& converter, ConversionSettings& settings, CurrentReading& reading,
                 platform::FileSystem& files, ProgressSink& sink,
                 std::vector<std::string>* deferred = nullptr)
      : c_(converter), s_(settings), r_(reading), files_(files), sink_(sink), deferred_(deferred) {}

  // Converts the month: Convert, then Release.
  FileSummary Run(const std::string& Filename);
  // Converts the month; a month written whole is not committed yet.
  void Convert(const std::string& Filename);
  // Writes the deferred error-log lines and commits the month's files.
  // Returns what the month did. After an ErrorLogError, calling it again
  // goes on with the line that could not be written.
  FileSummary Release();
  // Whether a file of the month written whole could not be written.
  bool WriteFailed() const {
    return (logFile_ && logFile_->failed()) || (extraFile_ && extraFile_->failed());
  }

 private:
  void Prepare(const std::string& Filename);
  void ConvertLines();
  // The main line: its time stamp and values read in the source units, converted into every unit,
  // stored in the chosen ones.
  struct ConvertedValues {
    WindSpeeds wind, gust;
    Pressures press;
    Temperatures temp, heat;
    Rainfalls rain, raintotal;
    // Computed from the above, in °C; the dew point in the chosen unit.
    float chillC = 0, apptempC = 0;
    double dewpoint = 0;
  };
  void ConvertMainLine();
  MainLineValues ReadMainLine();
  ConvertedValues ConvertedMainLine(const MainLineValues& v) const;
  void StoreMainLine(const ConvertedValues& v);
  // Reads and splits the next main line, reporting progress every 100 lines.
  void ReadNextMainLine();
  // Passes over the main line in hand and the companions' lines for it.
  void SkipLine(const std::string& message);
  void DropLine(LineReader* companion, const std::string& path);
  void ConvertIndoorLine();
  void ConvertVantageLine();
  void FormLines();
  void AppendFormedLines();
  // Appends a formed line to its log, or with a merge takes it into the
  // merge; returns the failure that kept it out, whole or in part.
  std::optional<std::string> PutFormedLine(const std::unique_ptr<MonthFile>& file,
                                           const std::string& path,
                                           std::optional<MonthMerge>& merge, std::string& line,
                                           const std::optional<std::string>& formFailure,
                                           const Timestamp& timestamp);
  // With a merge: reads the existing logs; false, after logging why, when
  // the month is to be left as it was.
  bool ReadExistingLogs();
  // Once the lines are converted: writes the merged logs into the month's
  // files.
  void WriteMergedLogs();
  // Once the month's files are in place: checks what was written.
  void VerifyMonth();
  // Writes the error-log lines kept for the release.
  void WriteDeferred();
  static void WriteMerged(MonthMerge& merge, MonthFile& file);
  void Verify(const MonthVerification& check, const std::string& path, const MonthMerge* merge);
  // One formed line into its file; the failure of that line, if any.
  std::optional<std::string> Append(const std::unique_ptr<MonthFile>& file,
                                    const std::string& Filename, const std::string& line,
                                    const std::optional<std::string>& formFailure);
  // A month written whole: its files take their targets' places, each
  // reported once when it cannot.
  void CommitMonth();
  void Log(const std::string& name, const std::string& message);
  void Log(const std::string& name, std::int32_t line, const std::string& message);
  // Adds a line to the error log, or with deferred keeps it for the release.
  void Record(std::string text);

  Converter& c_;
  ConversionSettings& s_;
  CurrentReading& r_;
  platform::FileSystem& files_;
  ProgressSink& sink_;
  std::vector<std::string>* deferred_;
  std::size_t deferredLogged_ = 0;
  bool released_ = false;

  SplitPath path_;
  int fileyear_ = 0;
  int filemonth_ = 0;
  std::string indoorlog_, vantagelog_;
  bool indoorlogexists_ = false, vantagelogexists_ = false;
  std::string logfilename_, extralogfilename_;
  // The month's files when they are written whole, else none.
  std::unique_ptr<MonthFile> logFile_, extraFile_;
  std::int32_t numrecords_ = 0;
  Timestamp timestamp_;
  std::unique_ptr<LineReader> main_, indoor_, vantage_;
  std::string line_;
  FieldList fields_;
  // The output lines of the readings since the last appending. Lines are
  // formed for several readings in a row and then appended in a row, which
  // keeps each loop's code and data in the caches between the system calls
  // of the appending. Everything else that reaches a file or the progress
  // display first appends these, so nothing changes its order.
  struct FormedLines {
    std::int32_t line = 0;
    Timestamp timestamp;
    std::string log, extra;
    std::optional<std::string> logFailure, extraFailure;
  };
  static constexpr std::size_t kFormedAhead = 32;
  WriterMemo writerMemo_;
  std::vector<FormedLines> formed_ = std::vector<FormedLines>(kFormedAhead);
  std::size_t formedCount_ = 0;
  // With Converter::mergeExisting, the month's logs; with Converter::verify,
  // what their converted lines were formed from.
  std::optional<MonthMerge> logMerge_, extraMerge_;
  std::optional<MonthVerification> logCheck_, extraCheck_;
  FileSummary summary_;
};

void FileConversion::Log(const std::string& name, const std::string& message) {
  AppendFormedLines();
  Log(name, numrecords_, message);
}

void FileConversion::Log(const std::string& name, std::int32_t line, const std::string& message) {
  Record(name + " line " + std::to_string(line) + ": " + message);
}

void FileConversion::Record(std::string text) {
  if (deferred_) {
    deferred_->push_back(std::move(text));
  } else {
    c_.LogMessage(text);
  }
  ++summary_.problems;
}

void FileConversion::Prepare(const std::string& Filename) {
  path_ = Split(Filename);
  summary_.name = path_.name;
  const MonthPaths month = MonthPathsOf(Filename, s_, c_.userLocale);
  fileyear_ = month.year;
  filemonth_ = month.month;
  indoorlog_ = month.indoorlog;
  vantagelog_ = month.vantagelog;
  indoorlogexists_ = files_.FileExists(indoorlog_);
  vantagelogexists_ = files_.FileExists(vantagelog_);
  summary_.year = fileyear_;
  summary_.month = filemonth_;
  logfilename_ = month.logfilename;
  extralogfilename_ = month.extralogfilename;

  // Values that only the companions set start from 0 in every file, so that a
  // month without them never repeats another month's readings.
  r_.insideTemp = 0;
  r_.InHumidity = 0;
  r_.UVvalue = 0;
  r_.SolarRadvalue = 0;
  r_.soilTemp[1] = 0;
  r_.soilMoisture[1] = 0;
  s_.DeriveDecimalPlaces();

  const LogSeparators separators = LogSeparators::Of(s_, c_.userLocale);
  if (c_.verify) {
    logCheck_.emplace(LogKind::Monthly, separators, fileyear_, filemonth_);
    if (vantagelogexists_) extraCheck_.emplace(LogKind::Extra, separators, fileyear_, filemonth_);
  }
  if (c_.mergeExisting) {
    logMerge_.emplace(logfilename_, FieldsOf(LogKind::Monthly), separators, fileyear_, filemonth_);
    if (vantagelogexists_) {
      extraMerge_.emplace(extralogfilename_, FieldsOf(LogKind::Extra), separators, fileyear_,
                          filemonth_);
    }
  }
  // The extra log is rebuilt with the monthly log, so that converting a month
  // again does not repeat its lines. A merged month is always written whole.
  if (c_.lineWriting == LineWriting::WholeMonth || c_.mergeExisting) {
    logFile_ = std::make_unique<MonthFile>(files_, logfilename_);
    if (vantagelogexists_) extraFile_ = std::make_unique<MonthFile>(files_, extralogfilename_);
  } else {
    if (files_.FileExists(logfilename_)) files_.RemoveFile(logfilename_);
    if (vantagelogexists_ && files_.FileExists(extralogfilename_)) {
      files_.RemoveFile(extralogfilename_);
    }
  }
  numrecords_ = 0;
}

bool FileConversion::ReadExistingLogs() {
  for (MonthMerge* merge :
       {logMerge_ ? &*logMerge_ : nullptr, extraMerge_ ? &*extraMerge_ : nullptr}) {
    if (!merge) continue;
    const std::string name = Split(merge->path()).name;
    std::optional<MonthMerge::Unreadable> unreadable;
    try {
      unreadable = merge->ReadExisting(files_);
    } catch (const platform::FileError& error) {
      unreadable = MonthMerge::Unreadable{0, error.what()};
    }
    if (unreadable) {
      Log(name, unreadable->line,
          "cannot be merged, " + unreadable->reason + "; the month is left as it was");
      summary_.leftAsItWas = true;
      return false;
    }
  }
  return true;
}

FileSummary FileConversion::Run(const std::string& Filename) {
  Convert(Filename);
  return Release();
}

void FileConversion::Convert(const std::string& Filename) {
  Prepare(Filename);
  if (logMerge_ && !ReadExistingLogs()) return;
  try {
    main_ = std::make_unique<LineReader>(files_.OpenRead(Filename));
    main_->ReadLine(line_);
    sink_.updateindoorfilename(indoorlogexists_ ? Split(indoorlog_).name : std::string());
    if (indoorlogexists_) {
      indoor_ = std::make_unique<LineReader>(files_.OpenRead(indoorlog_));
      indoor_->ReadLine(line_);
    }
    sink_.updatevantagefilename(vantagelogexists_ ? Split(vantagelog_).name : std::string());
    if (vantagelogexists_) {
      vantage_ = std::make_unique<LineReader>(files_.OpenRead(vantagelog_));
      vantage_->ReadLine(line_);
    }
    ConvertLines();
  } catch (const ErrorLogError&) {
    throw;  // ends the run; there is nowhere to record it
  } catch (const std::exception& error) {
    main_.reset();
    indoor_.reset();
    vantage_.reset();
    Log(path_.name, error.what());
  }
  main_.reset();
  indoor_.reset();
  vantage_.reset();
  summary_.linesRead = numrecords_;
  if (logMerge_) WriteMergedLogs();
  // What waits for its release holds no buffer.
  if (logFile_) logFile_->Close();
  if (extraFile_) extraFile_->Close();
}

FileSummary FileConversion::Release() {
  WriteDeferred();
  // Once only, also when the error log fails and Release is called again.
  if (!released_) {
    released_ = true;
    if (!summary_.leftAsItWas) {
      CommitMonth();
      VerifyMonth();
    }
    WriteDeferred();
  }
  return summary_;
}

void FileConversion::WriteDeferred() {
  for (; deferred_ && deferredLogged_ < deferred_->size(); ++deferredLogged_) {
    c_.LogMessage((*deferred_)[deferredLogged_]);
  }
}

void FileConversion::CommitMonth() {
  const auto commit = [&](const std::unique_ptr<MonthFile>& file) {
    if (!file) return false;
    const std::int32_t lines = file->lines();
    const std::optional<std::string> failure = file->Commit();
    if (failure) {
      Record(Split(file->target()).name + ": " + std::to_string(lines) +
             (lines == 1 ? " line" : " lines") +
             " not written, the file is left as it was: " + *failure);
    }
    return failure.has_value();
  };
  if (commit(logFile_)) {
    // The month's lines are not in its monthly log.
    summary_.linesConverted = 0;
    summary_.firstTimestamp.reset();
    summary_.lastTimestamp.reset();
    summary_.timestamps = TimestampProfile();
  }
  commit(extraFile_);
}

void FileConversion::ConvertLines() {
  do {
    try {
      ReadNextMainLine();
      ConvertMainLine();
    } catch (const platform::FileError&) {
      throw;  // the file cannot be read on: the month ends either way
    } catch (const std::exception& error) {
      if (!c_.skipBadLines) {
        summary_.endedAtLine = numrecords_;
        summary_.linesAfterEnd = !main_->AtEnd();
        throw;
      }
      SkipLine(error.what());
      continue;
    }
    if (indoorlogexists_) {
      try {
        ConvertIndoorLine();
      } catch (const std::exception& error) {
        Log(Split(indoorlog_).name, error.what());
      }
    }
    if (vantagelogexists_) {
      try {
        ConvertVantageLine();
      } catch (const std::exception& error) {
        Log(Split(vantagelog_).name, error.what());
      }
    }
    FormLines();
  } while (!main_->AtEnd());
  AppendFormedLines();
}

void FileConversion::ReadNextMainLine() {
  // Counted before reading, so that a line that cannot be read is reported
  // with its own number.
  ++numrecords_;
  // A line too long to keep still counts for the progress.
  std::optional<ConversionError> tooLong;
  try {
    main_->ReadLine(line_);
  } catch (const ConversionError& error) {
    tooLong = error;
  }
  ReplaceDecimalPointsInPlace(line_, s_.DecimalSepStr());
  fields_.SplitTaking(line_);
  if (numrecords_ % 100 == 0) {
    AppendFormedLines();
    sink_.updatebytesread(main_->BytesRead());
    sink_.updatecount(numrecords_);
    sink_.ProcessWindowEvents();
  }
  if (tooLong) throw *tooLong;
}

void FileConversion::SkipLine(const std::string& message) {
  Log(path_.name, message);
  ++summary_.linesSkipped;
  // The companions' lines for it are dropped, so that they stay paired with
  // the main log by position.
  DropLine(indoor_.get(), indoorlog_);
  DropLine(vantage_.get(), vantagelog_);
}

void FileConversion::DropLine(LineReader* companion, const std::string& path) {
  if (!companion) return;
  try {
    companion->ReadLine(line_);
  } catch (const std::exception& error) {
    Log(Split(path).name, error.what());
  }
}

// Forms the lines of the reading in hand; they are appended with those
// formed before it.
void FileConversion::FormLines() {
  const WriterContext context{files_, s_, r_, c_.userLocale, &writerMemo_};
  FormedLines& formed = formed_[formedCount_++];
  formed.line = numrecords_;
  formed.timestamp = timestamp_;
  formed.logFailure = FormLogLine(formed.log, timestamp_, context);
  if (vantagelogexists_) formed.extraFailure = FormExtraLogLine(formed.extra, timestamp_, context);
  // Checked later against the values of now. A merge leaves out a line that
  // could not be formed whole; a log rebuilt line by line holds its start.
  if (logCheck_ && (!logMerge_ || !formed.logFailure)) logCheck_->Expect(timestamp_, r_);
  if (extraCheck_ && (!extraMerge_ || !formed.extraFailure)) extraCheck_->Expect(timestamp_, r_);
  if (formedCount_ == formed_.size()) AppendFormedLines();
}

void FileConversion::AppendFormedLines() {
  const std::size_t count = formedCount_;
  formedCount_ = 0;  // also when the error log fails and ends the run
  for (std::size_t i = 0; i < count; ++i) {
    FormedLines& formed = formed_[i];
    if (auto failure = PutFormedLine(logFile_, logfilename_, logMerge_, formed.log,
                                     formed.logFailure, formed.timestamp)) {
      Log(Split(logfilename_).name, formed.line, *failure);
    } else {
      ++summary_.linesConverted;
      if (!summary_.firstTimestamp) summary_.firstTimestamp = formed.timestamp;
      summary_.lastTimestamp = formed.timestamp;
      summary_.timestamps.Add(formed.timestamp, formed.line);
    }
    if (vantagelogexists_) {
      if (auto failure = PutFormedLine(extraFile_, extralogfilename_, extraMerge_, formed.extra,
                                       formed.extraFailure, formed.timestamp)) {
        Log(Split(extralogfilename_).name, formed.line, *failure);
      }
    }
  }
}

std::optional<std::string> FileConversion::PutFormedLine(
    const std::unique_ptr<MonthFile>& file, const std::string& path,
    std::optional<MonthMerge>& merge, std::string& line,
    const std::optional<std::string>& formFailure, const Timestamp& timestamp) {
  if (!merge) return Append(file, path, line, formFailure);
  if (formFailure) return formFailure;
  merge->AddConverted(timestamp,
                      platform::IsAscii(line) ? std::move(line) : platform::EncodeForOutput(line));
  return std::nullopt;
}

void FileConversion::WriteMergedLogs() {
  WriteMerged(*logMerge_, *logFile_);
  summary_.existingLinesKept = logMerge_->existingKept();
  summary_.linesAlreadyPresent = logMerge_->alreadyPresent();
  if (extraMerge_) WriteMerged(*extraMerge_, *extraFile_);
}

void FileConversion::VerifyMonth() {
  if (logCheck_) Verify(*logCheck_, logfilename_, logMerge_ ? &*logMerge_ : nullptr);
  if (extraCheck_) {
    Verify(*extraCheck_, extralogfilename_, extraMerge_ ? &*extraMerge_ : nullptr);
  }
}

void FileConversion::WriteMerged(MonthMerge& merge, MonthFile& file) {
  merge.Merge();
  for (const LineOrigin& origin : merge.order()) file.AppendLine(merge.Line(origin));
}

void FileConversion::Verify(const MonthVerification& check, const std::string& path,
                            const MonthMerge* merge) {
  if (!summary_.verification) summary_.verification.emplace();
  const std::string name = Split(path).name;
  std::optional<MonthVerification::Difference> difference;
  try {
    const std::string text = files_.FileExists(path) ? platform::ReadWholeFile(files_, path) : "";
    difference = check.Check(text, merge ? merge->order() : check.ConvertedOrder(), merge);
  } catch (const platform::FileError& error) {
    difference = MonthVerification::Difference{0, error.what()};
  }
  if (!difference) return;
  const std::string message = "verification: " + difference->what;
  Log(name, difference->line, message);
  if (summary_.verification->empty()) {
    summary_.verification = name + " line " + std::to_string(difference->line) + ": " + message;
  }
}

std::optional<std::string> FileConversion::Append(const std::unique_ptr<MonthFile>& file,
                                                  const std::string& Filename,
                                                  const std::string& line,
                                                  const std::optional<std::string>& formFailure) {
  if (file) return AppendFormedLine(*file, line, formFailure);
  return AppendFormedLine(Filename, files_, line, formFailure);
}

void FileConversion::ConvertMainLine() {
  r_.RainToday = 0;
  r_.ETvalue = 0;
  StoreMainLine(ConvertedMainLine(ReadMainLine()));
}

MainLineValues FileConversion::ReadMainLine() {
  const std::string& sep = s_.DecimalSep;
  MainLineValues v;
  timestamp_ = Timestamp{fileyear_, filemonth_, ReadIntegerField(fields_, 0),
                         ReadIntegerField(fields_, 3), ReadIntegerField(fields_, 4)};
  if (!IsValidTimestamp(timestamp_)) {
    throw ConversionError(InvalidDateMessage(timestamp_, c_.userLocale));
  }
  v.temp = ReadSingleField(fields_, 5, sep);
  // Stored as soon as read, as the bearing below.
  v.humidity = r_.humidity = ReadIntegerField(fields_, 6);
  v.dewpoint = ReadNumberField(fields_, 7, sep);
  // Held in 64 bits but written in 32: beyond the float range it fails with
  // its field's message, as every other number field does.
  if (std::isinf(static_cast<float>(v.dewpoint))) (void)ReadSingleField(fields_, 7, sep);
  v.press = ReadSingleField(fields_, 8, sep);
  v.wind = ReadSingleField(fields_, 9, sep);
  v.gust = ReadSingleField(fields_, 10, sep);
  r_.Bearing = ReadIntegerField(fields_, 11);
  v.rain = ReadSingleField(fields_, 13, sep);
  v.raintotal = ReadSingleField(fields_, 15, sep);
  v.heat = ReadSingleField(fields_, 16, sep);
  return v;
}

FileConversion::ConvertedValues FileConversion::ConvertedMainLine(const MainLineValues& v) const {
  const SourceUnitSystem source = s_.WDunits;
  ConvertedValues out{.wind = WindFrom(v.wind, source),
                      .gust = WindFrom(v.gust, source),
                      .press = PressureFrom(v.press, source),
                      .temp = TemperatureFrom(v.temp, source),
                      .heat = TemperatureFrom(v.heat, source),
                      .rain = RainFrom(v.rain, source),
                      .raintotal = RainFrom(v.raintotal, source)};
  out.chillC = NarrowToFloat(TWxUtils::WindChill(out.temp.c, out.wind.kmh));
  out.apptempC = NarrowToFloat(0.33 * double{ActualVapourPressure(out.temp.c, v.humidity)} +
                               out.temp.c - 0.70 * out.wind.ms - 4.0);
  out.dewpoint = CompanionTemperature(v.dewpoint, s_);
  return out;
}

void FileConversion::StoreMainLine(const ConvertedValues& v) {
  r_.speed = v.wind.In(s_.WindUnit);
  r_.gust = v.gust.In(s_.WindUnit);
  r_.outsideTemp = v.temp.In(s_.TempUnit);
  r_.HeatIndex = v.heat.In(s_.TempUnit);
  r_.Dewpoint = v.dewpoint;
  r_.Chill = DerivedTemperatureIn(v.chillC, s_.TempUnit);
  r_.ApparentTemp = DerivedTemperatureIn(v.apptempC, s_.TempUnit);
  r_.slpress = v.press.In(s_.PressUnit);
  r_.RainToday = v.rain.In(s_.RainUnit);
  r_.raintotal = v.raintotal.In(s_.RainUnit);
}

void FileConversion::ConvertIndoorLine() {
  indoor_->ReadLine(line_);
  ReplaceDecimalPointsInPlace(line_, s_.DecimalSepStr());
  fields_.SplitTaking(line_);
  const float intempvalue = ReadSingleField(fields_, 5, s_.DecimalSep);
  const std::int32_t inHumidity = ReadIntegerField(fields_, 6);
  const float insideTemp = NarrowToFloat(CompanionTemperature(intempvalue, s_));
  // Both stored only once the whole line has been read.
  r_.InHumidity = inHumidity;
  r_.insideTemp = insideTemp;
}

void FileConversion::ConvertVantageLine() {
  const std::string& sep = s_.DecimalSep;
  vantage_->ReadLine(line_);
  ReplaceDecimalPointsInPlace(line_, s_.DecimalSepStr());
  fields_.SplitTaking(line_);
  // Each value is stored as soon as it is read: a failure keeps the ones
  // before it from this line and the rest from the line before.
  // Rounded into a 32-bit integer: a value beyond its range fails with the
  // integer message, naming the field.
  const float solar = ReadSingleField(fields_, 5, sep);
  if (!(solar >= -2147483648.0f && solar < 2147483648.0f)) {
    throw ConversionError("''" + fields_.at(5) + "'' is not a valid integer value");
  }
  r_.SolarRadvalue = static_cast<std::int32_t>(RoundHalfEven(solar));
  r_.UVvalue = ReadSingleField(fields_, 6, sep);
  // A value whose conversion overflows fails the line here, as a field that
  // is not a number does.
  r_.ETvalue = RainfallIn(ReadSingleField(fields_, 7, sep), s_.WDunits, s_.RainUnit);
  r_.soilMoisture[1] = ReadSingleField(fields_, 8, sep);
  const float soiltempvalue = ReadSingleField(fields_, 9, sep);
  r_.soilTemp[1] = NarrowToFloat(CompanionTemperature(soiltempvalue, s_));
}

// A main log converted on a worker thread, waiting for its release.
struct MonthJob {
  std::string path;
  ConversionSettings settings;
  CurrentReading reading;
  NullProgressSink sink;
  std::vector<std::string> deferred;
  std::optional<FileConversion> conversion;
  std::exception_ptr failure;
};

// For each main log, the last one before it that writes the same monthly or
// extra log (kNoItem for none): it must be released before this one starts,
// so that the two never share a partial file and the later one wins.
std::vector<std::size_t> SameFilesBefore(const std::vector<std::string>& paths,
                                         const ConversionSettings& s,
                                         const UserLocaleFormat& locale) {
  std::vector<std::size_t> before(paths.size(), kNoItem);
  std::map<std::string, std::size_t> lastWriter;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    Timestamp firstDay;
    try {
      const MainLogName name = ReadMainLogName(platform::FileNameOf(paths[i]));
      firstDay = Timestamp{name.year, name.month, 1, 0, 0};
    } catch (const std::exception&) {
      continue;  // ends the run when its turn comes
    }
    if (!IsValidTimestamp(firstDay)) continue;
    for (const std::string& file :
         {GetLogFileName(firstDay, s, locale), GetExtraLogFileName(firstDay, s)}) {
      const auto [entry, fresh] = lastWriter.try_emplace(file, i);
      if (!fresh) {
        before[i] = before[i] == kNoItem ? entry->second : std::max(before[i], entry->second);
        entry->second = i;
      }
    }
  }
  return before;
}

}  // namespace

Converter::Converter(platform::FileSystem& files) : files_(files) {}

std::string Converter::ErrorLogPath() const { return settings.ConvertedFolder + kErrorLogName; }

void Converter::LogMessage(const std::string& msg) {
  try {
    auto file = files_.OpenAppend(ErrorLogPath());
    file->Write(platform::EncodeForOutput(msg + "\r\n"));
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
  return FileConversion(*this, settings, reading, files_, sink).Run(Filename);
}

std::vector<FileSummary> Converter::RunConversion(ProgressSink& sink) {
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
  if (jobs > 1 && lineWriting == LineWriting::WholeMonth && paths.size() > 1) {
    return RunInParallel(paths, sink);
  }
  std::vector<FileSummary> summaries;
  const ConversionSettings runSettings = settings;
  for (const std::string& path : paths) {
    sink.updatefilename(platform::FileNameOf(path));
    if (beforeFile) beforeFile(path, summaries.size() + 1, paths.size());
    // Each file from the run's settings, as each worker starts from them.
    if (fileSettings) {
      settings = runSettings;
      fileSettings(path, settings);
    }
    summaries.push_back(ProcessFile(path, sink));
    if (afterFile) afterFile(summaries.back());
  }
  return summaries;
}

// Workers convert months into their partial files, keeping each month's
// error-log lines; this thread releases the months strictly in order, as a
// run of one month after another would meet them: beforeFile, the error-log
// lines, the commit of the files, afterFile. A failure that ends the run
// leaves every later month as it was.
std::vector<FileSummary> Converter::RunInParallel(const std::vector<std::string>& paths,
                                                  ProgressSink& sink) {
  std::vector<FileSummary> summaries;
  const std::vector<std::size_t> sameFilesBefore = SameFilesBefore(paths, settings, userLocale);
  std::size_t first = 0;  // the first main log of this round of workers
  sink.updatemonthsdone(0, paths.size());
  while (first < paths.size()) {
    // A month whose file or error-log line could not be written while later
    // months held room on the disk with their partial files: once they are
    // gone, converted again or released on, as a run of one month after
    // another would have met the disk.
    struct ConvertAgain {};
    std::unique_ptr<MonthJob> releasing;
    std::vector<std::unique_ptr<MonthJob>> months(paths.size() - first);
    OrderedJobs round;
    round.count = months.size();
    round.threads = jobs;
    // Months ahead of the oldest one not yet released: enough to keep every
    // worker busy while one month takes longer, few enough that what waits
    // stays small (each holds its error-log lines and no buffer).
    round.ahead = 4 * static_cast<std::size_t>(jobs);
    for (std::size_t i = first; i < paths.size(); ++i) {
      const std::size_t before = sameFilesBefore[i];
      round.waitFor.push_back(before == kNoItem || before < first ? kNoItem : before - first);
    }
    round.work = [&](std::size_t i) {
      auto month = std::make_unique<MonthJob>();
      month->path = paths[first + i];
      try {
        month->settings = settings;
        if (fileSettings) fileSettings(month->path, month->settings);
        month->conversion.emplace(*this, month->settings, month->reading, files_, month->sink,
                                  &month->deferred);
        month->conversion->Convert(month->path);
      } catch (...) {
        month->failure = std::current_exception();
      }
      months[i] = std::move(month);
    };
    round.release = [&](std::size_t i) {
      std::unique_ptr<MonthJob> month = std::move(months[i]);
      if (beforeFile) beforeFile(month->path, first + i + 1, paths.size());
      if (month->failure) std::rethrow_exception(month->failure);
      const bool later = i + 1 < months.size();
      if (month->conversion->WriteFailed() && later) {
        first += i;
        throw ConvertAgain{};
      }
      try {
        summaries.push_back(month->conversion->Release());
      } catch (const ErrorLogError&) {
        if (!later) throw;
        first += i;
        releasing = std::move(month);
        throw ConvertAgain{};
      }
      if (afterFile) afterFile(summaries.back());
    };
    round.progress = [&](std::size_t done) { sink.updatemonthsdone(first + done, paths.size()); };
    try {
      RunOrderedJobs(round);
      break;
    } catch (const ConvertAgain&) {
    }
    months.clear();  // their partial files go
    if (releasing) {
      summaries.push_back(releasing->conversion->Release());
    } else {
      ConversionSettings monthSettings = settings;
      if (fileSettings) fileSettings(paths[first], monthSettings);
      CurrentReading monthReading;
      NullProgressSink monthSink;
      summaries.push_back(
          FileConversion(*this, monthSettings, monthReading, files_, monthSink).Run(paths[first]));
    }
    if (afterFile) afterFile(summaries.back());
    ++first;
  }
  return summaries;
}

std::vector<std::string> Converter::MainLogsOfRun() {
  if (!settings.AllFiles) return {settings.WDfilename};
  const SplitPath selected = Split(settings.WDfilename);
  if (!files_.FolderExists(selected.folder.empty() ? "." : selected.folder)) {
    throw platform::FileError("The folder \"" + selected.folder + "\" does not exist.");
  }
  std::vector<std::string> mainLogs;
  for (const std::string& name : files_.ListFiles(selected.folder)) {
    if (platform::MatchesMask(name, "*lg.txt")) mainLogs.push_back(JoinPath(selected.folder, name));
  }
  return mainLogs;
}

std::vector<std::string> Converter::OutputLogsOf(const std::string& path) {
  const MonthPaths month = MonthPathsOf(path, settings, userLocale);
  std::vector<std::string> logs = {month.logfilename};
  if (files_.FileExists(month.vantagelog)) logs.push_back(month.extralogfilename);
  return logs;
}

std::string ConvertedFolderBeside(const std::string& executablePath) {
  std::size_t cut = executablePath.size();
  while (cut > 0 && !platform::IsPathSeparator(executablePath[cut - 1])) --cut;
  return executablePath.substr(0, cut) + "Converted" + platform::kPathSeparator;
}
