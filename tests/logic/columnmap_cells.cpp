/*
 * Checks logic::checkSelectionCell, which tests one cell of a selection row against a column mode
 * and a column count and, when it accepts the cell, records it in a logic::ColumnMap. The
 * table-driven suite runs whole rows through a freshly reset map and compares the final columns,
 * the texts and the joined messages. The plain tests cover reset, a refused cell, arrays of
 * unequal length and the highest input column. As the expectations show, a plain cell "n" stores
 * the 1-based input column at columns[n-1]. A fixed cell "n/text" stores that column negated at
 * the same index and its text at texts[n-1].
 */
#include "logic/columnmap.h"

#include <climits>
#include <gtest/gtest.h>
#include <ostream>
#include <string>
#include <vector>

namespace
{

using logic::columnmode;

// Runs the cells of one selection row through the cell test, as Next does, and joins the messages.
struct RowResult {
    std::vector<std::int32_t> icolumns;
    std::vector<std::string> scolumns;
    std::string messages;
};

RowResult testRow(const std::vector<std::string>& cells, columnmode mode, std::int32_t maxcolumns, std::size_t width)
{
    logic::ColumnMap map;
    // Every case starts from a map of `width` zeros and empty texts, so the expected arrays hold
    // only what the row itself recorded.
    map.reset(width);
    RowResult r;
    // Cells are checked left to right, and a refused cell does not stop the row, so cells after it
    // still appear in the expected columns.
    for (std::size_t i = 0; i < cells.size(); ++i) {
        auto message = logic::checkSelectionCell(static_cast<std::int32_t>(i), cells[i], mode, maxcolumns, map);
        if (message)
            r.messages += *message;
    }
    r.icolumns = map.columns;
    r.scolumns = map.texts;
    return r;
}

struct CellCase {
    const char* name;
    std::vector<std::string> cells;
    columnmode mode;
    std::int32_t maxcolumns;
    std::size_t width;
    std::vector<std::int32_t> icolumns;
    std::vector<std::string> scolumns; // empty: every entry empty
    std::string messages;
};

// Lets googletest print a failing parameter as its name alone, without dumping its vectors.
void PrintTo(const CellCase& c, std::ostream* os)
{
    *os << c.name;
}

const std::string kNonNumeric = "Non numeric column number detected";
const std::string kOutOfRange = "Column value < 1 or > number of maxcolumns";

// The homebank-mode message carries the 1-based input column and the trimmed cell text, e.g.
// homeBank(5, "0") for the fifth cell " 0 ".
std::string homeBank(int column, const std::string& t)
{
    return "Invalid output column number (1 to 8) at input column " + std::to_string(column) + " value: " + t;
}

// Worked example, first case: cell 0 holds "3", so columns[2] = 1; cell 1 holds "1", so columns[0]
// = 2; cell 2 holds "2", so columns[1] = 3. Plain cells are bounded by the map width alone, and
// fixed cells by both maxcolumns and the width.
const CellCase kCellCases[] = {
    { "plain_cells_record_their_input_column", { "3", "1", "2" }, columnmode::select, 3, 3, { 2, 3, 1 }, {}, "" },
    { "empty_cell_is_required_in_all_mode", { "1", "", " \t" }, columnmode::all, 3, 3, { 1, 0, 0 }, {},
        "All columns are requed at column 2All columns are requed at column 3" },
    { "empty_cell_records_nothing_in_select_mode", { "", "\t" }, columnmode::select, 2, 2, { 0, 0 }, {}, "" },
    { "empty_cell_records_nothing_in_home_bank_mode", { "" }, columnmode::homebank, 8, 9,
        std::vector<std::int32_t>(9, 0), {}, "" },
    { "control_bytes_around_a_number_are_trimmed", { std::string("\r\n 2\x01\0", 6) }, columnmode::select, 2, 2,
        { 0, 1 }, {}, "" },
    { "numbers_follow_the_integer_rules", { "$3", "0x2", "4294967297", "+4" }, columnmode::select, 4, 4, { 3, 2, 1, 4 },
        {}, "" },
    { "trailing_garbage_is_not_a_number", { "2a", "1e1", "abc" }, columnmode::select, 3, 3, { 0, 0, 0 }, {},
        kNonNumeric + kNonNumeric + kNonNumeric },
    { "plain_cell_is_bound_by_the_map_length", { "0", "-2", "4" }, columnmode::select, 3, 3, { 0, 0, 0 }, {},
        kOutOfRange + kOutOfRange + kOutOfRange },
    { "plain_cell_ignores_a_lower_column_count", { "5" }, columnmode::select, 3, 5, { 0, 0, 0, 0, 1 }, {}, "" },
    { "fixed_cell_is_bound_by_the_column_count", { "5/x" }, columnmode::select, 3, 5, { 0, 0, 0, 0, 0 }, {},
        kOutOfRange },
    { "fixed_cell_is_bound_by_the_map_length_above_the_count", { "6/x" }, columnmode::select, 10, 5, { 0, 0, 0, 0, 0 },
        {}, kOutOfRange },
    { "fixed_text_records_the_negated_input_column", { "", "", "", "", "3/Total" }, columnmode::select, 5, 5,
        { 0, 0, -5, 0, 0 }, { "", "", "Total", "", "" }, "" },
    { "fixed_text_keeps_further_slashes_and_inner_blanks", { " 1/a/b ", "2/ x", "3/" }, columnmode::select, 3, 3,
        { -1, -2, -3 }, { "a/b", " x", "" }, "" },
    { "fixed_number_must_be_an_integer_before_the_slash", { "3 /x", "/x", "x/1" }, columnmode::select, 3, 3,
        { 0, 0, 0 }, {}, kNonNumeric + kNonNumeric + kNonNumeric },
    { "fixed_zero_is_out_of_range", { "0/x" }, columnmode::select, 3, 3, { 0, 0, 0 }, {}, kOutOfRange },
    { "home_bank_plain_cell_must_be_one_to_eight", { "08", "9", "10", "abc", " 0 " }, columnmode::homebank, 8, 12,
        { 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0 }, {},
        homeBank(2, "9") + homeBank(3, "10") + homeBank(4, "abc") + homeBank(5, "0") },
    { "home_bank_fixed_cell_meets_the_count_first", { "9/x", "9" }, columnmode::homebank, 8, 12,
        std::vector<std::int32_t>(12, 0), {}, kOutOfRange + homeBank(2, "9") },
    { "home_bank_fixed_cell_above_eight_within_the_count", { "9/x" }, columnmode::homebank, 12, 12,
        std::vector<std::int32_t>(12, 0), {}, homeBank(1, "9/x") },
    { "duplicate_plain_cells", { "2", "", "", " 2 " }, columnmode::select, 4, 4, { 0, 1, 0, 0 }, {},
        "Duplicate output csv column 2 at input column 4" },
    { "fixed_cell_after_a_plain_cell", { "2", "2/x" }, columnmode::select, 2, 2, { 0, 1 }, {},
        "Duplicate output csv column 2/x at column 2" },
    { "plain_cell_after_a_fixed_cell", { "2/x", "2" }, columnmode::select, 2, 2, { 0, -1 }, { "", "x" },
        "Duplicate output csv column 2 at input column 2" },
    { "cells_right_of_a_rejected_cell_are_recorded", { "abc", "1" }, columnmode::all, 2, 2, { 2, 0 }, {}, kNonNumeric },
    { "empty_map_takes_no_number", { "1", "1/x" }, columnmode::select, 1, 0, {}, {}, kOutOfRange + kOutOfRange },
};

class CellTest : public ::testing::TestWithParam<CellCase>
{
};

TEST_P(CellTest, RecordsAcceptedCellsAndJoinsMessages)
{
    const CellCase& c = GetParam();
    const RowResult r = testRow(c.cells, c.mode, c.maxcolumns, c.width);
    EXPECT_EQ(r.icolumns, c.icolumns);
    // An empty expected text list stands for `width` empty strings.
    EXPECT_EQ(r.scolumns, c.scolumns.empty() ? std::vector<std::string>(c.width) : c.scolumns);
    EXPECT_EQ(r.messages, c.messages);
}

// The case names become the test names, so each must be unique and made only of characters
// googletest accepts in a name.
INSTANTIATE_TEST_SUITE_P(
    SelectionCells, CellTest, ::testing::ValuesIn(kCellCases), [](const auto& info) { return info.param.name; });

// Reset must zero the entries even when the length stays the same, and shrinking shrinks both
// arrays.
TEST(ColumnMap, ResetClearsEveryEntryAlsoAtTheSameLength)
{
    logic::ColumnMap map { { 3, -1, 2 }, { "", "x", "" } };
    map.reset(3);
    EXPECT_EQ(map.columns, std::vector<std::int32_t>(3, 0));
    EXPECT_EQ(map.texts, std::vector<std::string>(3));
    map.reset(1);
    EXPECT_EQ(map.columns.size(), 1u);
    EXPECT_EQ(map.texts.size(), 1u);
}

// Column 2 already holds input column 7, so the fixed cell is a duplicate, and a refused cell must
// leave both arrays untouched.
TEST(ColumnMap, RejectedCellLeavesTheMapAsItWas)
{
    logic::ColumnMap map { { 0, 7 }, { "", "" } };
    const auto message = logic::checkSelectionCell(0, "2/fixed", columnmode::select, 2, map);
    EXPECT_EQ(message, "Duplicate output csv column 2/fixed at column 1");
    EXPECT_EQ(map.columns, (std::vector<std::int32_t> { 0, 7 }));
    EXPECT_EQ(map.texts, (std::vector<std::string> { "", "" }));
}

// With five columns but two texts, index 3 exists only in columns. Both kinds of cell are refused,
// so the bound is the shorter array.
TEST(ColumnMap, ArraysOfDifferentLengthNeverIndexPastTheShorter)
{
    logic::ColumnMap map { std::vector<std::int32_t>(5, 0), std::vector<std::string>(2) };
    EXPECT_EQ(logic::checkSelectionCell(0, "4/x", columnmode::select, 5, map), kOutOfRange);
    EXPECT_EQ(logic::checkSelectionCell(0, "4", columnmode::select, 5, map), kOutOfRange);
    EXPECT_EQ(map.columns, std::vector<std::int32_t>(5, 0));
}

// The 1-based column of input index INT32_MAX is 2147483648, so the message needs a wider type.
// The negated column of the fixed cell, -(INT32_MAX + 1), is exactly INT32_MIN.
TEST(ColumnMap, HighestInputColumnNumberDoesNotOverflow)
{
    logic::ColumnMap map;
    map.reset(1);
    EXPECT_EQ(logic::checkSelectionCell(INT32_MAX, "", columnmode::all, 1, map),
        "All columns are requed at column 2147483648");
    EXPECT_EQ(logic::checkSelectionCell(INT32_MAX, "1/x", columnmode::select, 1, map), std::nullopt);
    EXPECT_EQ(map.columns[0], INT32_MIN);
}

} // namespace
