// The field splitter on any line: its fields match a plain character-by-
// character reading of the splitting rule, a reused FieldList gives the
// same fields as a fresh one, and reading a field fails only with the
// reader's own message.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/errors.h"
#include "conversion/fields.h"
#include "conversion/numbers.h"
#include "fuzz_check.h"

namespace {

bool IsSeparator(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 1 && u <= 32;
}

// The splitting rule, one character at a time.
std::vector<std::string> ReferenceSplit(std::string_view line) {
  line = line.substr(0, line.find('\0'));
  std::vector<std::string> fields;
  std::size_t i = 0;
  for (;;) {
    while (i < line.size() && IsSeparator(line[i])) ++i;
    if (i == line.size()) return fields;
    std::string field;
    if (line[i] == '"') {
      for (++i; i < line.size(); ++i) {
        if (line[i] != '"') {
          field += line[i];
        } else if (i + 1 < line.size() && line[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < line.size() && !IsSeparator(line[i])) field += line[i++];
    }
    fields.push_back(field);
  }
}

std::vector<std::string> Fields(const FieldList& list) {
  std::vector<std::string> fields;
  for (std::size_t i = 0; i < list.size(); ++i) fields.push_back(list.at(i));
  return fields;
}

template <typename Read>
void ExpectOnlyItsMessage(Read&& read, const std::string& expected) {
  try {
    read();
  } catch (const ConversionError& error) {
    FUZZ_CHECK(error.what() == expected, error.what());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line(reinterpret_cast<const char*>(data), size);

  FieldList fresh;
  fresh.Split(line);
  const std::vector<std::string> fields = Fields(fresh);
  FUZZ_CHECK(fields == ReferenceSplit(line), std::string(line));

  // A list that held longer fields before splits the same.
  FieldList reused;
  reused.Split(std::string(300, 'x') + " \"a b\" c d e f g h i j k l m n o p q r s t");
  reused.Split(line);
  FUZZ_CHECK(Fields(reused) == fields, std::string(line));

  // One past the last field: the index message.
  ExpectOnlyItsMessage([&] { (void)fresh.at(fields.size()); },
                       "List index out of bounds (" + std::to_string(fields.size()) + ")");

  for (const std::string& field : fields) {
    ExpectOnlyItsMessage([&] { (void)ReadInteger(field); },
                         "''" + field + "'' is not a valid integer value");
    ExpectOnlyItsMessage([&] { (void)ReadSingle(field, "."); },
                         "'" + field + "' is not a valid floating point value");
  }

  // The decimal point replaced: same fields apart from the points.
  const std::string replaced = ReplaceDecimalPoints(line, ",");
  FUZZ_CHECK(replaced.size() == line.size(), "length changed");
  for (std::size_t i = 0; i < line.size(); ++i) {
    FUZZ_CHECK(replaced[i] == (line[i] == '.' ? ',' : line[i]), std::to_string(i));
  }
  return 0;
}
