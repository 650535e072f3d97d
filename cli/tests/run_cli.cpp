/*
 * Runs RunCli with output caught in strings and a fixed locale put before the test's arguments.
 */
#include "run_cli.h"

#include <sstream>

#include "cli/cli.h"

CliResult RunCliWith(std::vector<std::string> args, platform::FileSystem& files) {
#ifdef _WIN32
  const char* const kPlainLocale = "en-US";
#else
  const char* const kPlainLocale = "C";
#endif
  args.insert(args.begin(), {"wd2brevlo-cli", "--locale", kPlainLocale});
  std::vector<const char*> argv;
  // These pointers stay valid because args is not changed after this loop.
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  std::ostringstream out, err;
  CliResult result;
  result.status = RunCli(static_cast<int>(argv.size()), argv.data(), out, err, false, files);
  result.out = out.str();
  result.err = err.str();
  return result;
}
