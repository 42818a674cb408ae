#pragma once

#include <string>
#include <string_view>

namespace logic
{

// The date of a Home Bank line: `text` is what column 1 gets (empty when refused or when the order is none of
// the three), `refused` is set when a date order that splits found a separator missing.
struct HomeBankDate {
    std::string text;
    bool refused = false;
};

// Rewrites a date field, read in the date order "mm/dd/yy", "dd/mm/yy" or "yy/mm/dd" (compared exactly), as
// day-month-year followed by ";". The field goes through 16-bit text, so a malformed byte comes out as "?".
HomeBankDate homeBankDate(std::string_view field, std::u16string_view order);

} // namespace logic
