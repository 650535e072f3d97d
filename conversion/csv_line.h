// The comma-separated form of Weather Display's logs (MMYYYYlgcsv.csv,
// MMYYYYvantagelogcsv.csv, MMYYYYvantageextrasensorslog.csv): the fields
// of the blank-separated text logs, in the same order, between commas.
#pragma once

#include <string>

// Rewrites a comma-separated line in place into the blank-separated form of
// the text logs, so that FieldList::Split gives its fields, and the decimal
// points are replaced after the commas are gone (a "," decimal separator
// then cannot split a number). The fields:
// - a comma ends a field; characters 1 to 32 around a field are not part
//   of it, so a blank after the comma is allowed;
// - a field that begins with a double quote runs to the next undoubled
//   quote (or the end of the line), may hold commas and blanks and loses its
//   quotes, a doubled quote inside standing for one; what follows it up to
//   the comma is dropped;
// - an empty field between two commas is a field (empty text); a line with
//   nothing but blanks has no field, and an empty field after a final comma
//   is not one, so "1,2," has the fields of "1 2";
// - a NUL character ends the line.
// A field that Split would not give back as it stands (empty, holding a
// blank or beginning with a quote) is written in double quotes.
// buffer is scratch space, kept by the caller so that its room is reused
// from line to line.
void CsvLineToText(std::string& line, std::string& buffer);
