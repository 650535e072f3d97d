// Text encodings: source files are UTF-8 or, after a byte-order mark,
// UTF-16; output files use the system's 8-bit code page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

// Whether every byte of text is ASCII (below 0x80), looked at eight bytes at
// a time: output lines take this test one by one.
inline bool IsAscii(std::string_view text) {
  const char* p = text.data();
  const char* const end = p + text.size();
  std::uint64_t high = 0;
  for (; end - p >= 8; p += 8) {
    std::uint64_t word;
    std::memcpy(&word, p, 8);
    high |= word;
  }
  for (; p != end; ++p) high |= static_cast<unsigned char>(*p);
  return (high & 0x8080808080808080) == 0;
}

// The number of characters in UTF-8 text: its bytes that are not the
// continuation of a character.
std::size_t Utf8Length(std::string_view text);

enum class SourceEncoding { kUtf8, kUtf16LE, kUtf16BE };

// Looks for a byte-order mark at the start of bytes; sets bomLength to its
// size (0 when there is none, which means UTF-8).
SourceEncoding DetectByteOrderMark(std::string_view bytes, std::size_t& bomLength);

// Appends the UTF-8 form of UTF-16 code units to out. A lone surrogate
// becomes U+FFFD.
void AppendUtf16AsUtf8(const char16_t* units, std::size_t count, std::string& out);

// Appends the UTF-8 form of one code point.
void AppendCodePointAsUtf8(char32_t codePoint, std::string& out);

// Converts UTF-8 text into the encoding of output files: the ANSI code page
// on Windows, the locale's character set elsewhere. ASCII passes unchanged;
// a character the target cannot represent becomes "?".
std::string EncodeForOutput(std::string_view utf8);

}  // namespace platform
