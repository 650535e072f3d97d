/*
 * Drives a month's output logs through Begin, then Form and PutFormedLines for each reading, then
 * Finish, Commit and Verify. Each OutputLog bundles a path with an optional whole-month file,
 * merge, units check and verification record. Form fills a fixed buffer of FormedLines and flushes
 * it through Put, which either appends each line to the log or hands it to the log's merge. Finish
 * writes merged logs and closes files, Commit moves whole-month files into place, and Verify reads
 * them back. Problems go to problems_ and counts to summary_.
 */
#include "conversion/month_output.h"

#include <utility>

#include "conversion/merge_units_check.h"
#include "platform/text_encoding.h"

MonthOutput::OutputLog::OutputLog(std::string logPath, LogKind kind, platform::FileSystem& files,
                                  const LogSeparators& separators, const MonthPaths& paths,
                                  OutputChoices choices)
    : path(std::move(logPath)), name(platform::FileNameOf(path)) {
  // The check exists before the first Form, so every reading can be recorded as expected from the
  // start.
  if (choices.verify) check.emplace(kind, separators, paths.year, paths.month);
  if (choices.merge) merge.emplace(path, FieldsOf(kind), separators, paths.year, paths.month);
  // A merged month is always written whole.
  if (choices.lineWriting == LineWriting::WholeMonth || choices.merge) {
    // Without a MonthFile, Put appends each line through the path itself; a merge always gets one,
    // which WriteMerged relies on.
    file = std::make_unique<MonthFile>(files, path);
  }
}

MonthOutput::MonthOutput(platform::FileSystem& files, const MonthPaths& paths, bool withExtra,
                         const ConversionSettings& settings, const UserLocaleFormat& locale,
                         OutputChoices choices, MonthProblems& problems, FileSummary& summary)
    : files_(files),
      settings_(settings),
      locale_(locale),
      choices_(choices),
      problems_(problems),
      summary_(summary),
      log_(paths.logfilename, LogKind::Monthly, files, LogSeparators::Of(settings, locale), paths,
           choices) {
  // The extra log exists only on request, so every later use of extra_ is guarded.
  if (withExtra) {
    extra_.emplace(paths.extralogfilename, LogKind::Extra, files,
                   LogSeparators::Of(settings, locale), paths, choices);
  }
}

bool MonthOutput::Begin() {
  if (choices_.merge) {
    // Checked before any existing log is read, so a log held by another process is never opened.
    if (!NotInUse()) return false;
    log_.units =
        std::make_unique<MergeUnitsCheck>(settings_, LogSeparators::Of(settings_, locale_));
    // The callbacks hold this raw pointer, so log_.units must outlive the merge's calls to them;
    // InOtherUnits releases it only after Merge.
    MergeUnitsCheck* units = log_.units.get();
    log_.merge->OnExistingLine([units](std::string_view line) { units->AddExisting(line); });
    log_.merge->OnSharedMinute([units](std::string_view existing, std::string_view converted) {
      units->AddShared(existing, converted);
    });
    // Short-circuits: the extra log is read only when the monthly one could be, so at most one
    // unreadable log is reported.
    return ReadExisting(log_) && (!extra_ || ReadExisting(*extra_));
  }
  // Only logs rebuilt line by line are deleted here, since their lines are appended to the
  // existing path; a whole-month file replaces its target at Commit instead.
  if (!log_.file) {
    if (files_.FileExists(log_.path)) files_.RemoveFile(log_.path);
    if (extra_ && files_.FileExists(extra_->path)) files_.RemoveFile(extra_->path);
  }
  return true;
}

bool MonthOutput::ReadExisting(OutputLog& log) {
  std::optional<MonthMerge::Unreadable> unreadable;
  try {
    unreadable = log.merge->ReadExisting(files_);
  } catch (const platform::FileError& error) {
    unreadable = MonthMerge::Unreadable{0, error.what()};
  }
  if (!unreadable) return true;
  problems_.Add(log.name, unreadable->line,
                "cannot be merged, " + unreadable->reason + "; the month is left as it was");
  LeaveAsItWas("a line of its existing logs cannot be read");
  return false;
}

