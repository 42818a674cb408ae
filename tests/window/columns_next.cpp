/*
 * Tests the Next button, which turns the typed selection row into the column map
 * ICOLUMNS/SCOLUMNS. ICOLUMNS is indexed by output column and holds the 1-based input column
 * feeding it, negated for a fixed-text cell "n/text", whose text goes into SCOLUMNS. Every
 * rejected cell adds its message to one box. Step 3 is shown only when no cell was rejected. Each
 * case loads a preview, clicks a mode so its preset applies, optionally retypes the row and count,
 * then presses Next.
 */
#include "columns_support.h"
#include "rtl/charset.h"
#include "window_fixture.h"

#include <QString>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// When several cells are rejected, their messages are joined with no separator, as the expected
// strings show.
const std::string kNonNumeric = "Non numeric column number detected";
const std::string kOutOfRange = "Column value < 1 or > number of maxcolumns";

// The Home Bank refusal text, with the 1-based input column and the trimmed cell text.
std::string homeBank(int column, const std::string& t)
{
    return "Invalid output column number (1 to 8) at input column " + std::to_string(column) + " value: " + t;
}

struct NextCase {
    const char* name;
    int width;
    mode on;
    std::optional<std::vector<std::string>> cells; // the selection row as typed (the rest empty); nullopt: the preset
    std::optional<int> count; // the column count set afterwards; nullopt: the preset's
    std::vector<std::int32_t> icolumns;
    std::vector<std::string> scolumns; // empty: every entry empty
    std::string message; // empty: no box, and step 3 is shown
};

void PrintTo(const NextCase& c, std::ostream* os)
{
    *os << c.name;
}

// A map of width zeros with the listed 0-based entries set.
std::vector<std::int32_t> zerosWith(int width, std::initializer_list<std::pair<int, std::int32_t>> entries)
{
    std::vector<std::int32_t> v(static_cast<std::size_t>(width), 0);
    for (const auto& [k, value] : entries)
        v[static_cast<std::size_t>(k)] = value;
    return v;
}

std::vector<std::string> emptyWith(int width, std::initializer_list<std::pair<int, const char*>> entries)
{
    std::vector<std::string> v(static_cast<std::size_t>(width));
    for (const auto& [k, text] : entries)
        v[static_cast<std::size_t>(k)] = text;
    return v;
}

