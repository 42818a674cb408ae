#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace rtl
{

// Removes every byte of value 32 or less from both ends.
std::string_view Trim(std::string_view text);
// Leading blanks and tabs, a sign, "$" "x" "X" "0x" "0X" "%" "&" prefixes, 64-bit accumulation, low 32 bits.
bool TryStrToInt(std::string_view text, std::int32_t& value);
std::string IntToStr(std::int64_t value);

// "Colon" ':', "Comma" ',', "Semi Colon" ';', "Tab" '\t', compared exactly; any other text ','.
char DelimiterFromName(std::u16string_view name);

} // namespace rtl
