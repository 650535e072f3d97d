#include "conversion/writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>
#include <type_traits>
#include <vector>

#include "conversion/field_writer.h"
#include "conversion/format.h"
#include "conversion/units.h"
#include "platform/text_encoding.h"

std::string GetLogFileName(const Timestamp& thedate, const ConversionSettings& settings,
                           const UserLocaleFormat& locale) {
  std::string name = settings.ConvertedFolder;
  name += locale.shortMonthNames.at(static_cast<std::size_t>(thedate.month - 1));
  name.push_back(static_cast<char>('0' + thedate.year / 10 % 10));
  name.push_back(static_cast<char>('0' + thedate.year % 10));
  name += "log.txt";
  return name;
}

std::string GetExtraLogFileName(const Timestamp& thedate, const ConversionSettings& settings) {
  char digits[7];
  const int year = thedate.year;
  digits[0] = static_cast<char>('0' + year / 1000 % 10);
  digits[1] = static_cast<char>('0' + year / 100 % 10);
  digits[2] = static_cast<char>('0' + year / 10 % 10);
  digits[3] = static_cast<char>('0' + year % 10);
  digits[4] = static_cast<char>('0' + thedate.month / 10 % 10);
  digits[5] = static_cast<char>('0' + thedate.month % 10);
  digits[6] = '\0';
  return settings.ConvertedFolder + "ExtraLog" + digits + ".txt";
}

// The extra log's fields after the time stamp, and the values they were
// formed from, compared by their bits: every value of the line but the time
// stamp. A line whose values are all those of the line before is a copy of
// its text after the time stamp; otherwise each run of fields whose values
// are those of the line before is a copy of their text there.
struct ExtraLineMemo {
  static constexpr std::size_t kFields = 42;
  // The bits of each field's value, in the order of the line: channels 1 to
  // 10 of temperature, humidity and dew point, four soil temperatures and
  // moistures, two leaf temperatures and wetnesses.
  using Bits = std::array<std::uint32_t, kFields>;
  static Bits InLineOrder(const CurrentReading& r) {
    Bits bits;
    std::uint32_t* k = bits.data();
    const auto add = [&](const auto& values) {
      // The size from the type: clang takes no function parameter in a
      // constant expression, not even for a static member function.
      constexpr std::size_t kSize = std::remove_cvref_t<decltype(values)>::size();
      const auto raw = std::bit_cast<std::array<std::uint32_t, kSize>>(values);
      k = std::copy(raw.begin(), raw.end(), k);
    };
    add(r.extraTemp);
    add(r.extraHum);
    add(r.ExtraDP);
    add(r.soilTemp);
    add(r.soilMoisture);
    add(r.leafTemp);
    add(r.leafWetness);
    return bits;
  }
  // Whether field k is a humidity (a whole number), and whether it is a
  // moisture or wetness (rounded to a whole number); the others are
  // temperatures.
  static bool IsHumidity(std::size_t k) { return k >= 10 && k < 20; }
  static bool IsRounded(std::size_t k) { return (k >= 34 && k < 38) || k >= 40; }

  // Texts of temperatures and humidities formed earlier, by the bits of
  // their value: a channel's values come back again and again. Direct
  // mapped; an entry of length 0 is empty (no such text is empty). The
  // temperatures' memo holds the dew points too, thousands of distinct
  // values in a month, hence its size.
  struct CachedText {
    std::uint32_t bits = 0;
    std::uint8_t length = 0;
    std::array<char, 16> text{};
  };
  static constexpr unsigned kTempBits = 12;
  static constexpr unsigned kHumBits = 8;
  std::vector<CachedText> temps = std::vector<CachedText>(std::size_t{1} << kTempBits);
  std::vector<CachedText> hums = std::vector<CachedText>(std::size_t{1} << kHumBits);
  // Writes the text of value (its bits) by form at p, or copies it from
  // cache, which has 2^indexBits entries; returns the end.
  template <unsigned indexBits, typename Form>
  static char* Cached(std::vector<CachedText>& cache, std::uint32_t bits, char* p, Form&& form) {
    CachedText& entry = cache[(bits * 0x9E3779B1u) >> (32 - indexBits)];
    if (entry.length != 0 && entry.bits == bits) {
      std::memcpy(p, entry.text.data(), entry.text.size());
      return p + entry.length;
    }
    char* const end = form(p);
    const auto length = static_cast<std::size_t>(end - p);
    if (length <= entry.text.size()) {
      entry.bits = bits;
      entry.length = static_cast<std::uint8_t>(length);
      std::memcpy(entry.text.data(), p, length);
    }
    return end;
  }

