// The command-line front end: parses the arguments, converts, prints a
// summary. Kept apart from main() so that tests can drive it.
#pragma once

#include <iosfwd>

#include "platform/files.h"

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
// The run completed, but problems were written to the error log.
inline constexpr int kExitProblems = 3;

// Runs the command line with argv; writes the summary to out, warnings,
// errors and progress to err. Returns the exit status. showProgress asks for
// the progress line on err (main() sets it when err is a terminal). Reads the
// separators from the process locale, which the caller sets up (main() takes
// the system's); RunCli never changes it.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
           bool showProgress, platform::FileSystem& files = platform::RealFileSystem());
