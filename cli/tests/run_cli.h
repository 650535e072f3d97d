// Runs the command line inside a test, with its output caught.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"

struct CliResult {
  int status = -1;
  std::string out, err;
};

// Runs the command line with args (after the program's name), with a plain
// locale's separators and month names (the C locale, or US English on
// Windows), on files, without progress.
CliResult RunCliWith(std::vector<std::string> args,
                     platform::FileSystem& files = platform::RealFileSystem());
