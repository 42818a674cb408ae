/*
 * Reads a file line by line into one reused record, raising the caller's line number before each
 * split, and returns the lines whose field count differs from a given one.
 */
#include "logic/fixlisting.h"

#include "logic/countstart.h"

namespace logic
{

FixListing::FixListing(rtl::TextFile& file, char delimiter, std::int64_t& lineNumber)
    : m_file(file)
    , m_lineNumber(lineNumber)
{
    m_record.Delimiter = delimiter;
    m_record.QuoteChar = '"';
}

void FixListing::readLine()
{
    const auto line = m_file.readLine();
    ++m_lineNumber;
    m_record.setBufferedText(line);
}

const rtl::TStringList& FixListing::firstLine()
{
    // The count restarts at the CountStart lines, 0 by default, so the first line read is numbered
    // one past them.
    m_lineNumber = CountStart::lines();
    readLine();
    return m_record;
}

const rtl::TStringList* FixListing::nextDiffering(std::int32_t fields)
{
    while (!m_file.eof()) {
        readLine();
        if (m_record.Count() != fields)
            return &m_record;
    }
    return nullptr;
}

} // namespace logic