bool MonthOutput::NotInUse() {
  // Both logs looked for at once; the first one held is named.
  std::vector<const OutputLog*> logs{&log_};
  if (extra_) logs.push_back(&*extra_);
  std::vector<std::string> paths;
  for (const OutputLog* log : logs) paths.push_back(files_.FinalPath(log->path));
  // One query for all paths; users[i] belongs to logs[i].
  const std::vector<std::optional<platform::FileUser>> users = files_.FindFileUsers(paths);
  for (std::size_t i = 0; i < logs.size(); ++i) {
    if (!users[i]) continue;
    problems_.Add(logs[i]->name + " is open in " + platform::ProcessText(*users[i]) +
                  ": stop it and run again; the file is left as it was");
    LeaveAsItWas("a log is in use by another process");
    // Stops at the first held log, so when both are held only the monthly log is named.
    return false;
  }
  return true;
}

bool MonthOutput::InOtherUnits() {
  // A merge that found no existing monthly log has no units to disagree with.
  if (!log_.merge->existed()) return false;
  const std::optional<std::string> units = log_.units->Result(log_.name);
  log_.units.reset();
  if (!units) return false;
  problems_.Add(*units + "; the month is left as it was");
  LeaveAsItWas("its monthly log holds other units");
  // The lines counted by PutFormedLines never reach the file, so their counts are cleared.
  ForgetConvertedLines();
  return true;
}

void MonthOutput::LeaveAsItWas(const char* reason) {
  summary_.leftAsItWas = true;
  summary_.leftBecause = reason;
}

void MonthOutput::Form(std::int32_t line, const Timestamp& timestamp,
                       const CurrentReading& reading) {
  const WriterContext context{files_, settings_, reading, locale_, &writerMemo_};
  // formedCount_ is always below the buffer size here, since the Form that fills it flushes at
  // once; with kFormedAhead 32, the 32nd reading triggers the flush.
  FormedLines& formed = formed_[formedCount_++];
  formed.line = line;
  formed.timestamp = timestamp;
  formed.logFailure = FormLogLine(formed.log, timestamp, context);
  if (extra_) formed.extraFailure = FormExtraLogLine(formed.extra, timestamp, context);
  // Checked later against the values of now. A merge leaves out a line that
  // could not be formed whole; a log rebuilt line by line holds its start.
  if (log_.check && (!log_.merge || !formed.logFailure)) log_.check->Expect(timestamp, reading);
  if (extra_ && extra_->check && (!extra_->merge || !formed.extraFailure)) {
    extra_->check->Expect(timestamp, reading);
  }
  if (formedCount_ == formed_.size()) PutFormedLines();
}

void MonthOutput::PutFormedLines() {
  const std::size_t count = formedCount_;
  // Reset before the loop so that a throw from problems_ leaves an empty buffer rather than lines
  // put twice.
  formedCount_ = 0;  // also when the error log fails and ends the run
  for (std::size_t i = 0; i < count; ++i) {
    FormedLines& formed = formed_[i];
    if (auto failure = Put(log_, formed.log, formed.logFailure, formed.timestamp)) {
      problems_.Add(log_.name, formed.line, *failure);
    } else {
      // Only monthly-log lines count as converted; failures in the extra log add problems but
      // leave the summary alone.
      ++summary_.linesConverted;
      if (!summary_.firstTimestamp) summary_.firstTimestamp = formed.timestamp;
      summary_.lastTimestamp = formed.timestamp;
      summary_.timestamps.Add(formed.timestamp, formed.line);
    }
    if (extra_) {
      if (auto failure = Put(*extra_, formed.extra, formed.extraFailure, formed.timestamp)) {
        problems_.Add(extra_->name, formed.line, *failure);
      }
    }
  }
}

std::optional<std::string> MonthOutput::Put(OutputLog& log, std::string& line,
                                            const std::optional<std::string>& formFailure,
                                            const Timestamp& timestamp) {
  if (!log.merge) {
    if (log.file) return AppendFormedLine(*log.file, line, formFailure);
    return AppendFormedLine(log.path, files_, line, formFailure);
  }
  // With a merge, a line that could not be formed whole is left out entirely and its failure
  // reported.
  if (formFailure) return formFailure;
  // Non-ASCII lines are encoded for output before entering the merge; ASCII lines go in unchanged.
  if (platform::IsAscii(line)) {
    log.merge->AddConverted(timestamp, line);
  } else {
    log.merge->AddConverted(timestamp, platform::EncodeForOutput(line));
  }
  return std::nullopt;
}

