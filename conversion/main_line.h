// A main-log line converted into the reading: its time stamp and values read
// from its fields in the source units, converted into every unit each
// quantity can be written in, and stored in the chosen ones.
#pragma once

#include <string>

#include "conversion/fields.h"
#include "conversion/settings.h"

// The main-log line split into fields, of the month year/month, into
// reading. RainToday and ETvalue start from 0 for every line; humidity and
// Bearing are stored as soon as read, every other value once the whole line
// has been read. Returns the line's time stamp. Throws ConversionError, or
// an arithmetic failure of the unit routines, when a field cannot be read or
// converted, or the time stamp is not a valid date; what was stored before
// the failing field stays.
Timestamp ConvertMainLine(const FieldList& fields, int year, int month,
                          const ConversionSettings& settings, const UserLocaleFormat& locale,
                          CurrentReading& reading);

// The message for a time stamp that is not a valid date and time, in the
// user's date and time separators.
std::string InvalidDateMessage(const Timestamp& t, const UserLocaleFormat& locale);
