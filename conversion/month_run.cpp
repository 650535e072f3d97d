#include "conversion/month_run.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <optional>

#include "conversion/month_conversion.h"
#include "conversion/month_paths.h"
#include "conversion/ordered_jobs.h"

namespace {

// The months converted at once with --merge, whatever the jobs.
constexpr unsigned kMergedMonthsAtOnce = 2;

// A main log converted on a worker thread, waiting for its release.
struct MonthJob {
  std::string path;
  ConversionSettings settings;
  CurrentReading reading;
  NullProgressSink sink;
  std::optional<MonthConversion> conversion;
  std::exception_ptr failure;
};

// For each main log, the last one before it that writes the same monthly or
// extra log (kNoItem for none): it must be released before this one starts,
// so that the two never share a partial file and the later one wins.
std::vector<std::size_t> SameFilesBefore(const std::vector<std::string>& paths,
                                         const ConversionSettings& s,
                                         const UserLocaleFormat& locale, bool csvForms) {
  std::vector<std::size_t> before(paths.size(), kNoItem);
  std::map<std::string, std::size_t> lastWriter;
  for (std::size_t i = 0; i < paths.size(); ++i) {
    MonthPaths month;
    try {
      month = MonthPathsOf(paths[i], s, locale, csvForms);
    } catch (const std::exception&) {
      continue;  // ends the run when its turn comes
    }
    for (const std::string& file : {month.logfilename, month.extralogfilename}) {
      const auto [entry, fresh] = lastWriter.try_emplace(file, i);
      if (!fresh) {
        before[i] = before[i] == kNoItem ? entry->second : std::max(before[i], entry->second);
        entry->second = i;
      }
    }
  }
  return before;
}

// A month whose files or error-log lines could not be written, perhaps for
// lack of room that a run of one month after another would have had: room
// held by the partial files of the months converted ahead of their turn, or
// by the month's own partial files, which a month converted ahead writes
// before its error-log lines where one month after another writes them
// first. The round of workers ends there, the partial files of the months
// not released go, and the month is finished alone, as one month after
// another would meet the disk: converted again when nothing of it was
// committed (month is empty; the error-log lines its release wrote are not
// written again), or, once committed, released on from the error-log line
// that could not be written (month holds it), which ends the run when it
// fails again. What the error log took of that line before is taken back,
// since finishing the month writes it again. The later months are then
// converted in a new round.
struct HeldBack {
  std::size_t index = 0;
  std::unique_ptr<MonthJob> month;
  std::size_t problemsWritten = 0;
};

class ParallelRun {
 public:
  ParallelRun(Converter& converter, const std::vector<std::string>& paths, ProgressSink& sink)
      : c_(converter),
        paths_(paths),
        sink_(sink),
        sameFilesBefore_(SameFilesBefore(paths, converter.settings, converter.userLocale,
                                         converter.readCsvForms)) {}

  std::vector<FileSummary> Run() {
    sink_.updatemonthsdone(0, paths_.size());
    for (std::size_t first = 0; first < paths_.size();) {
      std::optional<HeldBack> heldBack = RunRound(first);
      if (!heldBack) break;
      FinishAlone(*heldBack);
      first = heldBack->index + 1;
    }
    return std::move(summaries_);
  }

 private:
  // The months from first on, converted by one round of workers.
  struct Round {
    std::size_t first = 0;
    std::vector<std::unique_ptr<MonthJob>> months;  // by index from first
    std::optional<HeldBack> heldBack;
  };

  std::optional<HeldBack> RunRound(std::size_t first);
  std::unique_ptr<MonthJob> ConvertAhead(const std::string& path);
  // Releases the round's month i; false when it is held back.
  bool Release(Round& round, std::size_t i);
  void FinishAlone(HeldBack& heldBack);