void MonthOutput::Finish() {
  if (log_.merge) {
    log_.merge->Merge();
    // When the units differ, neither log is written, and the extra log is not even merged.
    if (!InOtherUnits()) {
      summary_.existingLinesKept = log_.merge->existingKept();
      summary_.linesAlreadyPresent = log_.merge->alreadyPresent();
      WriteMerged(log_);
      if (extra_) {
        extra_->merge->Merge();
        WriteMerged(*extra_);
      }
    }
  }
  // No existing log stays open, so that the month's files can take its place.
  if (log_.merge) log_.merge->ForgetText();
  // WriteMerged may already have reset the merge, hence the checks before ForgetText.
  if (extra_ && extra_->merge) extra_->merge->ForgetText();
  if (log_.file) log_.file->Close();
  if (extra_ && extra_->file) extra_->file->Close();
}

void MonthOutput::WriteMerged(OutputLog& log) {
  MonthMerge& merge = *log.merge;
  if (merge.unchanged()) {
    // An unchanged merge keeps the target's bytes and only passes on its line count.
    log.file->KeepTarget(static_cast<std::int32_t>(merge.lines()));
  } else {
    for (std::size_t i = 0; i < merge.lines(); ++i) {
      const std::string_view line = merge.Line(i);
      if (i == 0 && merge.byteOrderMark()) {
        // The UTF-8 byte order mark goes before the first line only, and only when the existing
        // log had one.
        log.file->AppendLine("\xEF\xBB\xBF" + std::string(line));
      } else {
        log.file->AppendLine(line);
      }
    }
  }
  // Verification needs the order of the lines and what the existing ones
  // were; without it nothing of the merge is needed any more.
  if (log.check) {
    merge.ForgetText();
  } else {
    log.merge.reset();
  }
}

bool MonthOutput::WriteFailed() const {
  // Logs rebuilt line by line have no file and never report a failure here.
  return (log_.file && log_.file->failed()) || (extra_ && extra_->file && extra_->file->failed());
}

void MonthOutput::Commit() {
  // Only a failed monthly log clears the converted counts; a failed extra log is recorded but
  // leaves them.
  if (CommitLog(log_)) ForgetConvertedLines();
  if (extra_) CommitLog(*extra_);
}

void MonthOutput::ForgetConvertedLines() {
  summary_.linesConverted = 0;
  summary_.firstTimestamp.reset();
  summary_.lastTimestamp.reset();
  summary_.timestamps = TimestampProfile();
}

bool MonthOutput::CommitLog(const OutputLog& log) {
  if (!log.file) return false;
  // Taken before Commit for the message: 1 gives "1 line", 3 gives "3 lines".
  const std::int32_t lines = log.file->lines();
  const std::optional<std::string> failure = log.file->Commit();
  if (!failure) return false;
  problems_.Add(log.name + ": " + std::to_string(lines) + (lines == 1 ? " line" : " lines") +
                " not written, the file is left as it was: " + *failure);
  // Only the first failed log is kept in the summary.
  if (!summary_.notWritten) summary_.notWritten.emplace(log.name, *failure);
  // The target stays as it was, so no existing or already-present lines were written.
  summary_.existingLinesKept = 0;
  summary_.linesAlreadyPresent = 0;
  return true;
}

void MonthOutput::Verify() {
  // The old file that stayed is no fault of its own: one fault, one problem.
  if (summary_.notWritten) return;
  if (log_.check) VerifyLog(log_);
  if (extra_ && extra_->check) VerifyLog(*extra_);
}

void MonthOutput::VerifyLog(const OutputLog& log) {
  // An empty value marks that verification ran; the first difference found fills it.
  if (!summary_.verification) summary_.verification.emplace();
  const std::optional<MonthVerification::Difference> difference =
      log.check->CheckFile(files_, log.path, log.merge ? &*log.merge : nullptr);
  if (!difference) return;
  const std::string message = "verification: " + difference->what;
  problems_.Add(log.name, difference->line, message);
  // Only the first difference across both logs becomes the summary's verification text.
  if (summary_.verification->empty()) {
    summary_.verification = log.name + " line " + std::to_string(difference->line) + ": " + message;
  }
}
