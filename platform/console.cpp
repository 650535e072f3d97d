#include "platform/console.h"

#ifdef _WIN32
#include <windows.h>
// shellapi.h needs the types of windows.h.
#include <shellapi.h>

#include "platform/windows/wide_text.h"
#else
#include <unistd.h>
#endif

namespace platform {

#ifdef _WIN32
namespace {

// Turns on virtual-terminal processing for the console behind handle;
// remembers the old mode when it changed it.
void TakeEscapes(DWORD handleId, unsigned long& oldMode, bool& changed) {
  const HANDLE handle = GetStdHandle(handleId);
  DWORD mode = 0;
  if (!GetConsoleMode(handle, &mode)) return;  // not a console
  if (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) return;
  if (SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) {
    oldMode = mode;
    changed = true;
  }
}

}  // namespace
#endif

bool StderrIsTerminal() {
#ifdef _WIN32
  // _isatty is also true for the NUL device; only a console has a mode.
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) &&
         (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
#else
  return isatty(2) != 0;
#endif
}

ConsoleSession::ConsoleSession() {
#ifdef _WIN32
  DWORD mode = 0;
  if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) ||
      GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode)) {
    const UINT codePage = GetConsoleOutputCP();
    if (codePage != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) outputCodePage_ = codePage;
  }
  TakeEscapes(STD_OUTPUT_HANDLE, outputMode_, outputModeChanged_);
  TakeEscapes(STD_ERROR_HANDLE, errorMode_, errorModeChanged_);
#endif
}

ConsoleSession::~ConsoleSession() {
#ifdef _WIN32
  if (outputCodePage_ != 0) SetConsoleOutputCP(outputCodePage_);
  if (outputModeChanged_) SetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), outputMode_);
  if (errorModeChanged_) SetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), errorMode_);
#endif
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  std::vector<std::string> arguments;
#ifdef _WIN32
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide != nullptr) {
    for (int i = 0; i < count; ++i) arguments.push_back(WideToUtf8(wide[i]));
    LocalFree(wide);
    return arguments;
  }
#endif
  for (int i = 0; i < argc; ++i) arguments.emplace_back(argv[i]);
  return arguments;
}

}  // namespace platform
