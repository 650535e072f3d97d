/*
 * Reads monthly and extra log lines back from their text, and builds the texts their error
 * messages quote. SplitLogLine cuts a line into views that point into it, so the line must outlive
 * the fields. ReadExistingLogLine runs the checks in a fixed order: NUL bytes, the field count,
 * the time stamp through ReadLogMinute, then each number through ReadLogNumber. It returns the
 * first failure as a sentence.
 */
#include "conversion/log_read_back.h"

#include <algorithm>
#include <charconv>

#include "platform/text_encoding.h"

LogSeparators LogSeparators::Of(const ConversionSettings& settings,
                                const UserLocaleFormat& locale) {
  return {platform::EncodeForOutput(settings.ListSep),
          platform::EncodeForOutput(locale.decimalSeparator),
          platform::EncodeForOutput(locale.dateSeparator),
          platform::EncodeForOutput(locale.timeSeparator)};
}

std::vector<std::string_view> SplitLogLine(std::string_view line, std::string_view listSep) {
  std::vector<std::string_view> fields;
  // An empty separator would be found at position 0 each time and never advance, so the whole line
  // is one field. Otherwise n separators give n + 1 fields, so "a,,b" gives "a", "" and "b", and
  // an empty line gives one empty field.
  if (listSep.empty()) return {line};
  for (;;) {
    const std::size_t at = line.find(listSep);
    fields.push_back(line.substr(0, at));
    if (at == std::string_view::npos) return fields;
    line.remove_prefix(at + listSep.size());
  }
}

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Two digits at the start of text, which loses them.
std::optional<int> TwoDigits(std::string_view& text) {
  if (text.size() < 2 || !IsDigit(text[0]) || !IsDigit(text[1])) return std::nullopt;
  const int value = (text[0] - '0') * 10 + (text[1] - '0');
  text.remove_prefix(2);
  return value;
}

// Whether text starts with separator, which it then loses.
bool Separator(std::string_view& text, std::string_view separator) {
  if (separator.empty() || !text.starts_with(separator)) return false;
  text.remove_prefix(separator.size());
  return true;
}

std::string_view Digits(std::string_view& text) {
  std::size_t n = 0;
  while (n < text.size() && IsDigit(text[n])) ++n;
  const std::string_view digits = text.substr(0, n);
  text.remove_prefix(n);
  return digits;
}

// Writes the last two digits of a non-negative n, so 2024 gives "24" and 5 gives "05".
std::string TwoDigitText(int n) {
  return {static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
}

}  // namespace

std::string QuotedLogText(std::string_view text) {
  constexpr std::size_t kMost = 40;
  std::string quoted = "\"";
  for (char c : text.substr(0, kMost)) {
    quoted += static_cast<unsigned char>(c) < 32 ? '?' : c;
  }
  if (text.size() > kMost) quoted += "...";
  return quoted + '"';
}

std::string LogTimestampText(const Timestamp& t, const LogSeparators& separators) {
  return TwoDigitText(t.day) + separators.date + TwoDigitText(t.month) + separators.date +
         TwoDigitText(t.year) + separators.list + TwoDigitText(t.hour) + separators.time +
         TwoDigitText(t.minute);
}

// The fields are read strictly in order, and nothing may follow the last two digits. The year must
// equal year % 100 (2024 needs "24"), and IsValidTimestamp rejects a day such as 31 in a 30-day
// month. For example, "03/05/24" and "14:07" for May 2024 give ((3 - 1) * 24 + 14) * 60 + 7 =
// 3727.
std::optional<std::int32_t> ReadLogMinute(std::string_view date, std::string_view time,
                                          const LogSeparators& separators, int year, int month) {
  const auto day = TwoDigits(date);
  if (!day || !Separator(date, separators.date)) return std::nullopt;
  const auto mm = TwoDigits(date);
  if (!mm || !Separator(date, separators.date)) return std::nullopt;
  const auto yy = TwoDigits(date);
  if (!yy || !date.empty() || *mm != month || *yy != year % 100) return std::nullopt;
  const auto hour = TwoDigits(time);
  if (!hour || !Separator(time, separators.time)) return std::nullopt;
  const auto minute = TwoDigits(time);
  if (!minute || !time.empty()) return std::nullopt;
  const Timestamp t{year, month, *day, *hour, *minute};
  if (!IsValidTimestamp(t)) return std::nullopt;
  return MinuteOfMonth(t);
}

std::optional<std::int32_t> ReadLogMinuteOfDay(std::string_view time, std::string_view timeSep) {
  // With ":" as separator only a five-byte text passes. This keeps every index below in range:
  // hours at 0 and 1, the separator from 2, and minutes in the last two bytes.
  if (time.size() != 4 + timeSep.size()) return std::nullopt;
  for (std::size_t i = 0; i < timeSep.size(); ++i) {
    if (time[2 + i] != timeSep[i]) return std::nullopt;
  }
  // A byte that is not a digit gives a "digit" above 9.
  const auto digit = [&](std::size_t i) { return static_cast<unsigned char>(time[i]) - 0u - '0'; };
  const unsigned h1 = digit(0), h2 = digit(1), m1 = digit(time.size() - 2),
                 m2 = digit(time.size() - 1);
  if (h1 > 9 || h2 > 9 || m1 > 9 || m2 > 9) return std::nullopt;
  const unsigned hour = h1 * 10 + h2, minute = m1 * 10 + m2;
  if (hour > 23 || minute > 59) return std::nullopt;
  return static_cast<std::int32_t>(hour * 60 + minute);
}

