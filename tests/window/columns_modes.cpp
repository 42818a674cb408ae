/*
 * Covers the three column-mode radio buttons (All, Select, Home Bank) on the main window after a
 * CSV of a chosen width is loaded through inputBytes. The tests check what each preset leaves in
 * the selection row (row 1 of sgCSV), the target list, the output delimiter, output headers, the
 * column count and the date-format widgets. They also check the order in which the change handlers
 * fire. Further tests check how the max-column edit judges a typed count against the preview width
 * and the current mode, and what a reload or an unknown target does.
 */
#include "columns_support.h"
#include "window_fixture.h"

#include <QString>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// The row with `cells` at their columns and every other cell empty.
std::vector<QString> rowOf(int width, std::initializer_list<std::pair<int, const char*>> cells)
{
    // Every cell starts empty. Each listed column must be below width, because indexing is not
    // bounds-checked.
    std::vector<QString> row(static_cast<std::size_t>(width));
    for (const auto& [col, text] : cells)
        row[static_cast<std::size_t>(col)] = QString::fromUtf8(text);
    return row;
}

// The All preset's row: width 3 gives {"1","2","3"}.
std::vector<QString> numbered(int width)
{
    std::vector<QString> row;
    for (int i = 1; i <= width; ++i)
        row.push_back(QString::number(i));
    return row;
}

// One click from `from` to `to`. Each optional expectation left as nullopt means the value must be
// the same as it was just before the click.
struct ModeCase {
    const char* name;
    int width;
    bool inputHeaders;
    mode from; // the mode that is on before the user clicks `to`
    mode to;
    bool priorOutputHeaders;
    // What the mode leaves behind; nullopt: as it was before the click.
    std::optional<std::vector<QString>> row;
    std::optional<QString> target;
    std::optional<QString> delimiter;
    bool outputHeaders;
    std::optional<int> count;
    bool dateShown;
    std::vector<QString> messages;
};

// Gives gtest the case name to print instead of a byte dump of the struct.
void PrintTo(const ModeCase& c, std::ostream* os)
{
    *os << c.name;
}

// Text that no preset writes, so an untouched cell can be told apart from a preset cell.
const QString kHandEdited = QStringLiteral("hand");
// The count set before the click. Cases with no count expect it to survive.
const int kPriorCount = 3;

std::vector<ModeCase> modeCases()
{
    const QString csv = QStringLiteral("CSV");
    const QString comma = QStringLiteral("Comma");
    // The Home Bank preset needs field names and at least 9 columns. It writes "1", "4" and "6"
    // into input columns 1, 4 and 9, turns output headers off, sets the count to 8 and shows the
    // date choice. When it is refused, only the message appears and every other value stays as it
    // was.
    return {
        { "all_numbers_the_row", 5, true, mode::select, mode::all, true, numbered(5), csv, comma, true, 5, false, {} },
        { "all_leaves_output_headers_off", 5, true, mode::select, mode::all, false, numbered(5), csv, comma, false, 5,
            false, {} },
        { "select_empties_the_row_and_turns_output_headers_on", 5, true, mode::all, mode::select, false,
            std::vector<QString>(5), csv, comma, true, 5, false, {} },
        { "select_without_field_names_leaves_output_headers", 5, false, mode::all, mode::select, false,
            std::vector<QString>(5), csv, comma, false, 5, false, {} },
        { "home_bank_with_twelve_columns", 12, true, mode::all, mode::homebank, true,
            rowOf(12, { { 0, "1" }, { 3, "4" }, { 8, "6" } }), QStringLiteral("PayPal/HomeBank"), comma, false, 8, true,
            {} },
        { "home_bank_with_nine_columns", 9, true, mode::all, mode::homebank, true,
            rowOf(9, { { 0, "1" }, { 3, "4" }, { 8, "6" } }), QStringLiteral("PayPal/HomeBank"), comma, false, 8, true,
            {} },
        { "home_bank_without_field_names_changes_nothing", 12, false, mode::all, mode::homebank, true, std::nullopt,
            std::nullopt, std::nullopt, true, std::nullopt, false,
            { QStringLiteral("Field names must be checked for Home Bank CSV") } },
        { "home_bank_with_eight_columns_changes_nothing", 8, true, mode::all, mode::homebank, true, std::nullopt,
            std::nullopt, std::nullopt, true, std::nullopt, false,
            { QStringLiteral("Home Bank CSV needs at least 9 input columns") } },
        { "home_bank_with_three_columns_changes_nothing", 3, true, mode::all, mode::homebank, true, std::nullopt,
            std::nullopt, std::nullopt, true, std::nullopt, false,
            { QStringLiteral("Home Bank CSV needs at least 9 input columns") } },
        { "all_without_columns_sets_the_count_to_zero", 0, true, mode::select, mode::all, true, std::vector<QString>(),
            csv, comma, true, 0, false, {} },
        { "select_without_columns_sets_the_count_to_zero", 0, true, mode::all, mode::select, false,
            std::vector<QString>(), csv, comma, true, 0, false, {} },
    };
}

