// The console the program runs in.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether standard error is an interactive terminal.
bool StderrIsTerminal();

// The program's arguments as UTF-8, the program's name first. On Windows
// they are taken from the UTF-16 command line, because argv is in the ANSI
// code page there and loses every character outside it; elsewhere they are
// argv as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