std::optional<LogNumber> ReadLogNumber(std::string_view text, std::string_view decimalSep) {
  // The text is checked against the log grammar by hand, then rebuilt in the form from_chars
  // reads. For example, "-12,5E3" with "," becomes "-12.5e3", so a decimal separator of any length
  // works.
  std::string plain;  // the number as from_chars reads it
  if (text.starts_with('-')) {
    plain += '-';
    text.remove_prefix(1);
  }
  const std::string_view whole = Digits(text);
  // A number must start with a digit, so ",5" and a lone "-" are rejected. A separator with no
  // digit after it is rejected too.
  if (whole.empty()) return std::nullopt;
  std::string_view fraction;
  if (Separator(text, decimalSep)) {
    fraction = Digits(text);
    if (fraction.empty()) return std::nullopt;
  }
  int exponent = 0;
  if (text.starts_with('E')) {
    text.remove_prefix(1);
    const bool negative = text.starts_with('-');
    if (negative) text.remove_prefix(1);
    const std::string_view digits = Digits(text);
    // Six exponent digits at most keep the int sum from overflowing. An exponent too large for a
    // double then fails in from_chars.
    if (digits.empty() || digits.size() > 6) return std::nullopt;
    for (char c : digits) exponent = exponent * 10 + (c - '0');
    if (negative) exponent = -exponent;
  }
  if (!text.empty()) return std::nullopt;

  LogNumber number;
  plain.append(whole);
  if (!fraction.empty()) plain.append(".").append(fraction);
  // An exponent is always appended, even "e0", because chars_format::scientific requires one.
  plain += "e" + std::to_string(exponent);
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), number.value,
                                            std::chars_format::scientific);
  if (error != std::errc() || end != plain.data() + plain.size()) return std::nullopt;

  // For "12.340", digits are "12340" with the first non-zero digit at 0, so firstPlace = 2 - 0 = 2
  // and lastPlace = -3. For "0.05", the first non-zero digit is at 2, so firstPlace = 1 - 2 = -1
  // (0.5 × 10^-1) and lastPlace = -2. For "-0.00", zero is set and firstPlace stays 0.
  const std::string digits = std::string(whole) + std::string(fraction);
  const std::size_t first = digits.find_first_not_of('0');
  number.zero = first == std::string::npos;
  // The place of a digit: the whole part's last digit is ten to the 0.
  const int wholeDigits = static_cast<int>(whole.size());
  if (!number.zero) number.firstPlace = wholeDigits - static_cast<int>(first) + exponent;
  number.lastPlace = exponent - static_cast<int>(fraction.size());
  return number;
}

ReadLogLine ReadExistingLogLine(std::string_view line, const LogSeparators& separators,
                                std::size_t fields, int year, int month) {
  // A log cut short by a crash often ends in NUL bytes: say so, rather than
  // what they make of the fields.
  if (const auto nuls = std::ranges::count(line, '\0')) {
    return {std::nullopt, "it holds " + std::to_string(nuls) +
                              (nuls == 1 ? " NUL byte" : " NUL bytes") +
                              ", which no line of a log has"};
  }
  const std::vector<std::string_view> parts = SplitLogLine(line, separators.list);
  // Extra fields are allowed and are checked as numbers below. When fields is 2 or more, parts[0]
  // and parts[1] exist for the time stamp.
  if (parts.size() < fields) {
    return {std::nullopt, "it has " + std::to_string(parts.size()) +
                              (parts.size() == 1 ? " field where " : " fields where ") +
                              std::to_string(fields) + " are expected"};
  }
  const std::optional<std::int32_t> minute =
      ReadLogMinute(parts[0], parts[1], separators, year, month);
  if (!minute) {
    const std::string& d = separators.date;
    // For example, with "/", ":" and "," for May 2024, the message ends "is not a minute of 05/24
    // written dd/mm/yy,hh:mm".
    return {std::nullopt,
            "its time stamp " +
                QuotedLogText(std::string(parts[0]) + separators.list + std::string(parts[1])) +
                " is not a minute of " + TwoDigitText(month) + d + TwoDigitText(year) +
                " written dd" + d + "mm" + d + "yy" + separators.list + "hh" + separators.time +
                "mm"};
  }
  // Every field from the third on must read as a number, including any beyond fields. The first
  // that fails is named by its position counted from 1.
  for (std::size_t i = 2; i < parts.size(); ++i) {
    if (!ReadLogNumber(parts[i], separators.decimal)) {
      return {std::nullopt, "its field " + std::to_string(i + 1) + " " + QuotedLogText(parts[i]) +
                                " is not a number written with \"" + separators.decimal +
                                "\" as decimal separator"};
    }
  }
  return {minute, {}};
}