std::vector<NextCase> nextCases()
{
    using cells = std::vector<std::string>;
    // Worked cases: "3/Total" in input column 5 gives ICOLUMNS[2]=-5 and SCOLUMNS[2]="Total". "08"
    // under Home Bank is read as 8, so ICOLUMNS[7]=1. With count 3 and width 5, a plain "5" is
    // accepted but "5/x" is refused, because plain cells are bounded by the preview width and
    // fixed cells by the count. A duplicate keeps the first cell's entry and names the later cell.
    // Blanks around a number are ignored.
    return {
        { "all_preset_maps_every_column_to_itself", 4, mode::all, std::nullopt, std::nullopt, { 1, 2, 3, 4 }, {}, "" },
        { "all_mode_requires_every_cell", 4, mode::all, cells { "1", "2", "", "4" }, std::nullopt, { 1, 2, 0, 4 }, {},
            "All columns are requed at column 3" },
        { "select_mode_takes_an_empty_row", 4, mode::select, std::nullopt, std::nullopt, { 0, 0, 0, 0 }, {}, "" },
        { "home_bank_preset", 12, mode::homebank, std::nullopt, std::nullopt,
            zerosWith(12, { { 0, 1 }, { 3, 4 }, { 5, 9 } }), {}, "" },
        { "duplicate_plain_cell", 4, mode::select, cells { "2", "", "", "2" }, std::nullopt, { 0, 1, 0, 0 }, {},
            "Duplicate output csv column 2 at input column 4" },
        { "fixed_text_cell", 5, mode::select, cells { "", "", "", "", "3/Total" }, std::nullopt, { 0, 0, -5, 0, 0 },
            emptyWith(5, { { 2, "Total" } }), "" },
        { "fixed_text_in_column_twelve", 12, mode::select, cells { "12/x" }, 12, zerosWith(12, { { 11, -1 } }),
            emptyWith(12, { { 11, "x" } }), "" },
        { "fixed_text_keeps_further_slashes_and_may_be_empty", 4, mode::select, cells { "3/a/b", "4/" }, std::nullopt,
            { 0, 0, -1, -2 }, emptyWith(4, { { 2, "a/b" } }), "" },
        { "fixed_cell_number_must_be_an_integer", 4, mode::select, cells { "3 /x", "/x", "x/1" }, std::nullopt,
            { 0, 0, 0, 0 }, {}, kNonNumeric + kNonNumeric + kNonNumeric },
        { "fixed_cell_outside_the_count", 12, mode::select, cells { "0/x", "9/x" }, 8, zerosWith(12, {}), {},
            kOutOfRange + kOutOfRange },
        { "plain_cell_outside_the_preview", 4, mode::select, cells { "0", "-2", "5", "abc" }, std::nullopt,
            { 0, 0, 0, 0 }, {}, kOutOfRange + kOutOfRange + kOutOfRange + kNonNumeric },
        { "lower_count_binds_fixed_cells_only", 5, mode::select, cells { "5", "5/x" }, 3, { 0, 0, 0, 0, 1 }, {},
            kOutOfRange },
        { "home_bank_takes_one_to_eight", 12, mode::homebank, cells { "08", "9", "10", "abc" }, std::nullopt,
            zerosWith(12, { { 7, 1 } }), {}, homeBank(2, "9") + homeBank(3, "10") + homeBank(4, "abc") },
        { "home_bank_fixed_cell_meets_the_count_first", 12, mode::homebank, cells { "9/x", "9" }, std::nullopt,
            zerosWith(12, {}), {}, kOutOfRange + homeBank(2, "9") },
        { "fixed_cell_after_a_plain_cell_of_the_same_column", 4, mode::select, cells { "2", "2/x" }, std::nullopt,
            { 0, 1, 0, 0 }, {}, "Duplicate output csv column 2/x at column 2" },
        { "plain_cell_after_a_fixed_cell_of_the_same_column", 4, mode::select, cells { "2/x", "2" }, std::nullopt,
            { 0, -1, 0, 0 }, emptyWith(4, { { 1, "x" } }), "Duplicate output csv column 2 at input column 2" },
        { "two_rejected_cells_in_one_box", 4, mode::all, cells { "abc", "1", "0", "2" }, std::nullopt, { 2, 4, 0, 0 },
            {}, kNonNumeric + kOutOfRange },
        { "blanks_around_a_number", 4, mode::select, cells { "  2 ", "\t1" }, std::nullopt, { 2, 1, 0, 0 }, {}, "" },
        { "messages_quote_the_trimmed_text", 12, mode::homebank, cells { " 10 ", "  1 ", "1\t" }, std::nullopt,
            zerosWith(12, { { 0, 2 } }), {}, homeBank(1, "10") + "Duplicate output csv column 1 at input column 3" },
        { "preview_without_columns", 0, mode::all, std::nullopt, std::nullopt, {}, {}, "" },
    };
}

class NextTest : public WindowTest, public ::testing::WithParamInterface<NextCase>
{
};

