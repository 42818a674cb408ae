#pragma once

// Slow, literal versions of the rules that the fuzz targets hold the real code against. They follow the rules
// step by step and care nothing for speed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ref
{

// Wide enough that no overflow test can itself overflow.
__extension__ typedef unsigned __int128 u128;

// The lines of a whole file: a line ends at LF, CR LF or a lone CR; a terminator at the very end does not
// start one more line.
inline std::vector<std::string> lines(std::string_view data)
{
    std::vector<std::string> out;
    std::size_t i = 0;
    const std::size_t n = data.size();
    while (i < n) {
        std::size_t j = i;
        while (j < n && data[j] != '\n' && data[j] != '\r')
            ++j;
        out.emplace_back(data.substr(i, j - i));
        if (j < n && data[j] == '\r' && j + 1 < n && data[j + 1] == '\n')
            j += 2;
        else if (j < n)
            j += 1;
        i = j;
    }
    return out;
}

// Splitting a line into fields one byte position at a time, counted from 1: after the first field exactly one
// delimiter is passed over; a field that starts with a quote runs to its closing quote (two quotes standing for
// one) or to the end of the line, and what follows it up to the next delimiter is a field of its own.
inline std::vector<std::string> split(std::string_view line, char d)
{
    std::vector<std::string> fields;
    const std::size_t n = line.size();
    auto at = [&](std::size_t pos) { return line[pos - 1]; };
    std::size_t i = 1;
    bool first = true;
    while (i <= n) {
        if (!first && at(i) == d)
            i = i + 1;
        if (i > n) {
            fields.emplace_back();
            break;
        }
        if (at(i) == '"') {
            std::size_t j = i + 1;
            while (j <= n) {
                if (at(j) == '"' && j + 1 <= n && at(j + 1) == '"')
                    j += 2;
                else if (at(j) == '"')
                    break;
                else
                    j += 1;
            }
            std::string raw(line.substr(i, j - 1 - i)); // bytes i+1 .. j-1
            std::string field;
            for (std::size_t k = 0; k < raw.size(); ++k) {
                field += raw[k];
                if (raw[k] == '"' && k + 1 < raw.size() && raw[k + 1] == '"')
                    ++k;
            }
            fields.push_back(field);
            i = j + 1;
        } else {
            std::size_t j = i;
            while (j <= n && at(j) != d)
                ++j;
            fields.emplace_back(line.substr(i - 1, j - i));
            i = j;
        }
        first = false;
    }
    return fields;
}

// A field as one column of an output line: a double quote inside means enclosing with every double quote
// doubled; else a comma or the delimiter inside means enclosing; else the field as it is.
inline std::string outputField(std::string_view field, char delimiter)
{
    std::string out;
    if (field.find('"') != std::string_view::npos) {
        out += '"';
        for (char c : field) {
            out += c;
            if (c == '"')
                out += '"';
        }
        out += '"';
        return out;
    }
    if (field.find(',') != std::string_view::npos || field.find(delimiter) != std::string_view::npos)
        return '"' + std::string(field) + '"';
    return std::string(field);
}

// A field between double quotes with each of its double quotes doubled: the quoted form in which a line may
// hold any field.
inline std::string quotedForm(std::string_view field)
{
    std::string out = "\"";
    for (char c : field) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

// A fixed text is always enclosed, with its double quotes doubled.
inline std::string outputFixedText(std::string_view text)
{
    return quotedForm(text);
}

inline std::string_view trim(std::string_view t)
{
    while (!t.empty() && static_cast<unsigned char>(t.front()) <= 32)
        t.remove_prefix(1);
    while (!t.empty() && static_cast<unsigned char>(t.back()) <= 32)
        t.remove_suffix(1);
    return t;
}

// The integer rule, with a 128-bit accumulator so that the overflow tests are plain comparisons.
inline std::optional<std::int32_t> strToInt(std::string_view t)
{
    if (t.size() > 255)
        return std::nullopt;
    std::size_t i = 0;
    while (i < t.size() && (t[i] == ' ' || t[i] == '\t'))
        ++i;
    bool negative = false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-'))
        negative = t[i++] == '-';
    unsigned base = 10;
    if (i < t.size() && t[i] == '$') {
        base = 16;
        ++i;
    } else if (i < t.size() && (t[i] == 'x' || t[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < t.size() && t[i] == '0' && (t[i + 1] == 'x' || t[i + 1] == 'X')) {
        base = 16;
        i += 2;
    } else if (i < t.size() && t[i] == '%') {
        base = 2;
        ++i;
    } else if (i < t.size() && t[i] == '&') {
        base = 8;
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    u128 value = 0;
    const u128 cap = static_cast<u128>(1) << 70;
    for (; i < t.size(); ++i) {
        const char c = t[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = static_cast<unsigned>(c - 'A' + 10);
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            return std::nullopt;
        if (digit >= base)
            return std::nullopt;
        value = value * base + digit;
        if (value > cap)
            value = cap; // far past any limit; keeps the arithmetic bounded
    }
    if (base == 10) {
        const u128 limit = negative ? (static_cast<u128>(1) << 63) : (static_cast<u128>(1) << 63) - 1;
        if (value > limit)
            return std::nullopt;
    } else if (value > static_cast<u128>(UINT64_MAX)) {
        return std::nullopt;
    }
    std::uint64_t v64 = static_cast<std::uint64_t>(value);
    if (negative)
        v64 = 0 - v64;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(v64));
}

inline std::string decimal(std::int64_t v)
{
    return std::to_string(v);
}

// The date rewrite on a field that is already valid in the character set ("/" and "-" are single bytes that
// never occur inside a longer UTF-8 sequence, so working on bytes equals working on 16-bit text).
inline std::optional<std::string> homeBank(std::string s, std::string_view order, bool& refused)
{
    refused = false;
    auto sep = [](std::string_view x) {
        auto p = x.find('/');
        return p != std::string_view::npos ? p : x.find('-');
    };
    if (order == "mm/dd/yy" || order == "yy/mm/dd") {
        auto p = sep(s);
        if (p == std::string::npos) {
            refused = true;
            return std::string();
        }
        std::string part1 = s.substr(0, p);
        s = s.substr(p + 1);
        p = sep(s);
        if (p == std::string::npos) {
            refused = true;
            return std::string();
        }
        std::string part2 = s.substr(0, p);
        std::string part3 = s.substr(p + 1);
        if (order == "mm/dd/yy")
            return part2 + "-" + part1 + "-" + part3 + ";";
        return part3 + "-" + part2 + "-" + part1 + ";";
    }
    if (order == "dd/mm/yy") {
        for (int k = 0; k < 2; ++k) {
            auto p = s.find('/');
            if (p == std::string::npos)
                break;
            s[p] = '-';
        }
        return s + ";";
    }
    return std::string();
}

enum class mode { all, select, homebank };

// The cell test, one case after another: empty, fixed text after a slash, then a plain column number. Returns
// the message, or nothing when accepted.
inline std::optional<std::string> cell(std::int32_t icolumn, std::string_view raw, mode m, std::int32_t maxcolumns,
    std::vector<std::int32_t>& icolumns, std::vector<std::string>& scolumns)
{
    const std::string t(trim(raw));
    const std::string col = decimal(static_cast<std::int64_t>(icolumn) + 1);
    const auto N = static_cast<std::int64_t>(icolumns.size());
    const std::string hb = "Invalid output column number (1 to 8) at input column " + col + " value: " + t;
    if (t.empty()) {
        if (m == mode::all)
            return "All columns are requed at column " + col;
        return std::nullopt;
    }
    const auto slash = t.find('/');
    if (slash != std::string::npos) {
        auto n = strToInt(t.substr(0, slash));
        if (!n)
            return std::string("Non numeric column number detected");
        if (*n < 1 || *n > maxcolumns || *n > N)
            return std::string("Column value < 1 or > number of maxcolumns");
        if (m == mode::homebank && !(*n >= 1 && *n <= 8))
            return hb;
        if (icolumns[static_cast<std::size_t>(*n - 1)] != 0)
            return "Duplicate output csv column " + t + " at column " + col;
        icolumns[static_cast<std::size_t>(*n - 1)] = -(icolumn + 1);
        scolumns[static_cast<std::size_t>(*n - 1)] = t.substr(slash + 1);
        return std::nullopt;
    }
    auto n = strToInt(t);
    if (m == mode::homebank && !(n && *n >= 1 && *n <= 8))
        return hb;
    if (!n)
        return std::string("Non numeric column number detected");
    if (*n < 1 || *n > N)
        return std::string("Column value < 1 or > number of maxcolumns");
    if (icolumns[static_cast<std::size_t>(*n - 1)] != 0)
        return "Duplicate output csv column " + t + " at input column " + col;
    icolumns[static_cast<std::size_t>(*n - 1)] = icolumn + 1;
    return std::nullopt;
}

} // namespace ref
