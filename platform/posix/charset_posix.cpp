/*
 * Converts text between UTF-8 and a named character set through iconv. Text that is pure ASCII, or
 * a set named UTF-8, passes through unchanged. Each character iconv rejects is replaced and
 * conversion goes on after it; output for the terminal uses the locale's codeset.
 */
#include "platform/posix/charset_posix.h"

#include <iconv.h>
#include <langinfo.h>

#include <cerrno>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// Only these two spellings are recognized; any other name for UTF-8 goes through iconv.
bool IsUtf8(const std::string& charset) { return charset == "UTF-8" || charset == "utf8"; }

// Converts with iconv, replacing each character that cannot be converted by
// replacement and going on after it.
std::string Convert(std::string_view text, const std::string& from, const std::string& to,
                    std::string_view replacement) {
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  // When iconv does not know the pair, the text comes back unconverted.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  // Output goes through a 256-byte buffer; E2BIG only means it filled, so it is appended and the
  // loop goes on.
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<std::size_t>(outPtr - buffer));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      // Skip one character (one UTF-8 sequence, or one byte otherwise).
      std::size_t skip = 1;
      // In UTF-8 input the bad lead byte and the continuation bytes after it are skipped together,
      // so one broken character gets a single replacement.
      if (from == "UTF-8") {
        while (skip < inLeft && (static_cast<unsigned char>(in[skip]) & 0xC0) == 0x80) ++skip;
      }
      in += skip;
      inLeft -= skip;
      out.append(replacement);
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string CharsetToUtf8(std::string_view text, const std::string& charset) {
  if (IsAscii(text) || IsUtf8(charset)) return std::string(text);
  // Unconvertible input becomes the three-byte UTF-8 sequence given here.
  return Convert(text, charset, "UTF-8", "\xEF\xBF\xBD");
}

std::string Utf8ToCharset(std::string_view utf8, const std::string& charset) {
  if (IsAscii(utf8) || IsUtf8(charset)) return std::string(utf8);
  return Convert(utf8, "UTF-8", charset, "?");
}

std::string EncodeForOutput(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // The charset is the codeset of the process locale as nl_langinfo reports it.
  return Utf8ToCharset(utf8, nl_langinfo(CODESET));
}

}  // namespace platform
