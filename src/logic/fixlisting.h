#pragma once

#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <cstdint>

namespace logic
{

// The listing of a file's lines whose field count differs from the header record's, line by line, so that a
// caller can show each one as it comes. `lineNumber` counts the lines read, the first as 1, in 64 bits, since
// a file of short lines can hold more than 2^31 of them; it is raised before a line is split, so it names
// that line also when an error ends the listing there.
class FixListing
{
public:
    FixListing(rtl::TextFile& file, char delimiter, std::int64_t& lineNumber);
    FixListing(const FixListing&) = delete;
    FixListing& operator=(const FixListing&) = delete;

    // The first line's fields, read whether or not a byte is left: an empty file gives no fields. Starts the
    // count, so the first line is line 1.
    const rtl::TStringList& firstLine();
    // The next later line whose field count is not `fields`, or nullptr once no byte is left. Every line is
    // tested, an empty one (no fields) too.
    const rtl::TStringList* nextDiffering(std::int32_t fields);

private:
    void readLine();

    rtl::TextFile& m_file;
    std::int64_t& m_lineNumber;
    rtl::TStringList m_record;
};

} // namespace logic