// Combines the window fixture with gtest's parameter interface so each ModeCase gets a fresh
// window.
class ModeTest : public WindowTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(ModeTest, EnteringAModeLeavesItsPresetBehind)
{
    const ModeCase& c = GetParam();
    inputBytes(csvOfWidth(c.width));
    if (!c.inputHeaders)
        w->beInputHeaders->setvalue(false); // reloads without field names, and All comes on again
    ASSERT_TRUE(w->rbColumnsAll->value());
    // setvalue switches the mode without a click, so the click below is the only preset under
    // test.
    radioOf(w, c.from)->setvalue(true);

    // A state that no preset produces, so that every change shows.
    if (c.width > 0)
        w->sgCSV->setcell(0, 1, kHandEdited);
    // Entry 2 reads "Tab", the target that cases without a target expect to find unchanged.
    w->lbConvertTo->dropdown().setitemindex(2);
    w->lbDelimiterOut->setvalue(QStringLiteral("Semi Colon"));
    w->beOutputHeaders->setvalue(c.priorOutputHeaders);
    w->ieMaxColumns->setvalue(kPriorCount);
    // Taken after the hand edits, so a nullopt row is compared with the edited state.
    const std::vector<QString> priorRow = selectionRow(w->sgCSV);
    // Messages from the setup are dropped, so only the click's own messages are compared.
    dialogs.clear();

    // The click goes through the widget itself, as a user's would, rather than through setvalue.
    radioOf(w, c.to)->box()->click();

