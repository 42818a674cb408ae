#pragma once

#include "logic/columnmap.h"
#include "rtl/textfile.h"

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace logic
{

// What the conversion takes from the window, as plain values.
struct ConversionSettings {
    char inputDelimiter = ',';
    char outputDelimiter = ',';
    bool inputHeaders = false; // the first line is the header record
    bool outputHeaders = false; // the header record goes to the output
    bool homeBank = false; // output column 1 is the date rewritten by dateOrder
    std::int32_t columns = 0; // output columns per line
    std::u16string dateOrder; // "mm/dd/yy", "dd/mm/yy" or "yy/mm/dd"; any other text gives no date
};

// The lines whose date lacked a separator. The first few line numbers are kept to be named; the rest are only
// counted, so that a file of bad dates costs no memory.
class RefusedDates
{
public:
    static constexpr std::size_t kNamed = 10;

    void add(std::int64_t line);
    bool empty() const noexcept { return m_total == 0; }
    // "Invalid date separator on record 2, 3, 5 and 12 more"
    std::string message() const;

private:
    std::vector<std::int64_t> m_lines;
    std::int64_t m_total = 0;
};

// The conversion of an input file into an output file, one output line for each input line that yields a field.
class Conversion
{
public:
    Conversion(const ConversionSettings& settings, const ColumnMap& map);

    // Reads the input from where it stands to its end, writes the output lines and closes both files. An
    // error (a field index outside a record, a read, write or close that fails) ends the run: both files are
    // then let go without a word, as their destructors would, lines() and refused() tell how far it got, and
    // the error is kept for rethrowError(), so that the caller can tell the refused dates before it.
    void run(rtl::TextFile& input, rtl::TextFile& output) noexcept;
    void rethrowError() const;

    // Lines written.
    std::int64_t lines() const noexcept { return m_lines; }
    const RefusedDates& refused() const noexcept { return m_refused; }

private:
    const ConversionSettings& m_settings;
    const ColumnMap& m_map;
    std::int64_t m_lines;
    RefusedDates m_refused;
    std::exception_ptr m_error;

    void convert(rtl::TextFile& input, rtl::TextFile& output);
};

} // namespace logic