  bool valid = false;
  Bits bits{};
  std::string text;  // after the time stamp
  // Where each field's text begins in text, and where the last one ends.
  std::array<std::size_t, kFields + 1> offset{};
};

struct WriterMemo::State {
  // What the texts below were formed with: the decimal places of wind,
  // temperature, pressure, rain, humidity and UV, and the separators.
  std::array<std::int32_t, 6> places{-1, -1, -1, -1, -1, -1};
  std::string decimalSep, listSep;
  LogLineMemo log;
  ExtraLineMemo extra;

  // The state for a line formed with context's settings: emptied first when
  // they are not the ones the texts were formed with.
  State& For(const WriterContext& context) {
    const ConversionSettings& s = context.settings;
    const std::array<std::int32_t, 6> now{s.windDPlaces, s.tempDPlaces, s.pressDPlaces,
                                          s.rainDPlaces, s.humDPlaces,  s.UVdecimals};
    if (now != places || decimalSep != context.locale.decimalSeparator || listSep != s.ListSep) {
      *this = State();
      places = now;
      decimalSep = context.locale.decimalSeparator;
      listSep = s.ListSep;
    }
    return *this;
  }
};

WriterMemo::WriterMemo() : state_(std::make_unique<State>()) {}
WriterMemo::~WriterMemo() = default;

void AppendLogLine(std::string& out, const Timestamp& timestamp, const WriterContext& context) {
  const CurrentReading& r = context.reading;
  const std::string& decimalSep = context.locale.decimalSeparator;
  FieldWriter w(context, 25, context.memo ? &context.memo->state().For(context).log : nullptr);
  WriteFields(out, w, [&](FieldWriter& w) {
    const QuantityFormat& f = w.format();
    w.Timestamp(timestamp, context.locale);
    w.Field(Key(r.outsideTemp), [&](char* p) { return f.Temp(p, r.outsideTemp); });
    w.Field(Key(r.humidity), [&](char* p) { return WriteWhole(p, r.humidity); });
    const auto dewpoint = static_cast<float>(r.Dewpoint);
    w.Field(Key(dewpoint), [&](char* p) { return f.Temp(p, dewpoint); });
    w.Field(Key(r.speed), [&](char* p) { return f.Wind(p, r.speed); });
    const std::string_view gust = w.Field(Key(r.gust), [&](char* p) { return f.Wind(p, r.gust); });
    const std::string_view bearing =
        w.Field(Key(r.Bearing), [&](char* p) { return WriteWhole(p, r.Bearing); });
    w.Field(Key(r.RainRate), [&](char* p) { return f.Rain(p, r.RainRate); });
    const std::string_view rainToday =
        w.Field(Key(r.RainToday), [&](char* p) { return f.Rain(p, r.RainToday); });
    w.Field(Key(r.slpress), [&](char* p) { return f.Press(p, r.slpress); });
    w.Field(Key(r.raintotal), [&](char* p) { return f.Rain(p, r.raintotal); });
    w.Field(Key(r.insideTemp), [&](char* p) { return f.Temp(p, r.insideTemp); });
    w.Field(Key(r.InHumidity), [&](char* p) { return WriteWhole(p, r.InHumidity); });
    w.Again(gust);
    w.Field(Key(r.Chill), [&](char* p) { return f.Temp(p, r.Chill); });
    w.Field(Key(r.HeatIndex), [&](char* p) { return f.Temp(p, r.HeatIndex); });
    w.Field(Key(r.UVvalue), [&](char* p) { return f.UV(p, r.UVvalue); });
    w.Field(Key(r.SolarRadvalue), [&](char* p) { return WriteWhole(p, r.SolarRadvalue); });
    w.Field(Key(r.ETvalue), [&](char* p) { return f.ET(p, r.ETvalue); });
    w.Field([&](char* p) { return f.ET(p, 0); });
    w.Field(Key(r.ApparentTemp), [&](char* p) { return f.Temp(p, r.ApparentTemp); });
    w.Field([&](char* p) {
      *p = '0';
      return p + 1;
    });
    w.Field([&](char* p) { return WriteFixed(p, 0, 3, 1, decimalSep); });
    w.Again(bearing);
    w.Field([&](char* p) { return f.Rain(p, 0); });
    w.LastAgain(rainToday);
  });
}

