/*
 * Builds the locale values a conversion uses from what the operating system reports. A reported
 * separator replaces the default only when it is exactly one UTF-8 character, so an empty or
 * multi-character separator leaves the default in place.
 */
#include "conversion/locale_values.h"

#include "platform/text_encoding.h"

namespace {

void TakeSeparator(std::string& target, const std::string& value) {
  if (platform::Utf8Length(value) == 1) target = value;
}

}  // namespace

UserLocaleFormat MakeUserLocaleFormat(const platform::LocaleInfo& user) {
  UserLocaleFormat format;
  TakeSeparator(format.decimalSeparator, user.decimalSeparator);
  TakeSeparator(format.dateSeparator, user.dateSeparator);
  TakeSeparator(format.timeSeparator, user.timeSeparator);
  for (std::size_t i = 0; i < 12; ++i) {
    // An empty name keeps the default abbreviation; a non-empty name of any length is taken as it
    // is.
    if (!user.shortMonthNames[i].empty()) format.shortMonthNames[i] = user.shortMonthNames[i];
  }
  return format;
}

void ApplySystemSeparators(ConversionSettings& settings, const platform::LocaleInfo& system) {
  // Whole strings assigned, not literals: GCC 12 warns (-Wrestrict) about a
  // literal assigned to a string here, wrongly.
  settings.ListSep = std::string(",");
  settings.DecimalSep = std::string(".");
  TakeSeparator(settings.ListSep, system.listSeparator);
  TakeSeparator(settings.DecimalSep, system.decimalSeparator);
}
