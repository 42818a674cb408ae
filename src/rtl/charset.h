#pragma once

#include <string>
#include <string_view>

namespace rtl
{

// The byte side of text: the locale's character set when LC_ALL, LC_CTYPE or LANG is set and not empty,
// else UTF-8. Read once, on first use; tests may call resetCharset() after changing the environment.
const std::string& processCharset();
bool charsetIsUtf8();
void resetCharset();

// Bytes to 16-bit text; with UTF-8 each malformed byte becomes '?'.
std::u16string toUnicode(std::string_view bytes);
// 16-bit text to bytes; false when a character cannot be represented (out is then unspecified).
bool fromUnicode(std::u16string_view text, std::string& out);
// The same, with '?' for each character that cannot be represented.
std::string fromUnicodeLossy(std::u16string_view text);

} // namespace rtl
