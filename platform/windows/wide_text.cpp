#include "platform/windows/wide_text.h"

#include <algorithm>
#include <climits>

#include "platform/text_encoding.h"

namespace platform {
namespace {

// The Windows API counts characters in int.
int ApiLength(std::size_t size) {
  return size > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(size);
}

}  // namespace

std::wstring Utf8ToWide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int length = ApiLength(utf8.size());
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(units, 0)), L'\0');
  if (units > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, wide.data(), units);
  return wide;
}

std::string WideToUtf8(std::wstring_view wide) {
  // wchar_t is a UTF-16 code unit on Windows. Our own conversion treats a
  // lone surrogate the same on every Windows version.
  static_assert(sizeof(wchar_t) == sizeof(char16_t));
  std::string utf8;
  AppendUtf16AsUtf8(reinterpret_cast<const char16_t*>(wide.data()), wide.size(), utf8);
  return utf8;
}

std::string EncodeInCodePage(std::string_view utf8, UINT codePage) {
  if (IsAscii(utf8)) return std::string(utf8);
  if (codePage == CP_ACP) codePage = GetACP();
  // Systems set to UTF-8 as their ANSI code page write the text as it is.
  if (codePage == CP_UTF8) return std::string(utf8);
  const std::wstring wide = Utf8ToWide(utf8);
  const int length = ApiLength(wide.size());
  // No best fit: a character the code page lacks becomes "?" rather than a
  // look-alike letter that would read as something else.
  DWORD flags = WC_NO_BEST_FIT_CHARS;
  const char* replacement = "?";
  int bytes =
      WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, replacement, nullptr);
  if (bytes == 0 && GetLastError() == ERROR_INVALID_FLAGS) {
    // A few code pages take neither flags nor a replacement of our choice.
    flags = 0;
    replacement = nullptr;
    bytes = WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, nullptr);
  }
  // A code page that the system does not have: the text stays UTF-8.
  if (bytes <= 0) return std::string(utf8);
  std::string encoded(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(codePage, flags, wide.data(), length, encoded.data(), bytes, replacement,
                      nullptr);
  return encoded;
}

std::string EncodeForOutput(std::string_view utf8) { return EncodeInCodePage(utf8, CP_ACP); }

std::string WindowsErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length > 0 && buffer != nullptr) text = WideToUtf8(std::wstring_view(buffer, length));
  if (buffer != nullptr) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n' || text.back() == ' ')) {
    text.pop_back();
  }
  return text.empty() ? "Error " + std::to_string(error) : text;
}

}  // namespace platform
