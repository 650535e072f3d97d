#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/console.h"
#include "platform/locale.h"

int main(int argc, char** argv) {
  const platform::ConsoleSession console;
  // The system's separators and month names, unless --locale names others.
  platform::InitProcessLocale();
  // Paths may hold any character: take the arguments as UTF-8.
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return RunCli(static_cast<int>(pointers.size()), pointers.data(), std::cout, std::cerr,
                platform::StderrIsTerminal());
}
