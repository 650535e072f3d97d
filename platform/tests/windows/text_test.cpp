// The Windows text conversions: UTF-8 and UTF-16 at the API boundary, and
// the 8-bit code pages of output files.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/text_encoding.h"
#include "platform/windows/wide_text.h"

namespace platform {
namespace {

TEST(WindowsText, Utf8AndUtf16RoundTrip) {
  const struct {
    std::string utf8;
    std::wstring utf16;
  } cases[] = {
      {"", L""},
      {"Jan23log.txt", L"Jan23log.txt"},
      {"M\xC3\xA4r", L"M\u00E4r"},            // Mär: two bytes, one unit
      {"\xE2\x82\xAC", L"\u20AC"},            // €: three bytes, one unit
      {"\xF0\x9F\x8C\xA7", L"\xD83C\xDF27"},  // a cloud with rain: a surrogate pair
      {"a\xC3\xA9\xE2\x82\xAC z", L"a\u00E9\u20AC z"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Utf8ToWide(c.utf8), c.utf16) << c.utf8;
    EXPECT_EQ(WideToUtf8(c.utf16), c.utf8) << c.utf8;
  }
}

TEST(WindowsText, BrokenSequencesBecomeReplacementCharacters) {
  EXPECT_EQ(Utf8ToWide("a\xFF"
                       "b"),
            L"a\uFFFDb");
  EXPECT_EQ(WideToUtf8(std::wstring(L"a") + wchar_t(0xD800) + L"b"),
            "a\xEF\xBF\xBD"
            "b");
}

TEST(WindowsText, CodePagesTakeTheirOwnLettersAndQuestionMarksForTheRest) {
  const struct {
    UINT codePage;
    std::string utf8;
    std::string encoded;
  } cases[] = {
      {1252, "14/01/14,09:05,5.3", "14/01/14,09:05,5.3"},  // ASCII as it is
      {1252, "M\xC3\xA4r", "M\xE4r"},                      // Mär
      {1252, "\xE2\x82\xAC", "\x80"},                      // €
      {1252, "\xC5\x91", "?"},                             // ő is not in 1252: no "o" look-alike
      {1252, "\xD0\x9C", "?"},                             // Cyrillic М
      {1250, "\xC5\x91", "\xF5"},                          // ő in Central European
      {1251, "\xD0\x9C\xD0\xB0\xD1\x80", "\xCC\xE0\xF0"},  // Мар in Cyrillic
      {CP_UTF8, "M\xC3\xA4r", "M\xC3\xA4r"},               // a system set to UTF-8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(EncodeInCodePage(c.utf8, c.codePage), c.encoded)
        << "code page " << c.codePage << ": " << c.utf8;
  }
}

TEST(WindowsText, OutputUsesTheAnsiCodePage) {
  const std::string text = "14.01.14;09:05;5,3;M\xC3\xA4r \xE2\x82\xAC \xC5\x91 \xD0\x9C";
  EXPECT_EQ(EncodeForOutput(text), EncodeInCodePage(text, GetACP()));
  EXPECT_EQ(EncodeForOutput("14/01/14,09:05"), "14/01/14,09:05");
}

TEST(WindowsText, ErrorTextsAreOneLineFromTheSystem) {
  for (const DWORD error :
       {ERROR_FILE_NOT_FOUND, ERROR_PATH_NOT_FOUND, ERROR_SHARING_VIOLATION, ERROR_ACCESS_DENIED}) {
    const std::string text = WindowsErrorText(error);
    EXPECT_FALSE(text.empty()) << error;
    EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos) << text;
    EXPECT_NE(text, "Error " + std::to_string(error));
  }
  // A code the system has no text for keeps its number.
  EXPECT_EQ(WindowsErrorText(0x2FFFFFFF), "Error 805306367");
}

}  // namespace
}  // namespace platform
