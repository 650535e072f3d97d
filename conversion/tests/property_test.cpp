// Many generated folders, each with a few months whose main logs and
// companions mix valid lines with malformed ones. Whatever the mix, every
// main-log line up to the one that ends its file is written exactly once,
// in order, with its own values and its own companion lines; every problem
// has its error-log line, naming the file and the line; and the summary
// counts what was written.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "conversion/converter.h"
#include "conversion/line_reader.h"
#include "conversion/writers.h"
#include "platform/testing/memory_file_system.h"
#include "test_support.h"

namespace {

using Random = std::mt19937;

int Pick(Random& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}
bool Chance(Random& random, double p) { return std::bernoulli_distribution(p)(random); }

template <typename T>
const T& PickOf(Random& random, const std::vector<T>& items) {
  return items[static_cast<std::size_t>(Pick(random, 0, static_cast<int>(items.size()) - 1))];
}

// A line's fields joined by runs of blanks and tabs, sometimes with blanks
// at either end.
std::string Join(Random& random, const std::vector<std::string>& fields) {
  std::string line = Chance(random, 0.3) ? "  " : "";
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += PickOf<std::string>(random, {" ", "  ", "\t", " \t "});
    line += fields[i];
  }
  if (Chance(random, 0.2)) line += " ";
  return line;
}

// The first of the fields read, in reading order, that a line of count
// fields lacks.
int FirstMissing(const std::vector<int>& readOrder, int count) {
  for (int field : readOrder) {
    if (field >= count) return field;
  }
  return -1;
}

const std::vector<int> kMainFieldsRead = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 16};
const std::vector<std::string> kBadNumbers = {"abc", "1.2.3", "--1", "1e", "", "0x10"};
const std::vector<std::string> kBadIntegers = {"5O", "1.5", "2147483648", "-", "1e3", "$g"};

// What reading a malformed line fails with: the message, and the field at
// which it fails (the fields read before it were read).
struct Failure {
  std::string message;
  int field = 0;
};

// One source line, and its failure when it is malformed.
struct SourceLine {
  std::string text;
  std::optional<Failure> failure;
};

// Malforms fields in one of four ways: a number that is not one, an
// integer that is not one, fields missing, or nothing at all.
Failure Malform(Random& random, std::vector<std::string>& fields,
                const std::vector<int>& numberFields, const std::vector<int>& integerFields,
                const std::vector<int>& readOrder) {
  switch (Pick(random, 0, 3)) {
    case 0: {
      const int field = PickOf(random, numberFields);
      std::string text = PickOf(random, kBadNumbers);
      if (text.empty()) text = field == 7 ? "1e400" : "1e39";  // beyond the 64- or 32-bit range
      fields[static_cast<std::size_t>(field)] = text;
      return {"'" + text + "' is not a valid floating point value", field};
    }
    case 1:
      if (!integerFields.empty()) {
        const int field = PickOf(random, integerFields);
        const std::string text = PickOf(random, kBadIntegers);
        fields[static_cast<std::size_t>(field)] = text;
        return {"''" + text + "'' is not a valid integer value", field};
      }
      [[fallthrough]];
    case 2: {
      const int keep = Pick(random, 0, readOrder.back());
      fields.resize(static_cast<std::size_t>(keep));
      const int missing = FirstMissing(readOrder, keep);
      return {"List index out of bounds (" + std::to_string(missing) + ")", missing};
    }
    default:
      fields.clear();
      return {"List index out of bounds (" + std::to_string(readOrder[0]) + ")", readOrder[0]};
  }
}

std::string TwoDigits(int value) {
  return std::string{static_cast<char>('0' + value / 10), static_cast<char>('0' + value % 10)};
}

