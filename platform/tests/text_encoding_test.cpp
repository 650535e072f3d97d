/*
 * Table-driven checks of the text helpers: byte-order-mark detection with the mark's length,
 * UTF-16 to UTF-8 conversion with surrogate pairs and a lone surrogate, and ASCII passing through
 * output encoding unchanged. Each row runs through the same assertions, and its input is streamed
 * into the failure message.
 */
#include "platform/text_encoding.h"

#include <gtest/gtest.h>

namespace {

TEST(ByteOrderMark, SelectsTheEncodingAndItsLength) {
  const std::tuple<std::string, platform::SourceEncoding, std::size_t> cases[] = {
      {"\xEF\xBB\xBFx", platform::SourceEncoding::kUtf8, 3},
      {"\xFF\xFEx", platform::SourceEncoding::kUtf16LE, 2},
      {"\xFE\xFFx", platform::SourceEncoding::kUtf16BE, 2},
      {"plain", platform::SourceEncoding::kUtf8, 0},
      {"", platform::SourceEncoding::kUtf8, 0},
  };
  for (const auto& [bytes, encoding, length] : cases) {
    // Starts at 99 so that the rows without a mark prove the function writes 0 rather than leaving
    // the variable untouched.
    std::size_t bom = 99;
    EXPECT_EQ(platform::DetectByteOrderMark(bytes, bom), encoding) << bytes;
    EXPECT_EQ(bom, length) << bytes;
  }
}

TEST(Utf16ToUtf8, PairsSurrogatesAndReplacesLoneOnes) {
  const std::pair<std::u16string, std::string> cases[] = {
      {u"abc", "abc"},
      {u"\u00e9\u20ac", "\xC3\xA9\xE2\x82\xAC"},
      {u"\U0001F600", "\xF0\x9F\x98\x80"},
      {std::u16string(1, char16_t(0xD800)) + u"x", "\xEF\xBF\xBDx"},
  };
  for (const auto& [units, expected] : cases) {
    std::string out;
    platform::AppendUtf16AsUtf8(units.data(), units.size(), out);
    EXPECT_EQ(out, expected);
  }
}

TEST(EncodeForOutput, AsciiPassesUnchanged) {
  EXPECT_EQ(platform::EncodeForOutput("14/01/14,09:05,5.3\r\n"), "14/01/14,09:05,5.3\r\n");
}

}  // namespace
