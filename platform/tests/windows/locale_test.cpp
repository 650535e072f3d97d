// The locale values on Windows, from the system's locale services.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/locale.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

bool operator==(const LocaleInfo& a, const LocaleInfo& b) {
  return a.listSeparator == b.listSeparator && a.decimalSeparator == b.decimalSeparator &&
         a.dateSeparator == b.dateSeparator && a.timeSeparator == b.timeSeparator &&
         a.shortMonthNames == b.shortMonthNames;
}

// The published values of two common locales: list, decimal, date and time
// separators, and the short month names, as the system gives them (UTF-8).
TEST(WindowsLocale, NamedLocalesGiveTheirSeparatorsAndMonthNames) {
  const struct {
    const char* name;
    LocaleInfo expected;
  } cases[] = {
      {"en-US",
       {",",
        ".",
        "/",
        ":",
        {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"}}},
      {"de-DE",
       {";",
        ",",
        ".",
        ":",
        {"Jan", "Feb", "M\xC3\xA4r", "Apr", "Mai", "Jun", "Jul", "Aug", "Sep", "Okt", "Nov",
         "Dez"}}},
  };
  for (const auto& c : cases) {
    const LocaleInfo info = NamedLocale(c.name);
    EXPECT_EQ(info.listSeparator, c.expected.listSeparator) << c.name;
    EXPECT_EQ(info.decimalSeparator, c.expected.decimalSeparator) << c.name;
    EXPECT_EQ(info.dateSeparator, c.expected.dateSeparator) << c.name;
    EXPECT_EQ(info.timeSeparator, c.expected.timeSeparator) << c.name;
    EXPECT_EQ(info.shortMonthNames, c.expected.shortMonthNames) << c.name;
  }
}

TEST(WindowsLocale, AnUnknownNameIsRefused) {
  for (const char* name : {"xx-NOWHERE", "", "de_DE.UTF-8"}) {
    EXPECT_THROW(NamedLocale(name), std::runtime_error) << name;
  }
}

std::string UserLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  return WideToUtf8(name);
}

std::string SystemLocaleName() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
  GetSystemDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
  return WideToUtf8(name);
}

// The user's and the system default locale are the locales of those names,
// whichever they are on the machine that runs the test.
TEST(WindowsLocale, UserAndSystemDefaultAreTheirNamedLocales) {
  const std::string user = UserLocaleName();
  const std::string system = SystemLocaleName();
  ASSERT_FALSE(user.empty());
  ASSERT_FALSE(system.empty());
  EXPECT_TRUE(UserLocale() == NamedLocale(user)) << user;
  EXPECT_TRUE(SystemDefaultLocale() == NamedLocale(system)) << system;
}

// Every locale has the values: none comes back empty from the user's or
// the system default locale.
TEST(WindowsLocale, UserAndSystemDefaultGiveEveryValue) {
  for (const LocaleInfo& info : {UserLocale(), SystemDefaultLocale()}) {
    EXPECT_FALSE(info.listSeparator.empty());
    EXPECT_FALSE(info.decimalSeparator.empty());
    EXPECT_FALSE(info.dateSeparator.empty());
    EXPECT_FALSE(info.timeSeparator.empty());
    for (const std::string& month : info.shortMonthNames) EXPECT_FALSE(month.empty());
  }
}

}  // namespace
}  // namespace platform
