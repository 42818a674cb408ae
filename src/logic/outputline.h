#pragma once

#include "logic/columnmap.h"
#include "rtl/stringlist.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace logic
{

// Appends a fixed text between double quotes, each double quote inside it doubled.
void appendFixedText(std::string& line, std::string_view text);

// Appends the date column of a Home Bank line as homeBankDate gives it. A date holding a double quote, a comma,
// the delimiter or a semicolon would run into the next column, so it is enclosed in double quotes, its own
// doubled, before its closing ";"; any other date is copied unchanged.
void appendDate(std::string& line, std::string_view date, char delimiter);

// For a line that holds no double quote (the split tells: TStringList::holdsQuote), true when no field split
// from it can need encoding: it holds no comma or output delimiter that is not the input delimiter (an unquoted
// field never holds the input delimiter). Such a line is plain.
bool unquotedFieldsArePlain(std::string_view line, char inputDelimiter, char outputDelimiter);

// True when output columns 1 to count are input columns 1 to count in order. A plain line whose field count is
// `count` and whose delimiter is the output delimiter is then its own output line.
bool copiesColumns(const ColumnMap& map, std::int32_t count);

// Appends output columns first+1 to count (first counted from 0) of the record, each followed by the
// delimiter: a field holding a double quote is enclosed in double quotes with each of its double quotes
// doubled; one holding a comma or the delimiter is enclosed in double quotes; any other field is copied
// unchanged. `plain` (the record's line is plain) lets the fields be copied without a look. A field index
// outside the record throws rtl::EStringListError.
void appendColumns(std::string& line, const rtl::TStringList& record, const ColumnMap& map, std::int32_t first,
    std::int32_t count, char delimiter, bool plain = false);

// appendColumns into `buffer` from offset `at`, the buffer's size being its room: it grows only when a column
// needs more, so that a buffer kept from line to line is neither cleared nor copied for each line. Gives the
// offset after the last delimiter written; what lies past it is undefined.
std::size_t writeColumns(std::string& buffer, std::size_t at, const rtl::TStringList& record, const ColumnMap& map,
    std::int32_t first, std::int32_t count, char delimiter, bool plain = false);

// Drops the delimiter that follows the last column.
inline void endLine(std::string& line)
{
    if (!line.empty())
        line.pop_back();
}

} // namespace logic
