/*
 * Dates a main line by its own fields, falling back to the file's stamp.
 */
#include "conversion/other_month_lines.h"

#include "conversion/errors.h"
#include "conversion/numbers.h"

Timestamp OwnTimestamp(const FieldList& fields, const Timestamp& stamped) {
  Timestamp own = stamped;
  try {
    const std::int32_t month = ReadIntegerField(fields, 1);
    own.year = ReadIntegerField(fields, 2);
    own.month = month;
  } catch (const ConversionError&) {
    return stamped;
  }
  // Day 31 in a 30-day month, for instance, keeps stamped.
  return IsValidTimestamp(own) ? own : stamped;
}