  Converter& c_;
  const std::vector<std::string>& paths_;
  ProgressSink& sink_;
  const std::vector<std::size_t> sameFilesBefore_;
  std::vector<FileSummary> summaries_;
};

// Returns the month held back, if any; the round's months not released go
// with it, and their partial files with them.
std::optional<HeldBack> ParallelRun::RunRound(std::size_t first) {
  Round round;
  round.first = first;
  round.months.resize(paths_.size() - first);
  OrderedJobs jobs;
  jobs.count = round.months.size();
  // A merge holds the month's converted lines of the minutes its logs lack
  // until it writes them (about 12 MB for a month of one-minute lines
  // merged into no log): so few of them at once that the run stays within
  // 64 MiB whatever the jobs.
  jobs.threads = c_.mergeExisting ? std::min(c_.jobs, kMergedMonthsAtOnce) : c_.jobs;
  // Months ahead of the oldest one not yet released: one per worker and one
  // done and waiting, so that memory does not grow with the number of
  // months. What waits holds no buffer, but its error-log lines, with
  // --verify the values it is checked against and with --merge the order
  // of its lines and a hash of each existing one.
  jobs.ahead = static_cast<std::size_t>(jobs.threads) + 1;
  for (std::size_t i = first; i < paths_.size(); ++i) {
    const std::size_t before = sameFilesBefore_[i];
    jobs.waitFor.push_back(before == kNoItem || before < first ? kNoItem : before - first);
  }
  jobs.work = [&](std::size_t i) { round.months[i] = ConvertAhead(paths_[first + i]); };
  jobs.release = [&](std::size_t i) { return Release(round, i); };
  jobs.progress = [&](std::size_t done) { sink_.updatemonthsdone(first + done, paths_.size()); };
  RunOrderedJobs(jobs);
  return std::move(round.heldBack);
}

std::unique_ptr<MonthJob> ParallelRun::ConvertAhead(const std::string& path) {
  auto month = std::make_unique<MonthJob>();
  month->path = path;
  try {
    month->settings = c_.settings;
    if (c_.fileSettings) c_.fileSettings(month->path, month->settings);
    month->conversion.emplace(c_, month->settings, month->reading, month->sink, true);
    month->conversion->Convert(month->path);
  } catch (...) {
    month->failure = std::current_exception();
  }
  return month;
}

bool ParallelRun::Release(Round& round, std::size_t i) {
  std::unique_ptr<MonthJob> month = std::move(round.months[i]);
  const std::size_t index = round.first + i;
  if (c_.beforeFile) c_.beforeFile(month->path, index + 1, paths_.size());
  if (month->failure) std::rethrow_exception(month->failure);
  // Only the months after this one can hold room that its files lacked.
  const bool laterMonths = index + 1 < paths_.size();
  if (laterMonths && month->conversion->WriteFailed()) {
    round.heldBack = HeldBack{index, nullptr, 0};
    return false;
  }
  try {
    summaries_.push_back(month->conversion->Release());
  } catch (const ErrorLogError&) {
    const MonthConversion& conversion = *month->conversion;
    round.heldBack = conversion.Committed()
                         ? HeldBack{index, std::move(month), 0}
                         : HeldBack{index, nullptr, conversion.ProblemsWritten()};
    return false;
  }
  if (c_.afterFile) c_.afterFile(summaries_.back());
  return true;
}

void ParallelRun::FinishAlone(HeldBack& heldBack) {
  if (heldBack.month) {
    MonthConversion& conversion = *heldBack.month->conversion;
    conversion.Undefer();
    summaries_.push_back(conversion.Release());
  } else {
    const std::string& path = paths_[heldBack.index];
    ConversionSettings settings = c_.settings;
    if (c_.fileSettings) c_.fileSettings(path, settings);
    CurrentReading reading;
    NullProgressSink sink;
    MonthConversion conversion(c_, settings, reading, sink);
    conversion.SkipProblemsWritten(heldBack.problemsWritten);
    summaries_.push_back(conversion.Run(path));
  }
  if (c_.afterFile) c_.afterFile(summaries_.back());
}

}  // namespace

std::vector<FileSummary> ConvertOneAfterAnother(Converter& c, const std::vector<std::string>& paths,
                                                ProgressSink& sink) {
  std::vector<FileSummary> summaries;
  const ConversionSettings runSettings = c.settings;
  for (const std::string& path : paths) {
    sink.updatefilename(platform::FileNameOf(path));
    if (c.beforeFile) c.beforeFile(path, summaries.size() + 1, paths.size());
    // Each file from the run's settings, as each worker starts from them.
    if (c.fileSettings) {
      c.settings = runSettings;
      c.fileSettings(path, c.settings);
    }
    summaries.push_back(c.ProcessFile(path, sink));
    if (c.afterFile) c.afterFile(summaries.back());
  }
  return summaries;
}

std::vector<FileSummary> ConvertInParallel(Converter& converter,
                                           const std::vector<std::string>& paths,
                                           ProgressSink& sink) {
  return ParallelRun(converter, paths, sink).Run();
}
