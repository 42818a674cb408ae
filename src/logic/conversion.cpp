#include "logic/conversion.h"

#include "logic/countstart.h"
#include "logic/homebank.h"
#include "logic/outputline.h"
#include "rtl/stringlist.h"
#include "rtl/sysutils.h"

#include <string_view>

namespace logic
{

void RefusedDates::add(std::int64_t line)
{
    if (m_lines.size() < kNamed)
        m_lines.push_back(line);
    ++m_total;
}

std::string RefusedDates::message() const
{
    std::string text = "Invalid date separator on record ";
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (i > 0)
            text += ", ";
        text += rtl::IntToStr(m_lines[i]);
    }
    const std::int64_t more = m_total - static_cast<std::int64_t>(m_lines.size());
    if (more > 0)
        text += " and " + rtl::IntToStr(more) + " more";
    return text;
}

Conversion::Conversion(const ConversionSettings& settings, const ColumnMap& map)
    : m_settings(settings)
    , m_map(map)
    , m_lines(CountStart::lines())
{
}

void Conversion::run(rtl::TextFile& input, rtl::TextFile& output) noexcept
{
    try {
        convert(input, output);
        input.close();
        output.close();
    } catch (...) {
        m_error = std::current_exception();
        input.discard();
        output.discard();
    }
}

void Conversion::rethrowError() const
{
    if (m_error)
        std::rethrow_exception(m_error);
}

void Conversion::convert(rtl::TextFile& input, rtl::TextFile& output)
{
    const ConversionSettings& s = m_settings;
    rtl::TStringList record;
    record.Delimiter = s.inputDelimiter;
    record.QuoteChar = '"';
    // The writer takes the split's word on which quoted fields must stay enclosed only for a comma file written
    // with commas; any other file would pay for it on every quoted line and gain nothing.
    record.FindSpecial = s.inputDelimiter == ',' && s.outputDelimiter == ',';
    std::int64_t lineNumber = CountStart::lines();

    // The header record is dropped, unsplit and uncounted, where the output gets none or has a layout of its own.
    if (s.inputHeaders && (!s.outputHeaders || s.homeBank)) {
        input.readLine();
        ++lineNumber;
    }

    const std::int32_t N = s.columns;
    // A line whose fields need no encoding, in a file whose map copies every column in order to the same
    // delimiter, is its own output line.
    const bool copies = !s.homeBank && copiesColumns(m_map, N) && s.inputDelimiter == s.outputDelimiter;
    std::string line;
    line.reserve(4096);
    // Without a date column, the columns go into a buffer kept at its size from line to line.
    std::string columns(4096, '\0');
    while (!input.eof()) {
        const std::string_view text = input.readLine();
        ++lineNumber;
        // A line of the right count that needs no encoding is copied without being split at all.
        if (copies && !text.empty() && record.unquotedFieldCount(text) == N
            && unquotedFieldsArePlain(text, s.inputDelimiter, s.outputDelimiter)) {
            output.writeLine(text);
            ++m_lines;
            continue;
        }
        record.setBufferedText(text);
        if (record.Count() == 0)
            continue;

        // The split has looked for the quote already.
        const bool plain = !record.holdsQuote() && unquotedFieldsArePlain(text, s.inputDelimiter, s.outputDelimiter);
        if (copies && plain && record.Count() == N) {
            output.writeLine(text);
            ++m_lines;
            continue;
        }
        if (!s.homeBank) {
            const std::size_t end = writeColumns(columns, 0, record, m_map, 0, N, s.outputDelimiter, plain);
            output.writeLine(std::string_view(columns.data(), end == 0 ? 0 : end - 1));
            ++m_lines;
            continue;
        }
        line.clear();
        std::int32_t first = 0;
        if (N >= 1) {
            const std::int64_t dateIndex = static_cast<std::int64_t>(m_map.entry(0)) - 1;
            const HomeBankDate date = homeBankDate(record[dateIndex], s.dateOrder);
            if (date.refused)
                m_refused.add(lineNumber);
            appendDate(line, date.text, s.outputDelimiter);
            first = 1;
        }
        appendColumns(line, record, m_map, first, N, s.outputDelimiter, plain);
        endLine(line);
        output.writeLine(line);
        ++m_lines;
    }
}

} // namespace logic
