// Conversions between UTF-8 and a named POSIX character set.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Converts text in charset (as nl_langinfo(CODESET) names it) to UTF-8.
std::string CharsetToUtf8(std::string_view text, const std::string& charset);

// Converts UTF-8 text to charset; unrepresentable characters become "?".
std::string Utf8ToCharset(std::string_view utf8, const std::string& charset);

}  // namespace platform
