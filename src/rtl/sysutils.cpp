/*
 * Helpers for text: trimming, integer parsing and formatting, and mapping a delimiter's name to
 * its character. TryStrToInt accepts decimal or prefixed hexadecimal, binary and octal text,
 * checks it against a 64-bit range and keeps the low 32 bits of the result.
 */
#include "rtl/sysutils.h"

#include <charconv>

namespace rtl
{

std::string_view Trim(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Every byte from 0 to 32 is trimmed, so control characters go as well as spaces; the unsigned
    // cast keeps bytes above 127 from counting as small.
    while (begin < end && static_cast<unsigned char>(text[begin]) <= 32)
        ++begin;
    while (end > begin && static_cast<unsigned char>(text[end - 1]) <= 32)
        --end;
    return text.substr(begin, end - begin);
}

namespace
{

    int digitValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        // 99 is not below any base, so a byte that is not a digit fails the check in the loop.
        return 99;
    }

} // namespace

bool TryStrToInt(std::string_view text, std::int32_t& value)
{
    // A failed parse leaves value at 0.
    value = 0;
    if (text.size() > 255)
        return false;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && (text[i] == ' ' || text[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    unsigned base = 10;
    if (i < n) {
        const char c = text[i];
        if (c == '$' || c == 'x' || c == 'X') {
            base = 16;
            ++i;
        } else if (c == '0' && i + 1 < n && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
            base = 16;
            i += 2;
        } else if (c == '%') {
            base = 2;
            ++i;
        } else if (c == '&') {
            base = 8;
            ++i;
        }
    }
    // Text with nothing after the sign or prefix, such as "-" or "$", fails.
    if (i >= n)
        return false;
    // A decimal number must fit a signed 64-bit value; a prefixed one only the unsigned range.
    const std::uint64_t limit = base != 10 ? UINT64_MAX
        : negative                         ? std::uint64_t(1) << 63
                                           : (std::uint64_t(1) << 63) - 1;
    std::uint64_t acc = 0;
    for (; i < n; ++i) {
        const int d = digitValue(text[i]);
        if (d >= static_cast<int>(base))
            return false;
        // Rejects a digit that would take acc past limit; 9223372036854775808 passes only with a
        // minus sign.
        if (acc > (limit - static_cast<unsigned>(d)) / base)
            return false;
        acc = acc * base + static_cast<unsigned>(d);
    }
    if (negative)
        acc = ~acc + 1;
    value = static_cast<std::int32_t>(static_cast<std::uint32_t>(acc));
    return true;
}

std::string IntToStr(std::int64_t value)
{
    // 24 bytes hold the 20 characters of the most negative value.
    char buf[24];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, result.ptr);
}

char DelimiterFromName(std::u16string_view name)
{
    if (name == u"Colon")
        return ':';
    if (name == u"Comma")
        return ',';
    if (name == u"Semi Colon")
        return ';';
    if (name == u"Tab")
        return '\t';
    // A name not listed gives a comma.
    return ',';
}

} // namespace rtl
