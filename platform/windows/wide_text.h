// Windows text helpers of the platform layer: UTF-8 inside the program,
// UTF-16 at the Windows API, 8-bit code pages for output files.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace platform {

// UTF-16 form of UTF-8 text; an invalid UTF-8 sequence becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);

// UTF-8 form of UTF-16 text; a lone surrogate becomes U+FFFD.
std::string WideToUtf8(std::wstring_view wide);

// UTF-8 text encoded in the 8-bit code page codePage (CP_ACP for the
// system's ANSI code page). ASCII passes unchanged; a character that the
// code page cannot represent becomes "?", with no look-alike substituted.
std::string EncodeInCodePage(std::string_view utf8, UINT codePage);

// The system's description of a Windows error code, in UTF-8, without the
// line break that ends it ("Error 123" when the system has none).
std::string WindowsErrorText(DWORD error);

}  // namespace platform
