#include <langinfo.h>
#include <locale.h>

#include <cctype>
#include <cstring>
#include <stdexcept>

#include "platform/locale.h"
#include "platform/posix/charset_posix.h"

namespace platform {
namespace {

// The first separator character of a strftime format such as "%d.%m.%Y":
// the first character that belongs neither to a conversion nor to a word.
std::string FirstSeparator(const char* format) {
  for (const char* p = format; *p != '\0'; ++p) {
    if (*p == '%') {
      // Skip the conversion with its flags and modifiers.
      ++p;
      while (*p != '\0' && std::strchr("_-0^#EO", *p) != nullptr) ++p;
      if (*p == '\0') break;
      continue;
    }
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c < 0x80 && !std::isalnum(c) && c != ' ') return std::string(1, *p);
  }
  return {};
}

LocaleInfo Read(locale_t loc) {
  const std::string codeset = nl_langinfo_l(CODESET, loc);
  auto text = [&](nl_item item) { return CharsetToUtf8(nl_langinfo_l(item, loc), codeset); };
  LocaleInfo info;
  info.decimalSeparator = text(RADIXCHAR);
  info.dateSeparator = FirstSeparator(nl_langinfo_l(D_FMT, loc));
  info.timeSeparator = FirstSeparator(nl_langinfo_l(T_FMT, loc));
  // POSIX has no list separator; take the one that cannot be confused with
  // the decimal separator, as desktop systems do.
  info.listSeparator.assign(1, info.decimalSeparator == "," ? ';' : ',');
  static constexpr nl_item kMonths[12] = {ABMON_1, ABMON_2, ABMON_3, ABMON_4,  ABMON_5,  ABMON_6,
                                          ABMON_7, ABMON_8, ABMON_9, ABMON_10, ABMON_11, ABMON_12};
  for (int i = 0; i < 12; ++i) info.shortMonthNames[i] = text(kMonths[i]);
  return info;
}

LocaleInfo ProcessLocale() {
  locale_t current = uselocale(static_cast<locale_t>(0));
  locale_t copy = duplocale(current);
  if (copy == static_cast<locale_t>(0)) return {};
  LocaleInfo info = Read(copy);
  freelocale(copy);
  return info;
}

}  // namespace

void InitProcessLocale() { setlocale(LC_ALL, ""); }

LocaleInfo SystemDefaultLocale() { return ProcessLocale(); }

LocaleInfo UserLocale() { return ProcessLocale(); }

LocaleInfo NamedLocale(const std::string& name) {
  locale_t loc = newlocale(LC_ALL_MASK, name.c_str(), static_cast<locale_t>(0));
  if (loc == static_cast<locale_t>(0)) {
    throw std::runtime_error("The locale \"" + name + "\" is not installed on this system");
  }
  LocaleInfo info = Read(loc);
  freelocale(loc);
  return info;
}

}  // namespace platform