struct Month {
  int month = 1;
  std::vector<SourceLine> main, indoor, vantage;
  bool hasIndoor = false, hasVantage = false;
  // Per main line (good ones only): the day, hour, minute, humidity and
  // bearing, then the companion values as text, and the evapotranspiration
  // as written: converted from inches into millimetres.
  struct Values {
    int day, hour, minute, humidity, bearing;
    std::string indoorTemp, indoorHum, solar, uv, et, moisture, soilTemp;
    std::string etMm;
  };
  std::vector<Values> values;
};

constexpr int kDaysIn2013[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

Month MakeMonth(Random& random, int month) {
  Month m;
  m.month = month;
  const int lines = Pick(random, 0, 40);
  for (int i = 0; i < lines; ++i) {
    // Tenths of an inch: 0.3 in is 7.62 mm, with no digit beyond the
    // hundredths to round.
    const int etTenths = Pick(random, 1, 9);
    const int etMmHundredths = etTenths * 254;
    Month::Values v{1 + i / 24 % kDaysIn2013[month - 1],
                    i % 24,
                    Pick(random, 0, 59),
                    Pick(random, 1, 100),
                    Pick(random, 0, 359),
                    std::to_string(Pick(random, 40, 90)) + ".0",
                    std::to_string(Pick(random, 10, 90)),
                    std::to_string(Pick(random, 0, 1200)),
                    std::to_string(Pick(random, 0, 12)),
                    "0." + std::to_string(etTenths) + "0",
                    std::to_string(Pick(random, 0, 60)),
                    std::to_string(Pick(random, 30, 80)) + ".5",
                    std::to_string(etMmHundredths / 100) + "." + TwoDigits(etMmHundredths % 100)};
    m.values.push_back(v);

    std::vector<std::string> main = {std::to_string(v.day),
                                     std::to_string(month),
                                     "2013",
                                     std::to_string(v.hour),
                                     std::to_string(v.minute),
                                     "50.0",
                                     std::to_string(v.humidity),
                                     "41.0",
                                     "30.000",
                                     "10.0",
                                     "20.0",
                                     std::to_string(v.bearing),
                                     "0.000",
                                     "0.100",
                                     "0.500",
                                     "1.000",
                                     "50.0"};
    if (Chance(random, 0.1)) main.push_back("extra");  // fields past 16 are not read
    SourceLine line;
    if (Chance(random, 0.06)) {
      if (Chance(random, 0.25)) {  // a time that does not exist
        const int day = Chance(random, 0.5) ? kDaysIn2013[month - 1] + 1 : v.day;
        const int hour = day == v.day ? 24 : v.hour;
        main[0] = std::to_string(day);
        main[3] = std::to_string(hour);
        line.failure = Failure{"'2013/" + std::to_string(month) + "/" + std::to_string(day) + " " +
                                   std::to_string(hour) + ":" + std::to_string(v.minute) +
                                   ":0.0' is not a valid date and time",
                               4};
      } else {
        line.failure =
            Malform(random, main, {5, 7, 8, 9, 10, 13, 15, 16}, {0, 3, 4, 6, 11}, kMainFieldsRead);
      }
    }
    line.text = Join(random, main);
    m.main.push_back(line);

    std::vector<std::string> indoor = {"1", "1", "2013", "0", "0", v.indoorTemp, v.indoorHum};
    SourceLine indoorLine;
    if (Chance(random, 0.1)) indoorLine.failure = Malform(random, indoor, {5}, {6}, {5, 6});
    indoorLine.text = Join(random, indoor);
    m.indoor.push_back(indoorLine);

    std::vector<std::string> vantage = {"1",     "1",  "2013", "0",        "0",
                                        v.solar, v.uv, v.et,   v.moisture, v.soilTemp};
    SourceLine vantageLine;
    if (Chance(random, 0.1)) {
      vantageLine.failure = Malform(random, vantage, {5, 6, 7, 8, 9}, {}, {5, 6, 7, 8, 9});
    }
    vantageLine.text = Join(random, vantage);
    m.vantage.push_back(vantageLine);
  }
  // Companions may run short or long.
  m.hasIndoor = Chance(random, 0.6);
  m.hasVantage = Chance(random, 0.6);
  for (auto* companion : {&m.indoor, &m.vantage}) {
    if (Chance(random, 0.2)) {
      companion->resize(static_cast<std::size_t>(Pick(random, 0, lines)));
    } else if (Chance(random, 0.2)) {
      companion->push_back({"1 1 2013 0 0 1 2 3 4 5", std::nullopt});
    }
  }
  // Now and then a line end after the last line, or an overlong line.
  if (Chance(random, 0.1)) m.main.push_back({"", Failure{"List index out of bounds (0)", 0}});
  if (Chance(random, 0.02)) {
    m.main.insert(
        m.main.begin() + Pick(random, 0, static_cast<int>(m.main.size())),
        {std::string(LineReader::kMaxLineLength + 1, '7'),
         Failure{"Line longer than " + std::to_string(LineReader::kMaxLineLength) + " characters",
                 0}});
  }
  return m;
}

std::string FileText(Random& random, const std::string& header,
                     const std::vector<SourceLine>& lines) {
  // One kind of line end per file, so that an empty line never merges a
  // lone CR before it into a CR LF.
  const std::string end = PickOf<std::string>(random, {"\r\n", "\n", "\r"});
  std::string text = header + end;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    text += lines[i].text;
    // The last line may lack its end, unless it is empty.
    if (i + 1 < lines.size() || lines[i].text.empty() || Chance(random, 0.7)) text += end;
  }
  return text;
}