    EXPECT_TRUE(radioOf(w, c.to)->value());
    EXPECT_FALSE(radioOf(w, c.from)->value());
    EXPECT_EQ(selectionRow(w->sgCSV), c.row.value_or(priorRow));
    EXPECT_EQ(w->lbConvertTo->value(), c.target.value_or(QStringLiteral("Tab")));
    EXPECT_EQ(w->lbDelimiterOut->value(), c.delimiter.value_or(QStringLiteral("Semi Colon")));
    EXPECT_EQ(w->beOutputHeaders->value(), c.outputHeaders);
    EXPECT_EQ(w->ieMaxColumns->value(), c.count.value_or(kPriorCount));
    EXPECT_EQ(w->lblDateFormat->visible(), c.dateShown);
    EXPECT_EQ(w->lbDateFormat->visible(), c.dateShown);
    EXPECT_EQ(dialogs.messages, c.messages);
    EXPECT_TRUE(dialogs.exceptions.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Columns, ModeTest, ::testing::ValuesIn(modeCases()), [](const auto& info) { return info.param.name; });

using ColumnModes = WindowTest;

// A second clean load while Home Bank is on switches back to All. It sets the row, target,
// delimiter and count to the All preset for the new width, and hides the date choice.
TEST_F(ColumnModes, CleanLoadAppliesTheAllPresetWhateverModeWasOn)
{
    inputBytes(csvOfWidth(12));
    w->rbColumnsHomeBank->setvalue(true);
    ASSERT_TRUE(w->lbDateFormat->visible());
    w->lbDelimiterOut->setvalue(QStringLiteral("Tab"));

    inputBytes(csvOfWidth(5), "five.csv");

    EXPECT_TRUE(w->rbColumnsAll->value());
    EXPECT_EQ(selectionRow(w->sgCSV), numbered(5));
    EXPECT_EQ(w->lbConvertTo->value(), QStringLiteral("CSV"));
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Comma"));
    EXPECT_EQ(w->ieMaxColumns->value(), 5);
    EXPECT_FALSE(w->lblDateFormat->visible());
    EXPECT_FALSE(w->lbDateFormat->visible());
}

TEST_F(ColumnModes, ChoosingTheSameTargetAgainResetsAHandChosenDelimiter)
{
    inputBytes(csvOfWidth(5));
    ASSERT_EQ(w->lbConvertTo->value(), QStringLiteral("CSV"));

    // usertype stands for typing into the list. The mode click then reapplies the CSV target,
    // which resets the delimiter to Comma.
    w->lbDelimiterOut->usertype(QStringLiteral("Tab"));
    w->rbColumnsSelect->box()->click();
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Comma"));

    w->lbDelimiterOut->usertype(QStringLiteral("Tab"));
    w->rbColumnsAll->box()->click();
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Comma"));

    // All is on already: the load's own preset resets it as well.
    w->lbDelimiterOut->usertype(QStringLiteral("Tab"));
    inputBytes(csvOfWidth(5), "again.csv");
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Comma"));
}

// Each choice starts from Colon. Entries 0 and 1 both give Comma and entry 2 gives Tab. Repeating
// entries shows that choosing the entry already current still sets the delimiter.
TEST_F(ColumnModes, TargetListSetsTheOutputDelimiterByName)
{
    inputBytes(csvOfWidth(5));
    const struct {
        int entry;
        const char* delimiter;
    } choices[] = { { 2, "Tab" }, { 0, "Comma" }, { 2, "Tab" }, { 1, "Comma" }, { 1, "Comma" } };
    for (const auto& choice : choices) {
        w->lbDelimiterOut->setvalue(QStringLiteral("Colon"));
        w->lbConvertTo->userchoose(choice.entry);
        EXPECT_EQ(w->lbDelimiterOut->value(), QString::fromUtf8(choice.delimiter)) << "entry " << choice.entry;
    }
    EXPECT_TRUE(dialogs.messages.empty());
}

// The target must match a known name exactly. Different case, a trailing blank and empty text each
// give one message and keep the delimiter.
TEST_F(ColumnModes, UnknownTargetTextKeepsTheDelimiter)
{
    inputBytes(csvOfWidth(5));
    w->lbDelimiterOut->setvalue(QStringLiteral("Colon"));
    dialogs.clear();

    for (const QString& target : { QStringLiteral("csv"), QStringLiteral("Tab "), QString() })
        w->lbConvertTo->setvalue(target);

    EXPECT_EQ(dialogs.messages, std::vector<QString>(3, QStringLiteral("Unknown selection, try again.")));
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Colon"));
}

// Records each change handler as it starts, with what the preset had done by then.
TEST_F(ColumnModes, PresetsRunAfterTheOtherButtonsAndChooseTheTargetBeforeTheCount)
{
    inputBytes(csvOfWidth(9));
    std::vector<std::string> calls;
    const auto wrap = [&](tk::tnotifyevent& event, std::string name, auto state) {
        event = [&calls, inner = event, name, state](QObject* sender) {
            calls.push_back(name + state());
            if (inner)
                inner(sender);
        };
    };
    const auto onoff = [](tk::tbooleanedit* b) { return [b] { return std::string(b->value() ? " on" : " off"); }; };
    wrap(w->rbColumnsAll->onchange, "All", onoff(w->rbColumnsAll));
    wrap(w->rbColumnsSelect->onchange, "Select", onoff(w->rbColumnsSelect));
    wrap(w->rbColumnsHomeBank->onchange, "HomeBank", onoff(w->rbColumnsHomeBank));
    wrap(w->lbConvertTo->onchange, "target", [this] {
        return " row " + w->sgCSV->cell(0, 1).toStdString() + w->sgCSV->cell(8, 1).toStdString() + " date "
            + (w->lbDateFormat->visible() ? "shown" : "hidden") + " count " + std::to_string(w->ieMaxColumns->value());
    });
    wrap(w->beOutputHeaders->onchange, "outputheaders",
        [this] { return " count " + std::to_string(w->ieMaxColumns->value()); });
    wrap(w->ieMaxColumns->onchange, "count", [] { return std::string(); });
    // Count 2 is set and the log cleared, so a later count of 8 or 9 shows that the preset set it
    // after the target.
    w->ieMaxColumns->setvalue(2);
    calls.clear();

    w->rbColumnsHomeBank->box()->click();
    // Home Bank: row "1"+"6" in columns 1 and 9, date already shown, count still 2 when the target
    // runs. Output headers come next, and the count is set last.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "All off", "Select off", "HomeBank on", "target row 16 date shown count 2",
            "outputheaders count 2", "count" }));

    calls.clear();
    w->rbColumnsSelect->box()->click();
    // Select: empty row, date hidden, and the count still 8 from Home Bank when the target fires.
    EXPECT_EQ(calls,
        (std::vector<std::string> { "All off", "HomeBank off", "Select on", "target row  date hidden count 8",
            "outputheaders count 8", "count" }));

    calls.clear();
    w->rbColumnsAll->box()->click();
    // All: row "1"+"9", count 9 from the previous preset. Output headers keep their state under
    // All, and no outputheaders entry is expected.
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "Select off", "HomeBank off", "All on", "target row 19 date hidden count 9", "count" }));
}

