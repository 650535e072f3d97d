// The console the program runs in.
#pragma once

#include <string>
#include <vector>

namespace platform {

// Whether standard error is an interactive terminal that understands the
// escape which clears the rest of a line. On Windows that is a console with
// virtual-terminal processing on (see ConsoleSession).
bool StderrIsTerminal();

// For its lifetime, a Windows console shows the program's UTF-8 output as
// such and takes the escape that clears the rest of a line; the console's
// code page and modes are given back afterwards. Elsewhere terminals do
// both already, and the object does nothing.
class ConsoleSession {
 public:
  ConsoleSession();
  ~ConsoleSession();
  ConsoleSession(const ConsoleSession&) = delete;
  ConsoleSession& operator=(const ConsoleSession&) = delete;

#ifdef _WIN32
 private:
  unsigned outputCodePage_ = 0;  // 0: not changed
  unsigned long outputMode_ = 0, errorMode_ = 0;
  bool outputModeChanged_ = false, errorModeChanged_ = false;
#endif
};

// The program's arguments as UTF-8, the program's name first. On Windows
// they are taken from the UTF-16 command line, because argv is in the ANSI
// code page there and loses every character outside it; elsewhere they are
// argv as it is.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

}  // namespace platform
