/*
 * Rewrites a date field as day-month-year followed by ";" for a Home Bank line. The order string
 * chooses one of three paths. Day-first only changes separators. Month-first and year-first split
 * the field into three parts and reorder them.
 */
#include "logic/homebank.h"

#include "rtl/charset.h"

namespace logic
{

namespace
{

    // The first "/", or the first "-" only when no "/" is left.
    std::u16string_view::size_type findSeparator(std::u16string_view s)
    {
        auto pos = s.find(u'/');
        return pos != std::u16string_view::npos ? pos : s.find(u'-');
    }

    struct Parts {
        std::u16string_view first, second, third;
    };

    // Splits at the first two separators, each a "/" or else a "-", and leaves the rest as the
    // third part, later separators included. For example, "1/2/3" gives "1", "2" and "3", while a
    // field with one separator fails.
    bool splitDate(std::u16string_view s, Parts& parts)
    {
        auto pos = findSeparator(s);
        if (pos == std::u16string_view::npos)
            return false;
        parts.first = s.substr(0, pos);
        s.remove_prefix(pos + 1);
        pos = findSeparator(s);
        if (pos == std::u16string_view::npos)
            return false;
        parts.second = s.substr(0, pos);
        parts.third = s.substr(pos + 1);
        return true;
    }

    std::string dayMonthYear(std::u16string_view day, std::u16string_view month, std::u16string_view year)
    {
        std::string out = rtl::fromUnicodeLossy(day);
        out += '-';
        out += rtl::fromUnicodeLossy(month);
        out += '-';
        out += rtl::fromUnicodeLossy(year);
        out += ';';
        return out;
    }

} // namespace

HomeBankDate homeBankDate(std::string_view field, std::u16string_view order)
{
    const bool monthFirst = order == u"mm/dd/yy";
    const bool dayFirst = !monthFirst && order == u"dd/mm/yy";
    const bool yearFirst = !monthFirst && !dayFirst && order == u"yy/mm/dd";
    if (!monthFirst && !dayFirst && !yearFirst)
        return {};

    std::u16string s = rtl::toUnicode(field);
    // Day-first keeps the parts in place and never refuses. The first two "/" become "-", any "-"
    // stays as it is, and a field with no separator still gets its ";". For example, "1/2/3"
    // becomes "1-2-3;".
    if (dayFirst) {
        for (int i = 0; i < 2; ++i) {
            auto pos = s.find(u'/');
            if (pos == std::u16string::npos)
                break;
            s[pos] = u'-';
        }
        s += u';';
        return { rtl::fromUnicodeLossy(s), false };
    }

    Parts parts;
    if (!splitDate(s, parts))
        return { {}, true };
    // Month-first swaps the first two parts, so "1/2/3" gives "2-1-3;". Year-first reverses all
    // three, so "1/2/3" gives "3-2-1;".
    if (monthFirst)
        return { dayMonthYear(parts.second, parts.first, parts.third), false };
    return { dayMonthYear(parts.third, parts.second, parts.first), false };
}

} // namespace logic