TEST_F(ColumnModes, LeavingHomeBankHidesTheDateChoice)
{
    inputBytes(csvOfWidth(9));
    // Both ways out of Home Bank are checked, each starting from Home Bank again.
    for (tk::tbooleaneditradio* next : { w->rbColumnsAll, w->rbColumnsSelect }) {
        w->rbColumnsHomeBank->box()->click();
        ASSERT_TRUE(w->lblDateFormat->visible());
        ASSERT_TRUE(w->lbDateFormat->visible());
        next->box()->click();
        EXPECT_FALSE(w->lblDateFormat->visible());
        EXPECT_FALSE(w->lbDateFormat->visible());
    }
}

TEST_F(ColumnModes, ClickingTheButtonAlreadyOnKeepsAHandEditedRow)
{
    inputBytes(csvOfWidth(5));
    for (tk::tbooleaneditradio* on : { w->rbColumnsAll, w->rbColumnsSelect }) {
        // The mode is put on first, so the click is on the button already on. The hand-edited cell
        // and count must survive it.
        on->setvalue(true);
        w->sgCSV->setcell(2, 1, QStringLiteral("edited"));
        w->ieMaxColumns->setvalue(4);
        on->box()->click();
        EXPECT_EQ(w->sgCSV->cell(2, 1), QStringLiteral("edited"));
        EXPECT_EQ(w->ieMaxColumns->value(), 4);
    }
}

// With 5 columns the Home Bank preset is refused, but the mode itself stays on.
TEST_F(ColumnModes, RefusedHomeBankPresetLeavesTheModeOnForTheOtherSteps)
{
    inputBytes(csvOfWidth(5));
    w->rbColumnsHomeBank->box()->click();
    ASSERT_EQ(
        dialogs.messages, std::vector<QString> { QStringLiteral("Home Bank CSV needs at least 9 input columns") });
    dialogs.clear();

    // Still Home Bank mode, without its preset: the count check reads the mode, the All row stays.
    EXPECT_TRUE(w->rbColumnsHomeBank->value());
    EXPECT_EQ(selectionRow(w->sgCSV), numbered(5));
    // 8 is refused because it exceeds the preview width of 5. The width message is shown, not the
    // Home Bank must-be-8 one, because width is checked first.
    EXPECT_FALSE(w->ieMaxColumns->entertext(QStringLiteral("8")));
    EXPECT_EQ(dialogs.messages, std::vector<QString> { QStringLiteral("Max columns cannot exceed 5") });

    // Leaving it and coming back gives the same refusal, and nothing is raised at any point.
    w->rbColumnsAll->box()->click();
    w->rbColumnsHomeBank->box()->click();
    // The refused preset never shows the date choice, even on the second try.
    EXPECT_FALSE(w->lbDateFormat->visible());
    EXPECT_TRUE(dialogs.exceptions.empty());
}

