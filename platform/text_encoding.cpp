/*
 * Counts UTF-8 characters, detects a leading byte-order mark and converts UTF-16 code units to
 * UTF-8. The UTF-16 path folds each surrogate pair into one code point and hands every code point
 * to AppendCodePointAsUtf8, which picks a one- to four-byte form by range.
 */
#include "platform/text_encoding.h"

namespace platform {

std::size_t Utf8Length(std::string_view text) {
  std::size_t count = 0;
  // A byte counts unless its top two bits are 10; é, bytes C3 A9, counts once.
  for (char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

SourceEncoding DetectByteOrderMark(std::string_view bytes, std::size_t& bomLength) {
  if (bytes.starts_with("\xEF\xBB\xBF")) {
    bomLength = 3;
    return SourceEncoding::kUtf8;
  }
  if (bytes.starts_with("\xFF\xFE")) {
    bomLength = 2;
    return SourceEncoding::kUtf16LE;
  }
  if (bytes.starts_with("\xFE\xFF")) {
    bomLength = 2;
    return SourceEncoding::kUtf16BE;
  }
  // No mark, empty input included, means UTF-8 from the first byte.
  bomLength = 0;
  return SourceEncoding::kUtf8;
}

void AppendCodePointAsUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void AppendUtf16AsUtf8(const char16_t* units, std::size_t count, std::string& out) {
  constexpr char32_t kReplacement = 0xFFFD;
  for (std::size_t i = 0; i < count; ++i) {
    char32_t u = units[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < count && units[i + 1] >= 0xDC00 &&
        units[i + 1] <= 0xDFFF) {
      // For D83D DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; ++i then skips the low unit.
      u = 0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      u = kReplacement;
    }
    AppendCodePointAsUtf8(u, out);
  }
}

}  // namespace platform