namespace {

// Copies n bytes of a field's text: the few bytes of the usual field in
// two moves that may overlap, without a call.
void CopyFieldText(char* to, const char* from, std::size_t n) {
  if (n >= 4 && n <= 8) {
    std::memcpy(to, from, 4);
    std::memcpy(to + n - 4, from + n - 4, 4);
  } else if (n >= 1 && n < 4) {
    to[0] = from[0];
    to[n / 2] = from[n / 2];
    to[n - 1] = from[n - 1];
  } else {
    std::memcpy(to, from, n);
  }
}

// The fields of an extra-log line after its time stamp. The memo keeps the
// text of the line before; a field whose value changed is formed and put in
// place of its old text there (the usual case: a text of the same length,
// so no other field moves), and the line is that text. A field that fails
// leaves the memo empty and the fields before it, each with its separator,
// in the writer.
void WriteExtraFields(FieldWriter& w, const ExtraLineMemo::Bits& bits, ExtraLineMemo& memo) {
  constexpr std::size_t kFields = ExtraLineMemo::kFields;
  const QuantityFormat& f = w.format();
  // A moisture or wetness is rounded before anything of the field is
  // written: a value beyond the 64-bit range ends the line after the
  // previous field's separator.
  const auto write = [&](std::size_t k, char* p) {
    const std::uint32_t value = bits[k];
    if (ExtraLineMemo::IsHumidity(k)) {
      return ExtraLineMemo::Cached<ExtraLineMemo::kHumBits>(memo.hums, value, p, [&](char* q) {
        return f.Hum(q, static_cast<float>(std::bit_cast<std::int32_t>(value)));
      });
    }
    if (ExtraLineMemo::IsRounded(k)) {
      return WriteWhole(p, RoundHalfEven(std::bit_cast<float>(value)));
    }
    return ExtraLineMemo::Cached<ExtraLineMemo::kTempBits>(
        memo.temps, value, p, [&](char* q) { return f.Temp(q, std::bit_cast<float>(value)); });
  };
  if (!memo.valid) {
    const std::size_t start = w.size();
    for (std::size_t k = 0; k < kFields; ++k) {
      memo.offset[k] = w.size() - start;
      if (k + 1 == kFields) {
        w.Last([&](char* p) { return write(k, p); });
      } else {
        w.Field([&](char* p) { return write(k, p); });
      }
    }
    memo.offset[kFields] = w.size() - start;
    memo.text.assign(w.Since(start));
    memo.bits = bits;
    memo.valid = true;
    return;
  }
  // The fields whose value changed, found two at a time: most pairs are
  // the same.
  std::uint64_t changed = 0;
  for (std::size_t k = 0; k < kFields; k += 2) {
    std::uint64_t now, before;
    std::memcpy(&now, &bits[k], sizeof now);
    std::memcpy(&before, &memo.bits[k], sizeof before);
    if (now == before) continue;
    changed |= static_cast<std::uint64_t>(bits[k] != memo.bits[k]) << k;
    changed |= static_cast<std::uint64_t>(bits[k + 1] != memo.bits[k + 1]) << (k + 1);
  }
  memo.valid = false;  // until the line is formed whole
  const std::size_t sep = w.SeparatorSize();
  while (changed != 0) {
    const auto k = static_cast<std::size_t>(std::countr_zero(changed));
    changed &= changed - 1;
    const std::size_t at = memo.offset[k];
    // Formed where the writer goes on, which has room for every field; the
    // memo's text is copied over it below.
    std::string_view text;
    try {
      text = w.Trial([&](char* p) { return write(k, p); });
    } catch (...) {
      w.LastAgain(std::string_view(memo.text).substr(0, at));
      throw;
    }
    const std::size_t old = memo.offset[k + 1] - at - (k + 1 == kFields ? 0 : sep);
    if (text.size() == old) {
      CopyFieldText(memo.text.data() + at, text.data(), old);
    } else {
      memo.text.replace(at, old, text);
      const std::size_t grown = text.size() - old;  // modulo 2^64 when shorter
      for (std::size_t j = k + 1; j <= kFields; ++j) memo.offset[j] += grown;
    }
    memo.bits[k] = bits[k];
  }
  w.LastAgain(memo.text);
  memo.valid = true;
}

}  // namespace

