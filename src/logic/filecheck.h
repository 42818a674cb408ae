#pragma once

#include "logic/fieldcounts.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <cstdint>
#include <exception>
#include <memory>

namespace logic
{

// The check of an input file: one pass from its first line to its last that keeps the records the preview
// shows and counts the records of each field count.
class FileCheck
{
public:
    explicit FileCheck(char delimiter);
    FileCheck(const FileCheck&) = delete;
    FileCheck& operator=(const FileCheck&) = delete;

    // Reads the whole file and closes it. With `headers` the first line is the header record. An empty last
    // line is counted as read but is no record; an empty line anywhere else is a record of no fields.
    // A read or close error ends the reading: what was read up to then stays here and the error is kept for
    // rethrowError(), so that the caller can show the part that was read before the error goes on.
    void read(rtl::TextFile& file, bool headers) noexcept;
    void rethrowError() const;

    // Whether the reading got past the header record, or past the first data record. A record that was
    // reached at the end of the file has no fields.
    bool headerDone() const noexcept { return m_headerDone; }
    bool firstRecordDone() const noexcept { return m_firstDone; }
    const rtl::TStringList& header() const noexcept { return *m_header; }
    const rtl::TStringList& firstRecord() const noexcept { return *m_first; }
    // The same records, to be kept beyond the check: a field of hundreds of megabytes is then shown from where
    // it was read rather than from a copy.
    std::shared_ptr<const rtl::TStringList> sharedHeader() const noexcept { return m_header; }
    std::shared_ptr<const rtl::TStringList> sharedFirstRecord() const noexcept { return m_first; }

    const FieldCounts& counts() const noexcept { return m_counts; }
    // Lines read, the header line and an empty last line included.
    std::int64_t lines() const noexcept { return m_lines; }

private:
    bool readRecord(rtl::TextFile& file, rtl::TStringList& record);
    void readAll(rtl::TextFile& file, bool headers);

    std::shared_ptr<rtl::TStringList> m_header = std::make_shared<rtl::TStringList>();
    std::shared_ptr<rtl::TStringList> m_first = std::make_shared<rtl::TStringList>();
    rtl::TStringList m_other;
    FieldCounts m_counts;
    std::int64_t m_lines;
    // The lines counted before the file (CountStart), entered with its first line.
    std::int64_t m_linesBefore;
    bool m_headerDone = false;
    bool m_firstDone = false;
    std::exception_ptr m_error;
};

} // namespace logic
