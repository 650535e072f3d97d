// The run: the main logs of a run converted one after another, or on several
// threads at once (MonthConversion per month, OrderedJobs to steer them) and
// released strictly in order, so that everything a user sees is as in a run
// of one month after another.
#pragma once

#include <string>
#include <vector>

#include "conversion/converter.h"
#include "conversion/progress_sink.h"

// Converts the main logs at paths in order with converter's settings and
// reading, which carry over from one to the next (each starts from the
// run's settings when converter.fileSettings changes them), calling its
// hooks around each. Returns what each did; throws as
// Converter::RunConversion says.
std::vector<FileSummary> ConvertOneAfterAnother(Converter& converter,
                                                const std::vector<std::string>& paths,
                                                ProgressSink& sink);

// The same with converter.jobs worker threads, for months written whole:
// workers convert months ahead into their partial files, keeping each
// month's error-log lines, and this thread releases them in order of paths
// as ConvertOneAfterAnother would meet them: beforeFile, the error-log
// lines, the commit of the files, afterFile. Each month starts from the
// run's settings and a reading of its own. The sink hears updatemonthsdone
// instead of the per-file progress. A failure that ends the run leaves every
// later month as it was.
std::vector<FileSummary> ConvertInParallel(Converter& converter,
                                           const std::vector<std::string>& paths,
                                           ProgressSink& sink);
