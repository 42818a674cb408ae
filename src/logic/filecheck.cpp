/*
 * Reads an input file once. The header and first data record are kept in shared lists, and each
 * later line is split into one reused list so its field count can be entered. A read or close
 * error is caught and stored, so what was read before it stays available. Lines set by CountStart
 * start the line total and are added to the first record's count.
 */
#include "logic/filecheck.h"

#include "logic/countstart.h"

#include <string_view>
#include <utility>

namespace logic
{

FileCheck::FileCheck(char delimiter)
    : m_lines(CountStart::lines())
    , m_linesBefore(CountStart::lines())
{
    for (rtl::TStringList* list : { m_header.get(), m_first.get(), &m_other }) {
        list->Delimiter = delimiter;
        list->QuoteChar = '"';
    }
}

void FileCheck::read(rtl::TextFile& file, bool headers) noexcept
{
    try {
        readAll(file, headers);
    } catch (...) {
        m_error = std::current_exception();
    }
}

void FileCheck::rethrowError() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

// No line is read once no byte is left: the record then has no fields and is not counted.
bool FileCheck::readRecord(rtl::TextFile& file, rtl::TStringList& record)
{
    if (file.eof()) {
        record.Clear();
        return false;
    }
    record.setBufferedText(file.readLine());
    ++m_lines;
    // The exchange hands over the earlier lines once and zeroes them, so only the first record
    // read carries them; with 10 before, the first count gets 11 records.
    m_counts.enter(record.Count(), 1 + std::exchange(m_linesBefore, 0));
    return true;
}

void FileCheck::readAll(rtl::TextFile& file, bool headers)
{
    if (headers) {
        readRecord(file, *m_header);
        m_headerDone = true;
    }
    readRecord(file, *m_first);
    m_firstDone = true;

    while (!file.eof()) {
        const std::string_view line = file.readLine();
        ++m_lines;
        if (line.empty()) {
            // An empty line with no byte after it is the empty last line: it is counted as read
            // but entered as no record.
            if (file.eof())
                break;
            m_counts.enter(0);
            continue;
        }
        m_other.setBufferedText(line);
        m_counts.enter(m_other.Count());
    }
    file.close();
}

} // namespace logic
