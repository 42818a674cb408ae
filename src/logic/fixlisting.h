#pragma once

#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <cstdint>

namespace logic
{

// The listing of a file's lines whose field count differs from the header record's, line by line, so that a
// caller can show each one as it comes. `lineNumber` counts the lines read, the first as 1; it is raised
// before a line is split, so it names that line also when an error ends the listing there. A 32-bit counter
// wraps on a file of more lines instead of overflowing.
class FixListing
{
public:
    FixListing(rtl::TextFile& file, char delimiter, std::int32_t& lineNumber);
    FixListing(const FixListing&) = delete;
    FixListing& operator=(const FixListing&) = delete;

    // The first line's fields, read whether or not a byte is left: an empty file gives no fields.
    const rtl::TStringList& firstLine();
    // The next later line whose field count is not `fields`, or nullptr once no byte is left. Every line is
    // tested, an empty one (no fields) too.
    const rtl::TStringList* nextDiffering(std::int32_t fields);

private:
    void readLine();

    rtl::TextFile& m_file;
    std::int32_t& m_lineNumber;
    rtl::TStringList m_record;
};

} // namespace logic
