#include "logic/outputline.h"

#include <cstring>

namespace logic
{

void appendField(std::string& line, std::string_view field, char delimiter)
{
    const std::size_t n = field.size();
    if (n == 0)
        return;
    const char* p = field.data();
    const char* end = p + n;
    const char* quote = static_cast<const char*>(std::memchr(p, '"', n));
    if (quote) {
        line += '"';
        while (quote) {
            line.append(p, static_cast<std::size_t>(quote + 1 - p));
            line += '"';
            p = quote + 1;
            quote = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)));
        }
        line.append(p, static_cast<std::size_t>(end - p));
        line += '"';
        return;
    }
    if (std::memchr(p, ',', n) || (delimiter != ',' && std::memchr(p, delimiter, n))) {
        line += '"';
        line.append(field);
        line += '"';
        return;
    }
    line.append(field);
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
    std::int32_t count, char delimiter)
{
    for (std::int32_t k = first; k < count; ++k) {
        const std::int32_t e = map.entry(k);
        if (e > 0)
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
