#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rtl {

// A field index outside a record: "List index (%d) out of bounds".
class EStringListError : public std::runtime_error {
public:
    explicit EStringListError(long long index);
};

// A record: the fields of one line, split by Delimiter with QuoteChar quoting. Only strict splitting exists.
// Fields are views into storage that the list reuses from line to line.
class TStringList {
public:
    char Delimiter = ',';
    char QuoteChar = '"';
    bool StrictDelimiter = true;

    // Replaces every field with the fields of the line.
    void setDelimitedText(std::string_view line);
    void Clear();
    int Count() const noexcept { return static_cast<int>(m_fields.size()); }
    // Throws EStringListError for an index below 0 or not below Count().
    std::string_view operator[](long long index) const;

private:
    std::string m_storage; // unquoted field bytes, back to back
    std::vector<std::pair<std::size_t, std::size_t>> m_fields; // offset, length into m_storage
};

} // namespace rtl
