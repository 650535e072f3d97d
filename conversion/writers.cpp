#include "conversion/writers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <exception>
#include <memory>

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

// The monthly log's lines, formed by turns into one of two buffers: each
// field whose value changes from line to line has a slot, which tells where
// in the buffer of the line before its text lies and from which value (its
// bits) it was formed.
struct LogLineMemo {
  static constexpr std::size_t kBytes = 2048;
  struct Slot {
    std::uint32_t key = 0;
    bool valid = false;
    std::uint8_t length = 0;
    std::uint16_t offset = 0;
  };
  std::array<Slot, 24> slots;
  std::array<std::array<char, kBytes>, 2> buffers{};
  std::size_t current = 0;  // the buffer of the line before

  // Turns to the other buffer for the next line; returns it.
  char* Next() {
    current ^= 1;
    return buffers[current].data();
  }
  const char* Before() const { return buffers[current ^ 1].data(); }
  void Forget() { slots = {}; }
};

// The extra log's fields after the time stamp, and the values they were
// formed from, compared by their bits: every value of the line but the time
// stamp.
struct ExtraLineMemo {
  struct Values {
    OneBasedArray<float, 4> soilTemp, soilMoisture;
    OneBasedArray<float, 10> extraTemp;
    OneBasedArray<std::int32_t, 10> extraHum;
    OneBasedArray<float, 10> ExtraDP;
    OneBasedArray<float, 2> leafTemp, leafWetness;
  };
  static_assert(sizeof(Values) == 42 * 4, "compared byte for byte: no padding");
  static Values Of(const CurrentReading& r) {
    return {r.soilTemp, r.soilMoisture, r.extraTemp,  r.extraHum,
            r.ExtraDP,  r.leafTemp,     r.leafWetness};
  }

  bool valid = false;
  Values values;
  std::string rest;

