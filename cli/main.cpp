#include <iostream>

#include "cli/cli.h"
#include "platform/console.h"

int main(int argc, char** argv) {
  return RunCli(argc, argv, std::cout, std::cerr, platform::StderrIsTerminal());
}
