/*
 * Recognises main-log file names, reads their month and year, and orders paths by them.
 * MainLogFormOf picks the form from the name's end. ReadMainLogName reads fields by character
 * position, with one or two month digits chosen by the name's length. SortByMonth keys every path
 * with ReadMainLogName before sorting.
 */
#include "conversion/main_log_name.h"

#include <algorithm>
#include <tuple>

#include "conversion/errors.h"

#include "conversion/numbers.h"
#include "platform/files.h"
#include "platform/text_encoding.h"

namespace {

// Characters first..last (counted from 1) of a UTF-8 text, as many of them as
// exist.
std::string Characters(const std::string& text, std::size_t first, std::size_t last) {
  std::string result;
  std::size_t index = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A byte that is not a UTF-8 continuation byte (10xxxxxx) starts a new character, so index is
    // the number of the character this byte belongs to; e.g. "12013lg.txt" with 2..5 gives "2013".
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++index;
    if (index > last) break;
    if (index >= first) result.push_back(text[i]);
  }
  return result;
}

// The length of a name of the form whose month has two digits.
std::size_t TwoDigitMonthLength(LogForm form) {
  return form == LogForm::Csv ? 6 + kCsvMainLogEnd.size() : 12;
}

}  // namespace

LogForm MainLogFormOf(std::string_view name) {
  return name.size() >= kCsvMainLogEnd.size() &&
                 platform::MatchesMask(name.substr(name.size() - kCsvMainLogEnd.size()),
                                       kCsvMainLogEnd)
             ? LogForm::Csv
             : LogForm::Text;
}

MainLogName ReadMainLogName(const std::string& name, LogForm form) {
  // E.g. "122013lg.txt" has 12 characters: month "12", year from characters 3 to 6; "12013lg.txt"
  // has 11: month "1", year from characters 2 to 5.
  const std::size_t monthDigits = platform::Utf8Length(name) == TwoDigitMonthLength(form) ? 2 : 1;
  MainLogName result;
  result.year = ReadInteger(Characters(name, monthDigits + 1, monthDigits + 4));
  result.month = ReadInteger(Characters(name, 1, monthDigits));
  result.monthYear = Characters(name, 1, monthDigits + 4);
  result.form = form;
  return result;
}

bool IsMainLogName(std::string_view name) {
  const LogForm form = MainLogFormOf(name);
  const std::size_t end = form == LogForm::Csv ? kCsvMainLogEnd.size() : 6;
  // Five digits for a one-digit month or six for two, counted in bytes; e.g. "12013lg.txt" is 5 +
  // 6.
  if (name.size() != end + 5 && name.size() != end + 6) return false;
  const std::size_t digits = name.size() - end;
  for (std::size_t i = 0; i < digits; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
  }
  return form == LogForm::Csv || platform::MatchesMask(name.substr(digits), "lg.txt");
}

void SortByMonth(std::vector<std::string>& paths) {
  struct Keyed {
    bool noMonth;
    int year, month;
    std::string name, path;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(paths.size());
  for (std::string& path : paths) {
    Keyed k{false, 0, 0, platform::FileNameOf(path), std::move(path)};
    try {
      const MainLogName name = ReadMainLogName(k.name);
      k.year = name.year;
      k.month = name.month;
    } catch (const ConversionError&) {
      // A name that throws keeps month 0 but sorts after every readable one, since false orders
      // before true.
      k.noMonth = true;
    }
    keyed.push_back(std::move(k));
  }
  // Stable, so paths with equal keys (same file name) keep their input order.
  std::ranges::stable_sort(
      keyed, {}, [](const Keyed& k) { return std::tie(k.noMonth, k.year, k.month, k.name); });
  paths.clear();
  for (Keyed& k : keyed) paths.push_back(std::move(k.path));
}
