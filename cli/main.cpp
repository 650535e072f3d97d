#include <iostream>
#include <string>
#include <vector>

#include "cli/cli.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  const platform::ConsoleSession console;
  // Paths may hold any character: take the arguments as UTF-8.
  const std::vector<std::string> arguments = platform::CommandLineArguments(argc, argv);
  std::vector<const char*> pointers;
  for (const std::string& argument : arguments) pointers.push_back(argument.c_str());
  return RunCli(static_cast<int>(pointers.size()), pointers.data(), std::cout, std::cerr,
                platform::StderrIsTerminal());
}
