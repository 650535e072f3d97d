#include "conversion/line_reader.h"

#include <gtest/gtest.h>

#include "conversion/errors.h"
#include "test_support.h"

namespace {

// Every line of bytes as the reader gives them, reading until AtEnd.
std::vector<std::string> ReadAll(const std::string& bytes, std::size_t chunk = 1 << 16) {
  LineReader reader(std::make_unique<StringInputFile>(bytes, chunk));
  std::vector<std::string> lines;
  std::string line;
  while (!reader.AtEnd()) {
    reader.ReadLine(line);
    lines.push_back(line);
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineReader, LineEndingsAndBytesOrderMarks) {
  const std::pair<std::string, Lines> cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\r\r\n", {"a", ""}},
      {"", {}},
      {"\xEF\xBB\xBFhead\r\n", {"head"}},
      {std::string("\xFF\xFEh\0i\0\r\0\n\0\xAC\x20", 12), {"hi", "\xE2\x82\xAC"}},
      {std::string("\xFE\xFF\0h\0i\0\n\xD8\x3D\xDE\x00", 12), {"hi", "\xF0\x9F\x98\x80"}},
  };
  for (const auto& [bytes, expected] : cases) {
    EXPECT_EQ(ReadAll(bytes), expected);
    // The same with the bytes handed out one or two at a time, so that CR LF,
    // the byte-order mark and surrogate pairs straddle reads.
    EXPECT_EQ(ReadAll(bytes, 1), expected);
    EXPECT_EQ(ReadAll(bytes, 3), expected);
  }
}

TEST(LineReader, ReadingPastTheEndGivesEmptyLines) {
  LineReader reader(std::make_unique<StringInputFile>("only"));
  std::string line;
  reader.ReadLine(line);
  EXPECT_EQ(line, "only");
  EXPECT_TRUE(reader.AtEnd());
  reader.ReadLine(line);
  EXPECT_EQ(line, "");
}

TEST(LineReader, AnOverlongLineFailsAndIsSkipped) {
  const std::string bytes = std::string(LineReader::kMaxLineLength + 10, 'x') + "\r\nnext\r\n";
  LineReader reader(std::make_unique<StringInputFile>(bytes, 4096));
  std::string line;
  EXPECT_THROW(reader.ReadLine(line), ConversionError);
  reader.ReadLine(line);
  EXPECT_EQ(line, "next");
}

}  // namespace