TEST_P(NextTest, NextBuildsTheColumnMapOrReportsEveryRejectedCell)
{
    const NextCase& c = GetParam();
    inputBytes(csvOfWidth(c.width, 1));
    radioOf(w, c.on)->box()->click();
    ASSERT_TRUE(radioOf(w, c.on)->value());
    if (c.cells) {
        // Every cell of the row is written, empty past the typed list, so no preset value is left
        // over.
        for (int i = 0; i < c.width; ++i) {
            const auto k = static_cast<std::size_t>(i);
            w->sgCSV->setcell(i, 1, k < c.cells->size() ? QString::fromStdString((*c.cells)[k]) : QString());
        }
    }
    if (c.count)
        w->ieMaxColumns->setvalue(*c.count);
    // Step 3 starts hidden, so its state afterwards shows whether Next accepted the row.
    ASSERT_FALSE(w->swStep3->visible());
    const std::vector<QString> typed = selectionRow(w->sgCSV);
    dialogs.clear();

    click(w->btnNext);

    EXPECT_EQ(ICOLUMNS, c.icolumns);
    // An empty expectation means all-empty text entries, as many as the map has.
    EXPECT_EQ(SCOLUMNS, c.scolumns.empty() ? std::vector<std::string>(c.icolumns.size()) : c.scolumns);
    const std::vector<QString> box { QString::fromStdString(c.message) };
    EXPECT_EQ(dialogs.messages, c.message.empty() ? std::vector<QString>() : box);
    EXPECT_EQ(w->swStep3->visible(), c.message.empty());
    // Next reads the row but never rewrites the typed cells.
    EXPECT_EQ(selectionRow(w->sgCSV), typed);
    EXPECT_TRUE(dialogs.exceptions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Columns, NextTest, ::testing::ValuesIn(nextCases()), [](const auto& info) { return info.param.name; });

using ColumnMapNext = WindowTest;

// The fixed cell must not keep the earlier {1,2,3,4}. The narrower reload must shrink the map to 2
// entries.
TEST_F(ColumnMapNext, EveryNextStartsFromAClearedMapOfThePreviewWidth)
{
    inputBytes(csvOfWidth(4, 1));
    click(w->btnNext);
    ASSERT_EQ(ICOLUMNS, (std::vector<std::int32_t> { 1, 2, 3, 4 }));

    w->rbColumnsSelect->box()->click();
    w->sgCSV->setcell(0, 1, QStringLiteral("1/x"));
    click(w->btnNext);
    EXPECT_EQ(ICOLUMNS, (std::vector<std::int32_t> { -1, 0, 0, 0 }));
    EXPECT_EQ(SCOLUMNS, (std::vector<std::string> { "x", "", "", "" }));

    inputBytes(csvOfWidth(2, 1), "narrow.csv");
    click(w->btnNext);
    EXPECT_EQ(ICOLUMNS, (std::vector<std::int32_t> { 1, 2 }));
    EXPECT_EQ(SCOLUMNS, (std::vector<std::string> { "", "" }));
}

// A refused Next shows its message but does not hide a step 3 that an earlier Next showed.
TEST_F(ColumnMapNext, RejectedCellsLeaveTheStepsAsTheyWere)
{
    inputBytes(csvOfWidth(3, 1));
    click(w->btnNext);
    ASSERT_TRUE(w->swStep3->visible());

    w->sgCSV->setcell(1, 1, QString());
    dialogs.clear();
    click(w->btnNext);
    EXPECT_EQ(dialogs.messages, std::vector<QString> { QStringLiteral("All columns are requed at column 2") });
    EXPECT_TRUE(w->swStep3->visible());
}

// Cells are converted to the process character set with rtl::fromUnicodeLossy before parsing. The
// message comes back through rtl::toUnicode, and the grid cell itself is left unchanged.
TEST_F(ColumnMapNext, CellsAreTestedAsBytesOfTheProcessCharacterSet)
{
    inputBytes(csvOfWidth(9, 1));
    w->rbColumnsHomeBank->box()->click();
    const QString fixed = QStringLiteral("1/Caf\u00e9 \u20ac");
    w->sgCSV->setcell(0, 1, fixed);
    w->sgCSV->setcell(1, 1, QStringLiteral("\u00e9"));
    dialogs.clear();
    click(w->btnNext);

    EXPECT_EQ(SCOLUMNS[0], rtl::fromUnicodeLossy(u"Caf\u00e9 \u20ac"));
    const std::string message = homeBank(2, rtl::fromUnicodeLossy(u"\u00e9"));
    EXPECT_EQ(dialogs.messages, std::vector<QString> { QString::fromStdU16String(rtl::toUnicode(message)) });
    EXPECT_EQ(w->sgCSV->cell(0, 1), fixed);
}

TEST_F(ColumnMapNext, GridWithoutASelectionRowEndsNextAfterClearingTheMap)
{
    inputBytes(csvOfWidth(3, 1));
    click(w->btnNext);
    ASSERT_EQ(ICOLUMNS, (std::vector<std::int32_t> { 1, 2, 3 }));
    w->swStep3->setvisible(false);
    // Leaving only row 0 removes the selection row that Next reads.
    w->sgCSV->setrowcount(1);
    dialogs.clear();

    click(w->btnNext);

    // Reading the missing row raises a list-index exception, reported through the exception box
    // with no message box. The map has already been cleared to the preview width of 3 by then.
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_TRUE(dialogs.exceptions[0].startsWith(QStringLiteral("List index (")));
    EXPECT_TRUE(dialogs.exceptions[0].endsWith(QStringLiteral(") out of bounds")));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(ICOLUMNS, (std::vector<std::int32_t> { 0, 0, 0 }));
    EXPECT_EQ(SCOLUMNS, (std::vector<std::string> { "", "", "" }));
    EXPECT_FALSE(w->swStep3->visible());
}

} // namespace