void AppendExtraLogLine(std::string& out, const Timestamp& timestamp,
                        const WriterContext& context) {
  const CurrentReading& r = context.reading;
  ExtraLineMemo* const memo = context.memo ? &context.memo->state().For(context).extra : nullptr;
  FieldWriter w(context, 42);
  WriteFields(out, w, [&](FieldWriter& w) {
    w.Timestamp(timestamp, context.locale);
    if (memo) {
      const ExtraLineMemo::Bits bits = ExtraLineMemo::InLineOrder(r);
      if (memo->valid && bits == memo->bits) {
        w.LastAgain(memo->text);
      } else {
        WriteExtraFields(w, bits, *memo);
      }
      return;
    }
    const QuantityFormat& f = w.format();
    const auto temp = [&](char* p, float value) { return f.Temp(p, value); };
    w.Fields(r.extraTemp, temp);
    w.Fields(r.extraHum,
             [&](char* p, std::int32_t value) { return f.Hum(p, static_cast<float>(value)); });
    w.Fields(r.ExtraDP, temp);
    w.Fields(r.soilTemp, temp);
    // Rounded before anything of the field is written: a value beyond the
    // 64-bit range ends the line after the previous field's separator.
    for (std::size_t i = 1; i <= 4; ++i) {
      w.Field([&](char* p) { return WriteWhole(p, RoundHalfEven(r.soilMoisture[i])); });
    }
    w.Fields(r.leafTemp, temp);
    w.Field([&](char* p) { return WriteWhole(p, RoundHalfEven(r.leafWetness[1])); });
    w.Last([&](char* p) { return WriteWhole(p, RoundHalfEven(r.leafWetness[2])); });
  });
}

namespace {

std::string MessageOf(const std::exception& error) { return error.what(); }

}  // namespace

namespace {

// line becomes what Append writes; returns the message of its failure.
template <void (*Append)(std::string&, const Timestamp&, const WriterContext&)>
std::optional<std::string> FormLine(std::string& line, const Timestamp& timestamp,
                                    const WriterContext& context) {
  line.clear();
  try {
    Append(line, timestamp, context);
  } catch (const std::exception& error) {
    return MessageOf(error);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FormLogLine(std::string& line, const Timestamp& timestamp,
                                       const WriterContext& context) {
  return FormLine<AppendLogLine>(line, timestamp, context);
}

std::optional<std::string> FormExtraLogLine(std::string& line, const Timestamp& timestamp,
                                            const WriterContext& context) {
  return FormLine<AppendExtraLogLine>(line, timestamp, context);
}

namespace {

// The bytes of line in the output encoding, held in encoded where they
// differ; nothing, after note(failure), when it cannot be encoded. ASCII
// text is already in the output encoding and is written as it stands.
template <typename Note>
std::string_view Encoded(std::string_view line, std::string& encoded, Note&& note) {
  if (platform::IsAscii(line)) return line;
  try {
    encoded = platform::EncodeForOutput(line);
  } catch (const std::exception& error) {
    note(error);
    return {};
  }
  return encoded;
}

}  // namespace

std::optional<std::string> AppendFormedLine(MonthFile& file, std::string_view line,
                                            const std::optional<std::string>& formFailure) {
  std::optional<std::string> failure = formFailure;
  std::string encoded;
  file.AppendLine(Encoded(line, encoded, [&](const std::exception& error) {
    if (!failure) failure = MessageOf(error);
  }));
  return failure;
}

std::optional<std::string> AppendFormedLine(const std::string& Filename,
                                            platform::FileSystem& files, std::string_view line,
                                            const std::optional<std::string>& formFailure) {
  std::optional<std::string> failure;
  auto note = [&](const std::exception& error) {
    if (!failure) failure = MessageOf(error);
  };
  std::unique_ptr<platform::OutputFile> file;
  // Stage 1: open, then the fields, which were formed beforehand: forming
  // has no effect but its text, so only its failure takes its place here,
  // after a successful open.
  try {
    file = files.OpenAppend(Filename);
  } catch (const std::exception& error) {
    note(error);
  }
  if (file && formFailure && !failure) failure = formFailure;
  // The fields (stage 1) and the line end (stage 2) go out together, with one
  // system call where the platform allows; a failure of the fields still
  // leaves the line end to be written.
  if (file) {
    std::string encoded;
    const std::string_view bytes = Encoded(line, encoded, note);
    try {
      file->WriteLine(bytes, "\r\n");
    } catch (const std::exception& error) {
      note(error);
    }
  } else if (!failure) {
    failure = "No open file for \"" + Filename + "\"";
  }
  // Stage 3: closing.
  try {
    if (file) file->Close();
  } catch (const std::exception& error) {
    note(error);
  }
  return failure;
}
