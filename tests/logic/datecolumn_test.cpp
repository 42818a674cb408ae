/*
 * Checks the date column of the Home Bank output: homeBankDate rewrites the field, then appendDate
 * appends its text to a line already begun. Each case gives the input field, the output delimiter
 * and the expected bytes, with the order defaulting to month-first.
 */
#include "logic/homebank.h"
#include "logic/outputline.h"

#include <gtest/gtest.h>
#include <string>

namespace
{

struct DateCase {
    const char* name;
    std::string_view field; // the input field, read as "mm/dd/yy" unless `order` says otherwise
    char delimiter;
    std::string_view written;
    // Only the day-first and unknown-order cases set this.
    std::u16string_view order = u"mm/dd/yy";
};

// The text from homeBankDate ends in ';', which is never enclosed. Only the part before it is
// enclosed, and only when it holds a quote, a comma or the output delimiter: ";" alone becomes
// "\";\";".
const DateCase kDateCases[] = {
    { "plain_date_unchanged", "12/31/2020", ',', "31-12-2020;" },
    { "time_with_blank_unchanged", "12/31/2020 10:00", ',', "31-12-2020 10:00;" },
    { "semicolon_after_the_year_enclosed", "12/31/2020; 10:00", ',', "\"31-12-2020; 10:00\";" },
    { "quote_doubled_and_enclosed", "12/31/2020 \"x\"", ',', "\"31-12-2020 \"\"x\"\"\";" },
    { "comma_enclosed_whatever_the_delimiter", "12/31/2020 a,b", '\t', "\"31-12-2020 a,b\";" },
    { "colon_delimiter_enclosed", "12/31/2020 10:00", ':', "\"31-12-2020 10:00\";" },
    { "tab_delimiter_enclosed", "12/31/2020\t10:00", '\t', "\"31-12-2020\t10:00\";" },
    { "tab_left_alone_with_comma_delimiter", "12/31/2020\t10:00", ',', "31-12-2020\t10:00;" },
    { "refused_date_writes_nothing", "20201231", ',', "" },
    { "unknown_order_writes_nothing", "12/31/2020; x", ',', "", u"MM/DD/YY" },
    { "empty_day_first_field_is_the_semicolon_alone", "", ',', ";", u"dd/mm/yy" },
    { "day_first_comma_date_enclosed", "31,12,2020", ',', "\"31,12,2020\";", u"dd/mm/yy" },
    { "day_first_semicolon_alone_enclosed", ";", ',', "\";\";", u"dd/mm/yy" },
};

class DateColumn : public ::testing::TestWithParam<DateCase>
{
};

TEST_P(DateColumn, QuotesOnlyWhatWouldRunIntoTheNextColumn)
{
    const DateCase& c = GetParam();
    // The prefix shows that appendDate adds to the line and leaves what is already there.
    std::string line = "before|";
    // A refused or unknown-order date gives empty text, so nothing is appended and the line stays
    // "before|".
    logic::appendDate(line, logic::homeBankDate(c.field, c.order).text, c.delimiter);
    EXPECT_EQ(line, "before|" + std::string(c.written));
}

INSTANTIATE_TEST_SUITE_P(Dates, DateColumn, ::testing::ValuesIn(kDateCases),
    [](const ::testing::TestParamInfo<DateCase>& info) { return std::string(info.param.name); });

} // namespace
