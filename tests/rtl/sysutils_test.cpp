/*
 * Checks the run-time library's text helpers against tables of cases: integer parsing with its
 * prefixes, signs and overflow rules, trimming, decimal formatting and delimiter names. Each
 * integer row gives either the value TryStrToInt must produce or marks the text as one it must
 * reject, and one parameterised test runs every row.
 */
#include "rtl/sysutils.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{

struct IntCase {
    std::string text;
    std::optional<std::int32_t> value; // nullopt: the text is no integer
};

// Leading spaces and tabs are skipped, but a newline or a trailing blank fails. After an optional
// sign, $, x, X, 0x and 0X start hexadecimal, % starts binary and & starts octal. The text is read
// as a 64-bit number and only its low 32 bits are kept: 2147483648 gives INT32_MIN and 4294967297
// (2^32 + 1) gives 1, while anything past the 64-bit range fails. Texts of 255 characters pass and
// 256 fail, blanks counted.
const IntCase kIntCases[] = {
    { "12", 12 },
    { "  12", 12 },
    { "\t 12", 12 },
    { "12 ", std::nullopt },
    { "+7", 7 },
    { "-0", 0 },
    { "007", 7 },
    { "-12", -12 },
    { "", std::nullopt },
    { "   ", std::nullopt },
    { "+", std::nullopt },
    { "-", std::nullopt },
    { "$", std::nullopt },
    { "0x", std::nullopt },
    { "%", std::nullopt },
    { "&", std::nullopt },
    { "1e3", std::nullopt },
    { "12abc", std::nullopt },
    { "\n12", std::nullopt },
    { "+-1", std::nullopt },
    { "- 1", std::nullopt },
    { "$1F", 31 },
    { "x1F", 31 },
    { "X1f", 31 },
    { "0x1F", 31 },
    { "0X1f", 31 },
    { "-$10", -16 },
    { "%101", 5 },
    { "%102", std::nullopt },
    { "&17", 15 },
    { "&8", std::nullopt },
    { "$G", std::nullopt },
    { "0", 0 },
    { "2147483647", 2147483647 },
    { "2147483648", INT32_MIN },
    { "4294967297", 1 },
    { "-2147483648", INT32_MIN },
    { "9223372036854775807", -1 },
    { "9223372036854775808", std::nullopt },
    { "-9223372036854775808", 0 },
    { "-9223372036854775809", std::nullopt },
    { "00000000000000000000000000009223372036854775807", -1 },
    { "$FFFFFFFFFFFFFFFF", -1 },
    { "$10000000000000000", std::nullopt },
    { "%1111111111111111111111111111111111111111111111111111111111111111", -1 },
    { "&1777777777777777777777", -1 },
    { "&2000000000000000000000", std::nullopt },
    { std::string(255, '0'), 0 },
    { std::string(256, '0'), std::nullopt },
    { std::string(254, ' ') + "7", 7 },
};

class IntegerText : public ::testing::TestWithParam<IntCase>
{
};

TEST_P(IntegerText, ConvertsOrFailsWithZero)
{
    const auto& c = GetParam();
    // The variable starts at a value no case expects, so a failed parse is seen to write 0 rather
    // than leave the variable alone.
    std::int32_t value = 12345;
    const bool ok = rtl::TryStrToInt(c.text, value);
    EXPECT_EQ(ok, c.value.has_value());
    EXPECT_EQ(value, c.value.value_or(0));
}

INSTANTIATE_TEST_SUITE_P(Cases, IntegerText, ::testing::ValuesIn(kIntCases));

TEST(Trim, RemovesControlBytesAndBlanksFromBothEndsOnly)
{
    // Bytes up to 0x20, NUL included, are removed from each end; 0x7F, 0xA0 and all bytes inside
    // the text stay.
    const std::pair<std::string, std::string> cases[] = {
        { " \ta b\r", "a b" },
        { "", "" },
        { " \t\r\n", "" },
        { std::string("\0x\0y\0", 5), std::string("x\0y", 3) },
        { "\x1f!\x20", "!" },
        { "\x7f", "\x7f" },
        { "\xA0x\xA0", "\xA0x\xA0" },
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(rtl::Trim(in), out);
}

TEST(IntToStr, DecimalDigitsWithMinusOnly)
{
    EXPECT_EQ(rtl::IntToStr(0), "0");
    EXPECT_EQ(rtl::IntToStr(-15), "-15");
    EXPECT_EQ(rtl::IntToStr(42), "42");
    EXPECT_EQ(rtl::IntToStr(INT64_MAX), "9223372036854775807");
    EXPECT_EQ(rtl::IntToStr(INT64_MIN), "-9223372036854775808");
}

TEST(DelimiterFromName, ExactNamesOnly)
{
    // A name matches only exactly, case and blanks included; any other name, the empty one too,
    // gives a comma.
    const std::pair<std::u16string, char> cases[] = {
        { u"Colon", ':' },
        { u"Comma", ',' },
        { u"Semi Colon", ';' },
        { u"Tab", '\t' },
        { u"tab", ',' },
        { u" Tab", ',' },
        { u"Colon ", ',' },
        { u"", ',' },
        { u"|", ',' },
    };
    for (const auto& [name, ch] : cases)
        EXPECT_EQ(rtl::DelimiterFromName(name), ch);
}

} // namespace
