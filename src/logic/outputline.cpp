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

    char* put(char* out, const char* p, std::size_t n)
    {
        if (n != 0)
            std::memcpy(out, p, n);
        return out + n;
    }

    // Writes the field as appendField describes it; `out` has room for twice the field and two quotes.
    char* putField(char* out, std::string_view field, char delimiter)
    {
        const std::size_t n = field.size();
        if (n == 0)
            return out;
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
            *out++ = '"';
            for (const char* q = static_cast<const char*>(std::memchr(p, '"', n)); q;
                 q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)))) {
                out = put(out, p, static_cast<std::size_t>(q + 1 - p));
                *out++ = '"';
                p = q + 1;
            }
            out = put(out, p, static_cast<std::size_t>(end - p));
            *out++ = '"';
        } else if (enclose) {
            *out++ = '"';
            out = put(out, p, n);
            *out++ = '"';
        } else {
            out = put(out, p, n);
        }
        return out;
    }

    char* putFixedText(char* out, std::string_view text)
    {
        *out++ = '"';
        for (char c : text) {
            *out++ = c;
            if (c == '"')
                *out++ = '"';
        }
        *out++ = '"';
        return out;
    }

    std::string_view fixedText(const ColumnMap& map, std::int32_t k)
    {
        const auto i = static_cast<std::size_t>(k);
        return i < map.texts.size() ? std::string_view(map.texts[i]) : std::string_view();
    }

    // Room for every byte the writer may put: a field or text doubled and quoted, and one delimiter each.
    std::size_t room(std::size_t n)
    {
        return 2 * n + 3;
    }

} // namespace

void appendField(std::string& line, std::string_view field, char delimiter)
{
    const std::size_t start = line.size();
    line.resize(start + room(field.size()));
    char* end = putField(line.data() + start, field, delimiter);
    line.resize(static_cast<std::size_t>(end - line.data()));
}

void appendFixedText(std::string& line, std::string_view text)
{
    const std::size_t start = line.size();
    line.resize(start + room(text.size()));
    char* end = putFixedText(line.data() + start, text);
    line.resize(static_cast<std::size_t>(end - line.data()));
}

bool fieldsArePlain(std::string_view line, char inputDelimiter, char outputDelimiter)
{
    const char* p = line.data();
    const std::size_t n = line.size();
    if (n == 0)
        return true;
    if (holds(p, n, '"'))
        return false;
    return unquotedFieldsArePlain(line, inputDelimiter, outputDelimiter);
}

bool unquotedFieldsArePlain(std::string_view line, char inputDelimiter, char outputDelimiter)
{
    const char* p = line.data();
    const std::size_t n = line.size();
    if (n == 0)
        return true;
    if (inputDelimiter != ',' && holds(p, n, ','))
        return false;
    return outputDelimiter == inputDelimiter || outputDelimiter == ',' || !holds(p, n, outputDelimiter);
}

bool copiesColumns(const ColumnMap& map, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k)
        if (map.entry(k) != k + 1)
            return false;
    return true;
}

// The room is reckoned first, so that the bytes then go in through one pointer with no check per field.
void appendColumns(std::string& line, const rtl::TStringList& record, const ColumnMap& map, std::int32_t first,
    std::int32_t count, char delimiter, bool plain)
{
    if (first >= count)
        return;
    std::size_t need = 0;
    for (std::int32_t k = first; k < count; ++k) {
        const std::int32_t e = map.entry(k);
        if (e > 0)
            need += room(record[static_cast<long long>(e) - 1].size());
        else if (e < 0)
            need += room(fixedText(map, k).size());
        else
            need += 3;
    }
    const std::size_t start = line.size();
    line.resize(start + need);
    char* out = line.data() + start;
    for (std::int32_t k = first; k < count; ++k) {
        const std::int32_t e = map.entry(k);
        if (e > 0) {
            const std::string_view field = record[static_cast<long long>(e) - 1];
            out = plain ? put(out, field.data(), field.size()) : putField(out, field, delimiter);
        } else if (e < 0) {
            out = putFixedText(out, fixedText(map, k));
        } else {
            *out++ = '"';
            *out++ = '"';
        }
        *out++ = delimiter;
    }
    line.resize(static_cast<std::size_t>(out - line.data()));
}

} // namespace logic
