// The locale values that a conversion uses, taken from the values the
// operating system reports, with the defaults for what it cannot give.
#pragma once

#include "conversion/settings.h"
#include "platform/locale.h"

// A separator is the locale's value when that is exactly one character;
// otherwise the default. A month name the locale gives empty takes the
// default abbreviation.
UserLocaleFormat MakeUserLocaleFormat(const platform::LocaleInfo& user);

// Sets ListSep ("," by default) and DecimalSep ("." by default) from the
// system default locale.
void ApplySystemSeparators(ConversionSettings& settings, const platform::LocaleInfo& system);
