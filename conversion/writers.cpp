#include "conversion/writers.h"

#include <exception>
#include <functional>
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

namespace {

// Writes fields in order, each followed by the list separator except the
// last, so that a field that cannot be formed leaves the fields before it,
// each with its separator.
class FieldWriter {
 public:
  FieldWriter(std::string& out, const WriterContext& context)
      : out_(out), sep_(context.settings.ListSep), format_(context.settings, context.locale) {}

  const QuantityFormat& format() const { return format_; }

  template <typename Append>
  void Field(Append&& append) {
    append(out_);
    out_ += sep_;
  }
  template <typename Append>
  void Last(Append&& append) {
    append(out_);
  }
  void Timestamp(const ::Timestamp& t, const UserLocaleFormat& locale) {
    AppendTimestamp(out_, t, sep_, locale);
    out_ += sep_;
  }

 private:
  std::string& out_;
  const std::string& sep_;
  QuantityFormat format_;
};

}  // namespace

void AppendLogLine(std::string& out, const Timestamp& timestamp, const WriterContext& context) {
  const CurrentReading& r = context.reading;
  FieldWriter w(out, context);
  const QuantityFormat& f = w.format();
  const std::string& decimalSep = context.locale.decimalSeparator;
  w.Timestamp(timestamp, context.locale);
  w.Field([&](std::string& o) { f.Temp(o, r.outsideTemp); });
  w.Field([&](std::string& o) { AppendWhole(o, r.humidity); });
  w.Field([&](std::string& o) { f.Temp(o, static_cast<float>(r.Dewpoint)); });
  w.Field([&](std::string& o) { f.Wind(o, r.speed); });
  w.Field([&](std::string& o) { f.Wind(o, r.gust); });
  w.Field([&](std::string& o) { AppendWhole(o, r.Bearing); });
  w.Field([&](std::string& o) { f.Rain(o, r.RainRate); });
  w.Field([&](std::string& o) { f.Rain(o, r.RainToday); });
  w.Field([&](std::string& o) { f.Press(o, r.slpress); });
  w.Field([&](std::string& o) { f.Rain(o, r.raintotal); });
  w.Field([&](std::string& o) { f.Temp(o, r.insideTemp); });
  w.Field([&](std::string& o) { AppendWhole(o, r.InHumidity); });
  w.Field([&](std::string& o) { f.Wind(o, r.gust); });
  w.Field([&](std::string& o) { f.Temp(o, r.Chill); });
  w.Field([&](std::string& o) { f.Temp(o, r.HeatIndex); });
  w.Field([&](std::string& o) { f.UV(o, r.UVvalue); });
  w.Field([&](std::string& o) { AppendWhole(o, r.SolarRadvalue); });
  w.Field([&](std::string& o) { f.ET(o, r.ETvalue); });
  w.Field([&](std::string& o) { f.ET(o, 0); });
  w.Field([&](std::string& o) { f.Temp(o, r.ApparentTemp); });
  w.Field([&](std::string& o) { o.push_back('0'); });
  w.Field([&](std::string& o) { AppendFixed(o, 0, 3, 1, decimalSep); });
  w.Field([&](std::string& o) { AppendWhole(o, r.Bearing); });
  w.Field([&](std::string& o) { f.Rain(o, 0); });
  w.Last([&](std::string& o) { f.Rain(o, r.RainToday); });
}

void AppendExtraLogLine(std::string& out, const Timestamp& timestamp,
                        const WriterContext& context) {
  const CurrentReading& r = context.reading;
  FieldWriter w(out, context);
  const QuantityFormat& f = w.format();
  w.Timestamp(timestamp, context.locale);
  for (std::size_t i = 1; i <= 10; ++i) w.Field([&](std::string& o) { f.Temp(o, r.extraTemp[i]); });
  for (std::size_t i = 1; i <= 10; ++i) {
    w.Field([&](std::string& o) { f.Hum(o, static_cast<float>(r.extraHum[i])); });
  }
  for (std::size_t i = 1; i <= 10; ++i) w.Field([&](std::string& o) { f.Temp(o, r.ExtraDP[i]); });
  for (std::size_t i = 1; i <= 4; ++i) w.Field([&](std::string& o) { f.Temp(o, r.soilTemp[i]); });
  // Rounded before anything of the field is written: a value beyond the
  // 64-bit range ends the line after the previous field's separator.
  for (std::size_t i = 1; i <= 4; ++i) {
    w.Field([&](std::string& o) { AppendWhole(o, RoundHalfEven(r.soilMoisture[i])); });
  }
  for (std::size_t i = 1; i <= 2; ++i) w.Field([&](std::string& o) { f.Temp(o, r.leafTemp[i]); });
  w.Field([&](std::string& o) { AppendWhole(o, RoundHalfEven(r.leafWetness[1])); });
  w.Last([&](std::string& o) { AppendWhole(o, RoundHalfEven(r.leafWetness[2])); });
}

namespace {

std::string MessageOf(const std::exception& error) { return error.what(); }

using LineBuilder = std::function<void(std::string&)>;

std::optional<std::string> AppendLine(const std::string& Filename, platform::FileSystem& files,
                                      const LineBuilder& build) {
  std::optional<std::string> failure;
  auto note = [&](const std::exception& error) {
    if (!failure) failure = MessageOf(error);
  };
  std::unique_ptr<platform::OutputFile> file;
  std::string line;
  // Stage 1: open, then the fields.
  try {
    file = files.OpenAppend(Filename);
    try {
      build(line);
    } catch (const std::exception& error) {
      note(error);
    }
    file->Write(platform::EncodeForOutput(line));
  } catch (const std::exception& error) {
    note(error);
  }
  // Stage 2: the line end.
  try {
    if (!file) throw platform::FileError("No open file for \"" + Filename + "\"");
    file->Write("\r\n");
  } catch (const std::exception& error) {
    note(error);
  }
  // Stage 3: closing.
  try {
    if (file) file->Close();
  } catch (const std::exception& error) {
    note(error);
  }
  return failure;
}

}  // namespace

std::optional<std::string> DoLogfile(const Timestamp& timestamp, const std::string& Filename,
                                     const WriterContext& context) {
  return AppendLine(Filename, context.files,
                    [&](std::string& line) { AppendLogLine(line, timestamp, context); });
}

std::optional<std::string> DoExtraLogfile(const Timestamp& timestamp, const std::string& Filename,
                                          const WriterContext& context) {
  return AppendLine(Filename, context.files,
                    [&](std::string& line) { AppendExtraLogLine(line, timestamp, context); });
}
