// Locale values on Windows, from the national language support
// (GetLocaleInfoEx), as UTF-8.
#include <windows.h>

#include <stdexcept>

#include "platform/locale.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

// One value of a locale; empty when the system cannot give it.
std::string Value(const wchar_t* locale, LCTYPE type) {
  const int size = GetLocaleInfoEx(locale, type, nullptr, 0);
  if (size <= 0) return {};
  std::wstring value(static_cast<std::size_t>(size), L'\0');
  const int written = GetLocaleInfoEx(locale, type, value.data(), size);
  if (written <= 0) return {};
  value.resize(static_cast<std::size_t>(written) - 1);  // without the closing null
  return WideToUtf8(value);
}

LocaleInfo Read(const wchar_t* locale) {
  LocaleInfo info;
  info.listSeparator = Value(locale, LOCALE_SLIST);
  info.decimalSeparator = Value(locale, LOCALE_SDECIMAL);
  info.dateSeparator = Value(locale, LOCALE_SDATE);
  info.timeSeparator = Value(locale, LOCALE_STIME);
  static constexpr LCTYPE kMonths[12] = {
      LOCALE_SABBREVMONTHNAME1,  LOCALE_SABBREVMONTHNAME2,  LOCALE_SABBREVMONTHNAME3,
      LOCALE_SABBREVMONTHNAME4,  LOCALE_SABBREVMONTHNAME5,  LOCALE_SABBREVMONTHNAME6,
      LOCALE_SABBREVMONTHNAME7,  LOCALE_SABBREVMONTHNAME8,  LOCALE_SABBREVMONTHNAME9,
      LOCALE_SABBREVMONTHNAME10, LOCALE_SABBREVMONTHNAME11, LOCALE_SABBREVMONTHNAME12};
  for (int i = 0; i < 12; ++i) info.shortMonthNames[i] = Value(locale, kMonths[i]);
  return info;
}

}  // namespace

// The C library's locale plays no part on Windows: every value comes from
// the system's locale services.
void InitProcessLocale() {}

LocaleInfo SystemDefaultLocale() {
  // By its name: Wine's GetLocaleInfoEx does not take
  // LOCALE_NAME_SYSTEM_DEFAULT and would leave every value empty.
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  if (GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH) > 0) return Read(name);
  return Read(LOCALE_NAME_SYSTEM_DEFAULT);
}

LocaleInfo UserLocale() { return Read(LOCALE_NAME_USER_DEFAULT); }

LocaleInfo NamedLocale(const std::string& name) {
  const std::wstring wide = Utf8ToWide(name);
  if (name.empty() || !IsValidLocaleName(wide.c_str())) {
    throw std::runtime_error("The locale \"" + name + "\" is not known to this system");
  }
  return Read(wide.c_str());
}

}  // namespace platform
