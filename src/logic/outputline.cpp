#include "logic/outputline.h"

#include <cstring>

namespace logic
{

namespace
{

    // Short fields are the common case: one pass over the bytes costs less than three library calls.
    constexpr std::size_t kScanByLibrary = 32;

    bool holds(const char* p, std::size_t n, char c)
    {
        return std::memchr(p, c, n) != nullptr;
    }

} // namespace

void appendField(std::string& line, std::string_view field, char delimiter)
{
    const std::size_t n = field.size();
    if (n == 0)
        return;
    const char* p = field.data();
    bool quote = false;
    bool enclose = false;
    if (n < kScanByLibrary) {
        for (std::size_t i = 0; i < n; ++i) {
            const char c = p[i];
            quote |= c == '"';
            enclose |= c == ',' || c == delimiter;
        }
    } else {
        quote = holds(p, n, '"');
        enclose = !quote && (holds(p, n, ',') || (delimiter != ',' && holds(p, n, delimiter)));
    }
    if (quote) {
        const char* end = p + n;
        line += '"';
        for (const char* q = static_cast<const char*>(std::memchr(p, '"', n)); q;
             q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)))) {
            line.append(p, static_cast<std::size_t>(q + 1 - p));
            line += '"';
            p = q + 1;
        }
        line.append(p, static_cast<std::size_t>(end - p));
        line += '"';
    } else if (enclose) {
        line += '"';
        line.append(field);
        line += '"';
    } else {
        line.append(field);
    }
}

bool fieldsArePlain(std::string_view line, char inputDelimiter, char outputDelimiter)
{
    const char* p = line.data();
    const std::size_t n = line.size();
    if (n == 0)
        return true;
    if (holds(p, n, '"'))
        return false;
    if (inputDelimiter != ',' && holds(p, n, ','))
        return false;
    return outputDelimiter == inputDelimiter || outputDelimiter == ',' || !holds(p, n, outputDelimiter);
}

void appendFixedText(std::string& line, std::string_view text)
{
    line += '"';
    for (char c : text) {
        line += c;
        if (c == '"')
            line += '"';
    }
    line += '"';
}

void appendColumns(std::string& line, const rtl::TStringList& record, const ColumnMap& map, std::int32_t first,
    std::int32_t count, char delimiter, bool plain)
{
    for (std::int32_t k = first; k < count; ++k) {
        const std::int32_t e = map.entry(k);
        if (e > 0 && plain)
            line.append(record[static_cast<long long>(e) - 1]);
        else if (e > 0)
            appendField(line, record[static_cast<long long>(e) - 1], delimiter);
        else if (e < 0)
            appendFixedText(line,
                static_cast<std::size_t>(k) < map.texts.size()
                    ? std::string_view(map.texts[static_cast<std::size_t>(k)])
                    : std::string_view());
        else
            line += "\"\"";
        line += delimiter;
    }
}

} // namespace logic