// What converting a month should give: its error-log lines, and per written
// line the columns that tell it apart.
struct Expected {
  std::vector<std::string> errors;
  std::vector<std::map<std::size_t, std::string>> monthly, extra;
};

Expected Model(const Month& m) {
  Expected e;
  const std::string prefix = std::to_string(m.month) + "2013";
  std::string inTemp = "0.0", inHum = "0";
  std::string uv = "0", solar = "0", moisture = "0", soilTemp = "0.0";
  const SourceLine emptyMain{"", Failure{"List index out of bounds (0)", 0}};
  const SourceLine missingCompanion{"", Failure{"List index out of bounds (5)", 5}};
  // The loop reads one line even from a main log that has none.
  const std::size_t lines = std::max<std::size_t>(m.main.size(), 1);
  for (std::size_t i = 0; i < lines; ++i) {
    const std::string number = std::to_string(i + 1);
    const SourceLine& main = i < m.main.size() ? m.main[i] : emptyMain;
    if (main.failure) {
      e.errors.push_back(prefix + "lg.txt line " + number + ": " + main.failure->message);
      break;
    }
    const Month::Values& v = m.values[i];
    std::string et = "0.00";
    if (m.hasIndoor) {
      const SourceLine& line = i < m.indoor.size() ? m.indoor[i] : missingCompanion;
      if (line.failure) {
        e.errors.push_back(prefix + "indoorlog.txt line " + number + ": " + line.failure->message);
      } else {
        inTemp = v.indoorTemp;
        inHum = v.indoorHum;
      }
    }
    if (m.hasVantage) {
      const SourceLine& line = i < m.vantage.size() ? m.vantage[i] : missingCompanion;
      // Each field is stored as it is read: those before the failing one
      // take this line's values.
      int readable = 5;
      if (line.failure) {
        e.errors.push_back(prefix + "vantagelog.txt line " + number + ": " + line.failure->message);
        readable = line.failure->field - 5;
      }
      if (readable > 0) solar = v.solar;
      if (readable > 1) uv = v.uv;
      if (readable > 2) et = v.etMm;
      if (readable > 3) moisture = v.moisture;
      if (readable > 4) soilTemp = v.soilTemp;
    }
    const std::string date = TwoDigits(v.day) + "/" + TwoDigits(m.month) + "/13";
    e.monthly.push_back({{0, date},
                         {1, TwoDigits(v.hour) + ":" + TwoDigits(v.minute)},
                         {3, std::to_string(v.humidity)},
                         {7, std::to_string(v.bearing)},
                         {12, inTemp},
                         {13, inHum},
                         {17, uv},
                         {18, solar},
                         {19, et}});
    if (m.hasVantage) e.extra.push_back({{0, date}, {32, soilTemp}, {36, moisture}});
  }
  return e;
}

