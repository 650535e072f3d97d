#include "conversion/locale_values.h"

#include "platform/files.h"

namespace {

bool IsOneCharacter(const std::string& text) {
  if (text.empty()) return false;
  std::size_t count = 0;
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count == 1;
}

void TakeSeparator(std::string& target, const std::string& value) {
  if (IsOneCharacter(value)) target = value;
}

}  // namespace

UserLocaleFormat MakeUserLocaleFormat(const platform::LocaleInfo& user) {
  UserLocaleFormat format;
  TakeSeparator(format.decimalSeparator, user.decimalSeparator);
  TakeSeparator(format.dateSeparator, user.dateSeparator);
  TakeSeparator(format.timeSeparator, user.timeSeparator);
  for (std::size_t i = 0; i < 12; ++i) {
    if (!user.shortMonthNames[i].empty()) format.shortMonthNames[i] = user.shortMonthNames[i];
  }
  return format;
}

void ApplySystemSeparators(ConversionSettings& settings, const platform::LocaleInfo& system) {
  settings.ListSep = ",";
  settings.DecimalSep = ".";
  TakeSeparator(settings.ListSep, system.listSeparator);
  TakeSeparator(settings.DecimalSep, system.decimalSeparator);
}

std::string ConvertedFolderBeside(const std::string& executablePath) {
  std::size_t cut = executablePath.size();
  while (cut > 0 && !platform::IsPathSeparator(executablePath[cut - 1])) --cut;
  return executablePath.substr(0, cut) + "Converted" + platform::kPathSeparator;
}
