// The output files: the names of a month's monthly and extra logs, and the
// writers that append one line to each.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "conversion/month_file.h"
#include "conversion/settings.h"
#include "platform/files.h"

// What the writers keep from one line to the next of a file: the texts of
// the fields they formed. Most values of a minute's reading are those of the
// minute before (a rain total, an indoor temperature, every extra-sensor
// column), and a field whose value is the one it had in the line before
// is copied from it instead of formed again. It gives exactly the bytes that
// forming gives; a change of the decimal places or the separators starts it
// afresh.
class WriterMemo {
 public:
  WriterMemo();
  ~WriterMemo();
  WriterMemo(const WriterMemo&) = delete;
  WriterMemo& operator=(const WriterMemo&) = delete;

  struct State;
  State& state() { return *state_; }

 private:
  std::unique_ptr<State> state_;
};

// What a writer reads: the settings, the reading and the user's locale
// values of the moment it runs; and, for lines formed one after another,
// what it kept from the line before.
struct WriterContext {
  platform::FileSystem& files;
  const ConversionSettings& settings;
  const CurrentReading& reading;
  const UserLocaleFormat& locale;
  WriterMemo* memo = nullptr;
};

// ConvertedFolder, the month's short name, the year's last two digits and
// "log.txt", e.g. .../Converted/Jan14log.txt. The day and time play no part.
std::string GetLogFileName(const Timestamp& thedate, const ConversionSettings& settings,
                           const UserLocaleFormat& locale);
// ConvertedFolder, "ExtraLog", the four-digit year, the two-digit month and
// ".txt", e.g. .../Converted/ExtraLog201401.txt.
std::string GetExtraLogFileName(const Timestamp& thedate, const ConversionSettings& settings);

// Appends the 27 fields of a monthly-log line (without line end) to out.
// Never throws.
void AppendLogLine(std::string& out, const Timestamp& timestamp, const WriterContext& context);
// Appends the 44 fields of an extra-log line (without line end) to out. A
// field that cannot be formed throws; out then holds the fields before it,
// each followed by ListSep.
void AppendExtraLogLine(std::string& out, const Timestamp& timestamp, const WriterContext& context);

// A line reaches its file in two steps, so that the converter can form the
// lines of several readings before appending any, with reused buffers.
// Forming writes nothing and changes nothing but line, so it may come first.
//
// Forms the line into line, replacing what it held; returns the message of
// the failure that cut it short (line then holds the fields before it, each
// with its separator), or nothing.
std::optional<std::string> FormLogLine(std::string& line, const Timestamp& timestamp,
                                       const WriterContext& context);
std::optional<std::string> FormExtraLogLine(std::string& line, const Timestamp& timestamp,
                                            const WriterContext& context);
// Appends a formed line, with CR LF, to Filename: open (or create), the
// fields and the line end, close, each stage guarded on its own so that a
// failure ends only its stage, formFailure standing for a failure of the
// fields. Nothing is thrown; the result is the message of the first
// failure, or nothing when the whole line was written.
[[nodiscard]] std::optional<std::string> AppendFormedLine(
    const std::string& Filename, platform::FileSystem& files, std::string_view line,
    const std::optional<std::string>& formFailure);
// Appends a formed line, with CR LF, to a month written whole. Returns the
// message of the line's own failure (formFailure, or its text that cannot be
// encoded), or nothing; a failure of the file itself is the month file's to
// report when it is committed.
[[nodiscard]] std::optional<std::string> AppendFormedLine(
    MonthFile& file, std::string_view line, const std::optional<std::string>& formFailure);