void ExpectColumns(const std::vector<std::string>& lines,
                   const std::vector<std::map<std::size_t, std::string>>& expected,
                   std::size_t columnCount, const std::string& what) {
  ASSERT_EQ(lines.size(), expected.size()) << what;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::vector<std::string> columns = Columns(lines[i]);
    ASSERT_EQ(columns.size(), columnCount) << what << " line " << i + 1 << ": " << lines[i];
    for (const auto& [column, text] : expected[i]) {
      EXPECT_EQ(columns[column], text) << what << " line " << i + 1 << " column " << column + 1;
    }
  }
}

TEST(GeneratedFolders, EveryLineIsWrittenOnceOrItsFailureIsLogged) {
  for (unsigned seed = 0; seed < 200; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Random random(seed);
    platform::MemoryFileSystem files;
    files.AddFolder("/out");
    files.readChunk = PickOf<std::size_t>(random, {7, 4096, 1 << 16});
    std::vector<Month> months;
    for (int month = 1, count = Pick(random, 1, 3); month <= count; ++month) {
      months.push_back(MakeMonth(random, month * 4 - Pick(random, 0, 3)));
      const Month& m = months.back();
      const std::string prefix = "/wd/" + std::to_string(m.month) + "2013";
      files.AddFile(prefix + "lg.txt", FileText(random, "header", m.main));
      if (m.hasIndoor)
        files.AddFile(prefix + "indoorlog.txt", FileText(random, "header", m.indoor));
      if (m.hasVantage)
        files.AddFile(prefix + "vantagelog.txt", FileText(random, "header", m.vantage));
    }

    Converter converter(files);
    // °F from a US source: temperatures as read.
    converter.settings.TempUnit = TemperatureUnit::Fahrenheit;
    converter.settings.AllFiles = true;
    SetUpRun(converter.settings, "/out/", "/wd/x");
    const ConversionSettings& s = converter.settings;
    NullProgressSink sink;
    const std::vector<FileSummary> summaries = converter.RunConversion(sink);

    ASSERT_EQ(summaries.size(), months.size());
    std::vector<std::string> expectedErrors;
    for (const FileSummary& summary : summaries) {
      const Month& m = *std::find_if(months.begin(), months.end(), [&](const Month& month) {
        return std::to_string(month.month) + "2013lg.txt" == summary.name;
      });
      const Expected e = Model(m);
      expectedErrors.insert(expectedErrors.end(), e.errors.begin(), e.errors.end());
      const Timestamp first{2013, m.month, 1, 0, 0};
      const std::vector<std::string> monthly =
          Lines(files.Contents(GetLogFileName(first, s, converter.userLocale)));
      ExpectColumns(monthly, e.monthly, 27, summary.name);
      EXPECT_EQ(monthly.size(), static_cast<std::size_t>(summary.linesConverted));
      EXPECT_EQ(static_cast<std::size_t>(summary.problems), e.errors.size()) << summary.name;
      if (m.hasVantage) {
        ExpectColumns(Lines(files.Contents(GetExtraLogFileName(first, s))), e.extra, 44,
                      summary.name + " extra");
      }
    }
    EXPECT_EQ(Lines(files.Contents("/out/errorlog.txt")), expectedErrors);
    EXPECT_EQ(files.openFiles(), 0);
    if (HasFailure()) break;  // one seed's story is enough to read
  }
}

}  // namespace
