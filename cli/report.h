// What each converted month holds, for the command line's summary and its
// --report file: lines converted and skipped, the time stamps' range, gaps,
// repeats and backward steps, the companions read and the lines of another
// month.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "conversion/converter.h"

// A time stamp as "2013-01-31 23:59".
std::string TimestampText(const Timestamp& t);

// Writes a main log's summary: one line with its counts and time stamps, one
// with the companions read and missing, followed by one indented line per
// kind of damage it met (a line that ended the month early, gaps over an
// hour, repeated or backward time stamps, lines of another month). Nothing
// else is said about what is clean.
void PrintFileSummary(std::ostream& out, const FileSummary& f);

// The report as CSV text: a header row and one row per main log, CR LF line
// ends, time stamps in ISO 8601.
std::string ReportCsv(const std::vector<FileSummary>& summaries);

// The path of UTF-8 text, whatever the platform's narrow encoding.
std::filesystem::path PathFromUtf8(const std::string& path);

// Writes text as the report file at path (UTF-8), replacing it whole: the text goes
// into a file beside it that is renamed over it once complete, so that a
// failure never leaves half a report. Throws std::runtime_error with a
// message that names the file.
void WriteReportFile(const std::string& path, const std::string& text);