  bool Holds(const CurrentReading& r) const {
    const Values now = Of(r);
    return valid && std::memcmp(&values, &now, sizeof now) == 0;
  }
  void Keep(const CurrentReading& r, std::string_view text) {
    values = Of(r);
    rest.assign(text);
    valid = true;
  }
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

namespace {

// The bits of a field's value, by which the memo knows it again.
std::uint32_t Key(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint32_t Key(std::int32_t value) { return std::bit_cast<std::uint32_t>(value); }

// Writes fields in order, each followed by the list separator except the
// last, into a buffer with room for every field at its longest (on the stack
// for the usual separators).
class FieldWriter {
 public:
  // With memo, the fields with a key are kept in it for the next line.
  FieldWriter(const WriterContext& context, std::size_t fields, LogLineMemo* memo = nullptr)
      : sep_(context.settings.ListSep), format_(context.settings, context.locale) {
    const std::size_t field = std::max(format_.Room(), kMaxWholeLength) + sep_.size();
    const std::size_t room = TimestampTextRoom(sep_, context.locale) + sep_.size() + fields * field;
    static_assert(LogLineMemo::kBytes == sizeof stack_);
    if (room > sizeof stack_) {
      if (memo) memo->Forget();  // its buffers have no room either
      heap_.resize(room);
      begin_ = heap_.data();
    } else if (memo) {
      begin_ = memo->Next();
      before_ = memo->Before();
      slots_ = memo->slots.data();
    } else {
      begin_ = stack_;
    }
    p_ = begin_;
  }
  FieldWriter(const FieldWriter&) = delete;
  FieldWriter& operator=(const FieldWriter&) = delete;

  const QuantityFormat& format() const { return format_; }

  // write(p) writes the field at p and returns its end. Returns the field's
  // text, valid while the writer lives.
  template <typename Write>
  std::string_view Field(Write&& write) {
    char* const start = p_;
    char* const end = write(p_);
    p_ = Separator(end);
    return {start, static_cast<std::size_t>(end - start)};
  }
  // The same for a field formed from a value whose bits are key: with a
  // memo, copied from the line before when it had the same key there.
  template <typename Write>
  std::string_view Field(std::uint32_t key, Write&& write) {
    if (!slots_) return Field(write);
    LogLineMemo::Slot& slot = slots_[next_++];
    char* const start = p_;
    if (slot.valid && slot.key == key) {
      // Every field has room for more than 16 bytes, and so had the one of
      // the line before: copied in one move.
      std::memcpy(start, before_ + slot.offset, 16);
      p_ = Separator(start + slot.length);
    } else {
      const std::string_view text = Field(write);
      slot.key = key;
      slot.valid = text.size() <= 16;
      slot.length = static_cast<std::uint8_t>(text.size());
    }
    slot.offset = static_cast<std::uint16_t>(start - begin_);
    return {start, slot.length};
  }
  template <typename Write>
  void Last(Write&& write) {
    p_ = write(p_);
  }
  // A field's text once more, as a field or as the last one: the same value
  // in the same form reads the same, so it is copied, not formed again.
  void Again(std::string_view text) { p_ = Separator(std::copy(text.begin(), text.end(), p_)); }
  void LastAgain(std::string_view text) { p_ = std::copy(text.begin(), text.end(), p_); }
  void Timestamp(const ::Timestamp& t, const UserLocaleFormat& locale) {
    p_ = Separator(WriteTimestamp(p_, t, sep_, locale));
  }
  // Channels 1 to N of an extra sensor, each by write(p, value). Every zero
  // of a form reads the same, so the zeros after a zero (the channels the
  // converter never sets) are copies of its text.
  template <typename Channels, typename Write>
  void Fields(const Channels& values, Write&& write) {
    for (std::size_t i = 1; i <= Channels::size();) {
      const auto value = values[i++];
      const char* const start = p_;
      Field([&](char* p) { return write(p, value); });
      if (value != 0) continue;
      const std::size_t bytes = static_cast<std::size_t>(p_ - start);  // with its separator
      std::size_t copies = 0;
      for (; i <= Channels::size() && values[i] == 0; ++i) ++copies;
      // Doubling what is already written: each copy's source ends where its
      // destination begins.
      const char* const end = p_ + copies * bytes;
      while (p_ != end) {
        const std::size_t chunk =
            std::min(static_cast<std::size_t>(p_ - start), static_cast<std::size_t>(end - p_));
        std::memcpy(p_, start, chunk);
        p_ += chunk;
      }
    }
  }

  // What is written so far, and what was written since an earlier size.
  std::size_t size() const { return static_cast<std::size_t>(p_ - begin_); }
  std::string_view Since(std::size_t size) const {
    return {begin_ + size, static_cast<std::size_t>(p_ - begin_) - size};
  }

  void AppendTo(std::string& out) const { out.append(begin_, p_); }

 private:
  char* Separator(char* p) const {
    if (sep_.size() == 1) {
      *p = sep_[0];
      return p + 1;
    }
    return std::copy(sep_.begin(), sep_.end(), p);
  }

  const std::string& sep_;
  QuantityFormat format_;
  LogLineMemo::Slot* slots_ = nullptr;  // with a memo
  const char* before_ = nullptr;        // the line before, with a memo
  std::size_t next_ = 0;
  char stack_[2048];
  std::string heap_;
  char* begin_;
  char* p_;
};

// Runs build(writer) and appends what it wrote to out, also when a field
// failed: the fields before it, each with its separator.
template <typename Build>
void WriteFields(std::string& out, FieldWriter& w, Build&& build) {
  try {
    build(w);
  } catch (...) {
    w.AppendTo(out);
    throw;
  }
  w.AppendTo(out);
}

}  // namespace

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

void AppendExtraLogLine(std::string& out, const Timestamp& timestamp,
                        const WriterContext& context) {
  const CurrentReading& r = context.reading;
  ExtraLineMemo* const memo = context.memo ? &context.memo->state().For(context).extra : nullptr;
  FieldWriter w(context, 42);
  WriteFields(out, w, [&](FieldWriter& w) {
    w.Timestamp(timestamp, context.locale);
    if (memo && memo->Holds(r)) {
      w.LastAgain(memo->rest);
      return;
    }
    if (memo) memo->valid = false;  // until this line is formed whole
    const std::size_t start = w.size();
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
    if (memo) memo->Keep(r, w.Since(start));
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
