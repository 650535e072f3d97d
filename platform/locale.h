// Locale values as the operating system reports them, unprocessed: a value
// the system cannot give is empty. Callers apply their own defaults.
#pragma once

#include <array>
#include <string>

namespace platform {

struct LocaleInfo {
  std::string listSeparator;
  std::string decimalSeparator;
  std::string dateSeparator;
  std::string timeSeparator;
  std::array<std::string, 12> shortMonthNames;  // January first
};

// The system default locale (on POSIX, the process locale).
LocaleInfo SystemDefaultLocale();
// The current user's locale (on POSIX, the process locale).
LocaleInfo UserLocale();
// A locale by name ("de_DE.UTF-8" on POSIX, "de-DE" on Windows). Throws
// std::runtime_error when the system does not know it.
LocaleInfo NamedLocale(const std::string& name);

// Takes the process's locale from the environment; call once at start-up.
void InitProcessLocale();

}  // namespace platform
