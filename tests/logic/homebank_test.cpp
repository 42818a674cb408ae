/*
 * Tests homeBankDate, which rewrites a date field given in month-first, day-first or year-first
 * order as day-month-year joined by dashes and ending in ';'. It flags fields it refuses, which
 * then give empty text. The table also shows that an order other than the three exact strings
 * gives empty text without refusal. A fixture switches to a UTF-8 locale to show that malformed
 * bytes come out as '?'.
 */
#include "logic/homebank.h"
#include "rtl/charset.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <optional>
#include <string>

namespace
{

// text includes the trailing ';'. A refused field has empty text.
struct DateCase {
    const char* name;
    std::u16string_view order;
    std::string_view field;
    std::string_view text;
    bool refused;
};

constexpr std::u16string_view MDY = u"mm/dd/yy";
constexpr std::u16string_view DMY = u"dd/mm/yy";
constexpr std::u16string_view YMD = u"yy/mm/dd";

// The parts are never checked as numbers: "2020-12-31" read month-first becomes "12-2020-31;". A
// slash is looked for before a dash, so "12-31/2020" finds only the one slash and is refused.
// Anything after the second separator stays in the year.
const DateCase kDateCases[] = {
    { "mdy_slashes", MDY, "12/31/2020", "31-12-2020;", false },
    { "mdy_no_zeros_added", MDY, "1/2/21", "2-1-21;", false },
    { "mdy_dashes", MDY, "12-31-2020", "31-12-2020;", false },
    { "mdy_slash_then_dash", MDY, "12/31-2020", "31-12-2020;", false },
    { "mdy_dash_then_slash_finds_slash_first", MDY, "12-31/2020", "", true },
    { "mdy_further_slashes_stay_in_year", MDY, "1/2/3/4", "2-1-3/4;", false },
    { "mdy_time_stays_in_year", MDY, "12/31/2020 10:00", "31-12-2020 10:00;", false },
    { "mdy_empty_month", MDY, "/31/2020", "31--2020;", false },
    { "mdy_parts_not_tested", MDY, "2020-12-31", "12-2020-31;", false },
    { "mdy_one_separator", MDY, "12/2020", "", true },
    { "mdy_digits_only", MDY, "12312020", "", true },
    { "mdy_empty_field", MDY, "", "", true },
    { "mdy_blank_before_month_stays_with_it", MDY, " 12/31/2020", "31- 12-2020;", false },
    { "ymd_slashes", YMD, "2020/12/31", "31-12-2020;", false },
    { "ymd_dashes", YMD, "2020-12-31", "31-12-2020;", false },
    { "ymd_short", YMD, "20/1/2", "2-1-20;", false },
    { "ymd_one_separator", YMD, "2020/12", "", true },
    { "ymd_digits_only", YMD, "20201231", "", true },
    { "ymd_empty_field", YMD, "", "", true },
    { "dmy_slashes", DMY, "31/12/2020", "31-12-2020;", false },
    { "dmy_dashes_unchanged", DMY, "31-12-2020", "31-12-2020;", false },
    { "dmy_dots_unchanged", DMY, "31.12.2020", "31.12.2020;", false },
    { "dmy_only_two_slashes_turned", DMY, "31/12/2020/x", "31-12-2020/x;", false },
    { "dmy_one_slash", DMY, "31/12", "31-12;", false },
    { "dmy_empty_field", DMY, "", ";", false },
    { "order_in_upper_case_gives_nothing", u"MM/DD/YY", "12/31/2020", "", false },
    { "order_with_long_year_gives_nothing", u"mm/dd/yyyy", "12/31/2020", "", false },
    { "order_with_blank_gives_nothing", u"mm/dd/yy ", "12/31/2020", "", false },
    { "empty_order_gives_nothing", u"", "12/31/2020", "", false },
    { "unknown_order_never_refuses", u"x", "12312020", "", false },
};

class HomeBankDateTable : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(HomeBankDateTable, RewritesTheDateInTheChosenOrder)
{
    const DateCase& c = GetParam();
    const logic::HomeBankDate got = logic::homeBankDate(c.field, c.order);
    EXPECT_EQ(got.text, c.text);
    EXPECT_EQ(got.refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(Dates, HomeBankDateTable, ::testing::ValuesIn(kDateCases),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

// The field passes through 16-bit text, so the byte side must be UTF-8 for a malformed byte to show.
class Utf8Locale : public ::testing::Test
{
protected:
    // LC_ALL is saved so that TearDown can restore it. rtl::resetCharset is called after each
    // change so that the conversion follows the locale in force.
    void SetUp() override
    {
        if (const char* v = std::getenv("LC_ALL"))
            m_saved = v;
        setenv("LC_ALL", "C.UTF-8", 1);
        rtl::resetCharset();
    }
    void TearDown() override
    {
        if (m_saved)
            setenv("LC_ALL", m_saved->c_str(), 1);
        else
            unsetenv("LC_ALL");
        rtl::resetCharset();
    }

private:
    // Empty when LC_ALL was unset, in which case TearDown unsets it again.
    std::optional<std::string> m_saved;
};

TEST_F(Utf8Locale, MalformedByteInTheDateComesOutAsQuestionMark)
{
    // The literal is split because '1' is a hex digit and would otherwise join the \xff escape.
    // The bad byte stays with the month, giving "?1".
    EXPECT_EQ(logic::homeBankDate("\xff"
                                  "1/31/2020",
                  MDY)
                  .text,
        "31-?1-2020;");
    // A lone lead byte at the end of the year also becomes '?'.
    EXPECT_EQ(logic::homeBankDate("31/12/20\xc3", DMY).text, "31-12-20?;");
}

TEST_F(Utf8Locale, ValidUtf8TextComesOutUnchanged)
{
    // Split because 'c' is a hex digit. Well-formed multibyte text passes through byte for byte.
    EXPECT_EQ(logic::homeBankDate("31/d\xc3\xa9"
                                  "c/2020",
                  DMY)
                  .text,
        "31-d\xc3\xa9"
        "c-2020;");
    EXPECT_EQ(logic::homeBankDate("12/31/2020 \xe2\x82\xac", MDY).text, "31-12-2020 \xe2\x82\xac;");
}

} // namespace
