/*
 * Tests one selection cell and, when it is accepted, records it in the column map. An empty cell
 * is refused only in the all mode; "n/text" claims output column n for a fixed text, and a plain
 * number n claims output column n for this input column. A second claim on an output column
 * returns the duplicate message and leaves the map as it was.
 */
#include "columnmap.h"

#include "rtl/sysutils.h"

#include <algorithm>

namespace logic
{

namespace
{

    std::string inputColumnNumber(std::int32_t icolumn)
    {
        return rtl::IntToStr(static_cast<std::int64_t>(icolumn) + 1);
    }

    std::string homeBankMessage(std::int32_t icolumn, std::string_view t)
    {
        return "Invalid output column number (1 to 8) at input column " + inputColumnNumber(icolumn)
            + " value: " + std::string(t);
    }

    const char* const kNonNumeric = "Non numeric column number detected";
    const char* const kOutOfRange = "Column value < 1 or > number of maxcolumns";

} // namespace

std::optional<std::string> checkSelectionCell(
    std::int32_t icolumn, std::string_view cell, columnmode mode, std::int32_t maxcolumns, ColumnMap& map)
{
    const std::string_view t = rtl::Trim(cell);
    // Both arrays are sized together; the shorter one bounds the map should a caller ever hand in others.
    const auto length = static_cast<std::int64_t>(std::min(map.columns.size(), map.texts.size()));
    // Entries record the 1-based input column; wrapping keeps an absurd index defined.
    const auto oneBased = static_cast<std::int32_t>(static_cast<std::uint32_t>(icolumn) + 1u);

    if (t.empty()) {
        if (mode == columnmode::all)
            return "All columns are requed at column " + inputColumnNumber(icolumn);
        return std::nullopt;
    }

    std::int32_t n = 0;
    const std::size_t slash = t.find('/');
    if (slash != std::string_view::npos) {
        if (!rtl::TryStrToInt(t.substr(0, slash), n))
            return kNonNumeric;
        // The fixed-text form is bounded by both maxcolumns and the map's length; the plain form
        // below is bounded by the length only.
        if (n < 1 || n > maxcolumns || n > length)
            return kOutOfRange;
        // n is at least 1 here, so only the upper bound of 8 is left to test.
        if (mode == columnmode::homebank && n > 8)
            return homeBankMessage(icolumn, t);
        const auto k = static_cast<std::size_t>(n - 1);
        if (map.columns[k] != 0)
            return "Duplicate output csv column " + std::string(t) + " at column " + inputColumnNumber(icolumn);
        // The negation runs on unsigned values so it stays defined; for example, icolumn 4 gives
        // oneBased 5, so the entry is -5 and the text after the slash goes into texts[k].
        map.columns[k] = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(oneBased));
        map.texts[k] = std::string(t.substr(slash + 1));
        return std::nullopt;
    }

    const bool isInteger = rtl::TryStrToInt(t, n);
    // In the homebank mode this test comes before the numeric one, so a cell that is not a number
    // gets the homebank message rather than kNonNumeric.
    if (mode == columnmode::homebank && (!isInteger || n < 1 || n > 8))
        return homeBankMessage(icolumn, t);
    if (!isInteger)
        return kNonNumeric;
    if (n < 1 || n > length)
        return kOutOfRange;
    const auto k = static_cast<std::size_t>(n - 1);
    if (map.columns[k] != 0)
        return "Duplicate output csv column " + std::string(t) + " at input column " + inputColumnNumber(icolumn);
    map.columns[k] = oneBased;
    return std::nullopt;
}

} // namespace logic