struct TypedCount {
    const char* name;
    int width;
    mode on;
    const char* typed;
    bool taken;
    // A refused entry leaves the count as the preset set it: 5 for the preview width, 8 for Home
    // Bank.
    int count; // afterwards, also when refused
    std::vector<QString> messages;
};

void PrintTo(const TypedCount& c, std::ostream* os)
{
    *os << c.name;
}

class TypedCountTest : public WindowTest, public ::testing::WithParamInterface<TypedCount>
{
};

TEST_P(TypedCountTest, CountIsTakenOnlyWithinThePreviewAndTheHomeBankLayout)
{
    const TypedCount& c = GetParam();
    inputBytes(csvOfWidth(c.width));
    radioOf(w, c.on)->setvalue(true);
    dialogs.clear();

    EXPECT_EQ(w->ieMaxColumns->entertext(QString::fromUtf8(c.typed)), c.taken);
    EXPECT_EQ(w->ieMaxColumns->value(), c.count);
    EXPECT_EQ(dialogs.messages, c.messages);
}

// Outside Home Bank any count from 1 up to the preview width is taken. Home Bank accepts only 8,
// but 13 with 12 columns fails the width check first and gets that message.
const TypedCount kTypedCounts[] = {
    { "all_takes_the_preview_width", 5, mode::all, "5", true, 5, {} },
    { "all_takes_a_lower_count", 5, mode::all, "3", true, 3, {} },
    { "select_takes_one", 5, mode::select, "1", true, 1, {} },
    { "above_the_preview_width_is_refused", 5, mode::all, "6", false, 5,
        { QStringLiteral("Max columns cannot exceed 5") } },
    { "select_above_the_preview_width_is_refused", 5, mode::select, "6", false, 5,
        { QStringLiteral("Max columns cannot exceed 5") } },
    { "home_bank_takes_eight", 12, mode::homebank, "8", true, 8, {} },
    { "home_bank_refuses_seven", 12, mode::homebank, "7", false, 8,
        { QStringLiteral("Max columns for HomeBank must be 8") } },
    { "home_bank_refuses_nine", 12, mode::homebank, "9", false, 8,
        { QStringLiteral("Max columns for HomeBank must be 8") } },
    { "home_bank_checks_the_width_first", 12, mode::homebank, "13", false, 8,
        { QStringLiteral("Max columns cannot exceed 12") } },
};

INSTANTIATE_TEST_SUITE_P(
    Columns, TypedCountTest, ::testing::ValuesIn(kTypedCounts), [](const auto& info) { return info.param.name; });

TEST_F(ColumnModes, ZeroIsRefusedByTheEditBeforeTheCheck)
{
    inputBytes(csvOfWidth(5));
    bool checked = false;
    // The hook only records that the check was reached.
    w->ieMaxColumns->onsetvalue = [&](QObject*, int&, bool&) { checked = true; };
    dialogs.clear();

    // Zero is refused by the integer edit itself, so onsetvalue never runs and the count stays at
    // the preview width of 5.
    EXPECT_FALSE(w->ieMaxColumns->entertext(QStringLiteral("0")));
    EXPECT_FALSE(checked);
    EXPECT_EQ(w->ieMaxColumns->value(), 5);
}

TEST_F(ColumnModes, CountTypedWhileLoadingIsTakenUnchecked)
{
    inputBytes(csvOfWidth(5));
    dialogs.clear();
    // BLOADING switches off the check, so 7 above a width of 5 is taken with no message. It is
    // reset at once so later code sees normal state.
    BLOADING = true;
    const bool taken = w->ieMaxColumns->entertext(QStringLiteral("7"));
    BLOADING = false;

    EXPECT_TRUE(taken);
    EXPECT_EQ(w->ieMaxColumns->value(), 7);
    EXPECT_TRUE(dialogs.messages.empty());
}

} // namespace
