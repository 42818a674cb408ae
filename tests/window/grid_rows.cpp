/*
 * Drives the window's string grids the way a user does, through keyboard, popup menu, focus and
 * in-place editing, and checks how each grid's row options decide what changes. Small helpers map
 * data coordinates to view indexes past the fixed rows and columns, send the input, and pump the
 * event loop so queued reactions finish before any assertion. The parameterised suites cross each
 * grid of kGrids with each command of kCommands. Further cases check where the window's own Log
 * entries and message report land after the user has added or removed rows, and how typed text and
 * captions size columns.
 */
#include "window_fixture.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <string>
#include <vector>

namespace
{

// A load of this text logs 3 records in this file's tests, as good(second, 3) expects.
const std::string kClean = "a,b,c\n1,2,3\n4,5,6\n"; // 3 lines
// The second line has two fields and the others three, so its load fills sgMessages with the
// report used by ReportEndsWithItsOwnRows.
const std::string kNotClean = "a,b,c\n1,2\n1,2,3\n"; // 3 lines, two field counts

// One data row as the tests see it: the text of data column 0 and the row's colour state; the
// defaulted == lets EXPECT_EQ compare whole vectors.
struct Row {
    QString text;
    int state;
    bool operator==(const Row&) const = default;
};

// Lets googletest print a mismatching Row as {text, state} instead of raw bytes.
void PrintTo(const Row& row, std::ostream* os)
{
    *os << "{" << row.text.toStdString() << ", " << row.state << "}";
}

// Reads every data row in order, so a vector compare checks both the row count and each row's text
// and state.
std::vector<Row> rows(tk::tstringgrid* g)
{
    std::vector<Row> out;
    out.reserve(static_cast<std::size_t>(g->rowcount()));
    for (int r = 0; r < g->rowcount(); ++r)
        out.push_back({ g->cell(0, r), g->rowcolorstate(r) });
    return out;
}

// Events are pumped first so the model reflects pending row changes. The fixed rows and columns
// are whatever the model has beyond the data counts, e.g. a model of 5 rows over 3 data rows gives
// 2 fixed rows, so data row 1 is model row 3.
QModelIndex cellindex(tk::tstringgrid* g, int col, int row)
{
    QCoreApplication::processEvents();
    const QAbstractItemModel* model = g->view()->model();
    const int fixrows = model->rowCount() - g->rowcount();
    const int fixcols = model->columnCount() - g->datacolcount();
    return model->index(fixrows + row, fixcols + col);
}

// The user's cursor on data row `row`, first data column.
void gotorow(tk::tstringgrid* g, int row)
{
    g->view()->setCurrentIndex(cellindex(g, 0, row));
}

// The key goes to the view, as a user's keystroke does; processing events afterwards lets any
// queued reaction to it land before the caller asserts.
void key(tk::tstringgrid* g, Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::keyClick(g->view(), k, mods);
    QCoreApplication::processEvents();
}

// Texts of the popup menu's actions in menu order, so GridMenu can compare the exact list and
// order offered.
QStringList entries(tk::tstringgrid* g)
{
    QStringList out;
    for (QAction* action : g->popupmenu()->actions())
        out << action->text();
    return out;
}

// Chooses the popup menu's entry as a click on it does; nothing when the menu has no such entry.
void choose(tk::tstringgrid* g, const QString& entry)
{
    // Only enabled entries fire, so an entry that is present but disabled acts as absent.
    for (QAction* action : g->popupmenu()->actions())
        if (action->text() == entry && action->isEnabled())
            action->trigger();
    QCoreApplication::processEvents();
}

// A synthetic FocusIn with a chosen reason; the tests tell a user's mouse or tab entry apart from
// Qt::OtherFocusReason.
void enter(tk::tstringgrid* g, Qt::FocusReason reason)
{
    QFocusEvent event(QEvent::FocusIn, reason);
    QApplication::sendEvent(g->view(), &event);
    QCoreApplication::processEvents();
}

// Pumps events so a queued column resize is applied, then maps data column `col` past the fixed
// columns.
int width(tk::tstringgrid* g, int col)
{
    QCoreApplication::processEvents();
    return g->view()->columnWidth(g->view()->model()->columnCount() - g->datacolcount() + col);
}

// Width of `text` in the view's font, the yardstick for the column-width checks.
int textwidth(tk::tstringgrid* g, const QString& text)
{
    return QFontMetrics(g->view()->font()).horizontalAdvance(text);
}

// What the layout gives each grid; sgCSV has no row editing at all.
struct GridOptions {
    const char* grid;
    bool inserting;
    bool appending;
    bool deleting;
    // Whether a user entering the empty grid gets a first row.
    bool firstrow;
};

// sgRecords can insert and delete but not append, and gets no first row on entry.
const GridOptions kGrids[] = {
    { "sgLog", true, true, true, true },
    { "sgMessages", true, true, true, true },
    { "sgRecords", true, false, true, false },
    { "sgCSV", false, false, false, false },
};

// fresh is a row the grid creates itself: empty text and state -1.
const Row r0 { "r0", 1 }, r1 { "r1", 2 }, r2 { "r2", 0 }, fresh { "", -1 };

// A user's row command on a grid of three rows, the cursor on row `at`.
struct Command {
    const char* name;
    int at;
    // Selects the GridOptions flag the command needs; where that flag is false the test expects
    // the three rows unchanged.
    bool GridOptions::*needs;
    std::function<void(tk::tstringgrid*)> run;
    std::vector<Row> after; // when the grid has the option
    int current; // the cursor's row afterwards
    std::vector<QString> numbers; // the line numbers of the outer fixed column, where there is one
};

// Each command starts from r0, r1, r2. For ctrl_insert on row 1 the new row goes above r1 and the
// cursor stays on row 1; existing line numbers keep their captions and the new row's is blank.
// Down on row 2 and menu_append both add fresh at the end and move the cursor to row 3, while the
// numbers keep three entries.
const Command kCommands[] = {
    { "ctrl_insert", 1, &GridOptions::inserting,
        [](tk::tstringgrid* g) { key(g, Qt::Key_Insert, Qt::ControlModifier); }, { r0, fresh, r1, r2 }, 1,
        { "1", "", "2", "3" } },
    { "menu_insert", 1, &GridOptions::inserting, [](tk::tstringgrid* g) { choose(g, "Insert row"); },
        { r0, fresh, r1, r2 }, 1, { "1", "", "2", "3" } },
    { "ctrl_delete", 1, &GridOptions::deleting, [](tk::tstringgrid* g) { key(g, Qt::Key_Delete, Qt::ControlModifier); },
        { r0, r2 }, 1, { "1", "3" } },
    { "menu_delete", 1, &GridOptions::deleting, [](tk::tstringgrid* g) { choose(g, "Delete row"); }, { r0, r2 }, 1,
        { "1", "3" } },
    { "ctrl_delete_last", 2, &GridOptions::deleting,
        [](tk::tstringgrid* g) { key(g, Qt::Key_Delete, Qt::ControlModifier); }, { r0, r1 }, 1, { "1", "2" } },
    { "down_on_last_row", 2, &GridOptions::appending, [](tk::tstringgrid* g) { key(g, Qt::Key_Down); },
        { r0, r1, r2, fresh }, 3, { "1", "2", "3" } },
    { "menu_append", 0, &GridOptions::appending, [](tk::tstringgrid* g) { choose(g, "Append row"); },
        { r0, r1, r2, fresh }, 3, { "1", "2", "3" } },
};

struct CommandCase {
    GridOptions grid;
    Command command;
};

// The full cross product: 4 grids times 7 commands gives 28 cases.
std::vector<CommandCase> commandCases()
{
    std::vector<CommandCase> out;
    for (const GridOptions& g : kGrids)
        for (const Command& c : kCommands)
            out.push_back({ g, c });
    return out;
}

class GridRows : public WindowTest
{
protected:
    // Looks the grid up by object name; a name the window lacks yields nullptr, which the command
    // test asserts against.
    tk::tstringgrid* grid(const char* name) const { return w->findChild<tk::tstringgrid*>(QString(name)); }

    // Three rows with texts and colour states, and line numbers where the grid has fixed columns.
    static void fill(tk::tstringgrid* g)
    {
        g->setrowcount(3);
        const Row start[] = { r0, r1, r2 };
        for (int r = 0; r < 3; ++r) {
            g->setcell(0, r, start[r].text);
            g->setrowcolorstate(r, start[r].state);
            // Captions are appended, giving "1", "2", "3" for the three rows in order.
            if (g->fixcolcount() > 0)
                g->fixcol(-2).captions.append(QString::number(r + 1));
        }
    }

    // The Log as the window leaves it, row by row.
    std::vector<Row> log() const { return rows(w->sgLog); }
    // Open entries carry state 1 and success entries state 0, as the window's Log writes them.
    static Row opened(const QString& p) { return { "Open input file: " + p, 1 }; }
    static Row good(const QString& p, int records)
    {
        return { "Successful file open: " + p + " " + QString::number(records) + " records", 0 };
    }
};

class GridRowCommand : public GridRows, public ::testing::WithParamInterface<CommandCase>
{
};

TEST_P(GridRowCommand, ChangesTheRowsOnlyWhereTheGridAllowsIt)
{
    const auto& [options, command] = GetParam();
    tk::tstringgrid* g = grid(options.grid);
    ASSERT_NE(g, nullptr);
    fill(g);
    gotorow(g, command.at);
    command.run(g);
    // options.*command.needs reads the flag from this grid's options, so one table serves both the
    // grids that allow the command and those that ignore it.
    if (options.*command.needs) {
        EXPECT_EQ(rows(g), command.after);
        EXPECT_EQ(g->currentrow(), command.current);
        // Only grids with fixed columns keep line numbers, so the caption check is skipped
        // elsewhere.
        if (g->fixcolcount() > 0) {
            std::vector<QString> numbers;
            numbers.reserve(static_cast<std::size_t>(g->fixcol(-2).captions.count()));
            for (int r = 0; r < g->fixcol(-2).captions.count(); ++r)
                numbers.push_back(g->fixcol(-2).captions[r]);
            EXPECT_EQ(numbers, command.numbers);
        }
    } else {
        EXPECT_EQ(rows(g), (std::vector<Row> { r0, r1, r2 }));
    }
}

// Case names join grid and command, e.g. sgLog_ctrl_insert.
INSTANTIATE_TEST_SUITE_P(Cases, GridRowCommand, ::testing::ValuesIn(commandCases()),
    [](const auto& info) { return std::string(info.param.grid.grid) + "_" + info.param.command.name; });

class GridMenu : public GridRows, public ::testing::WithParamInterface<GridOptions>
{
};

TEST_P(GridMenu, OffersTheEntriesOfTheGridsOptionsOnly)
{
    const GridOptions& options = GetParam();
    tk::tstringgrid* g = grid(options.grid);
    fill(g);
    gotorow(g, 0);
    // The expected order is Insert, Append, Delete, each present only when its option is set;
    // sgCSV expects an empty menu.
    QStringList want;
    if (options.inserting)
        want << "Insert row";
    if (options.appending)
        want << "Append row";
    if (options.deleting)
        want << "Delete row";
    EXPECT_EQ(entries(g), want);
}

// The user who enters an empty grid gets its first row; a grid that Qt focuses on its own stays empty.
TEST_P(GridMenu, EmptyGridGetsItsFirstRowWhenTheUserEntersIt)
{
    const GridOptions& options = GetParam();
    tk::tstringgrid* g = grid(options.grid);
    g->setrowcount(0);
    // Focus gained without a user reason must not create a row.
    enter(g, Qt::OtherFocusReason);
    EXPECT_EQ(g->rowcount(), 0);
    enter(g, Qt::MouseFocusReason);
    EXPECT_EQ(rows(g), options.firstrow ? std::vector<Row> { fresh } : std::vector<Row> {});
    EXPECT_EQ(g->currentrow(), options.firstrow ? 0 : -1);
    // Entering again by Tab keeps the row count at 1; a grid never gets a second first row.
    enter(g, Qt::TabFocusReason);
    EXPECT_EQ(g->rowcount(), options.firstrow ? 1 : 0);
}

TEST_P(GridMenu, EmptyGridCanTakeARowFromTheMenuButDeleteNothing)
{
    const GridOptions& options = GetParam();
    tk::tstringgrid* g = grid(options.grid);
    g->setrowcount(0);
    QCoreApplication::processEvents();
    // Deleting on an empty grid must leave it empty, even where deleting is allowed.
    choose(g, "Delete row");
    EXPECT_EQ(g->rowcount(), 0);
    choose(g, "Insert row");
    // Insert on an empty grid adds one row wherever inserting is on, sgRecords included.
    EXPECT_EQ(g->rowcount(), options.inserting ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GridMenu, ::testing::ValuesIn(kGrids), [](const auto& info) { return std::string(info.param.grid); });

// Where the next Log entry goes after the user changed the Log's rows: after the current last row.
struct LogCase {
    const char* name;
    bool loadfirst;
    std::function<void(tk::tstringgrid*)> user;
    // The data index of the blank row placed before the next load's entries.
    int separator; // the second entry's blank row
};

class LogAfterUser : public GridRows, public ::testing::WithParamInterface<LogCase>
{
};

TEST_P(LogAfterUser, NextEntryFollowsTheRowsTheUserLeft)
{
    const LogCase& c = GetParam();
    QString first;
    if (c.loadfirst)
        first = inputBytes(kClean, "first.csv");
    c.user(w->sgLog);
    const std::vector<Row> before = log();
    const QString second = inputBytes(kClean, "second.csv");
    std::vector<Row> want = before;
    // The separator is a blank row with state -1, followed by the open and success rows of the
    // second load.
    want.push_back({ QString(), -1 });
    want.push_back(opened(second));
    want.push_back(good(second, 3));
    EXPECT_EQ(log(), want);
    // The separator sits three rows from the end, so the Log's length before the load fixes it: 3
    // rows there make want 6 long and the separator row 3.
    EXPECT_EQ(static_cast<int>(want.size()) - 3, c.separator);
}

// Expected separators: insert at row 1 after a load gives 3 rows, so row 3; deleting row 0 leaves
// 1 row, so row 1; appending gives 3, so row 3; a mouse entry into the empty Log makes one fresh
// row, so row 1.
INSTANTIATE_TEST_SUITE_P(Cases, LogAfterUser,
    ::testing::Values(LogCase { "row_inserted_above_the_result", true,
                          [](tk::tstringgrid* g) {
                              gotorow(g, 1);
                              key(g, Qt::Key_Insert, Qt::ControlModifier);
                          },
                          3 },
        LogCase { "open_row_deleted", true,
            [](tk::tstringgrid* g) {
                gotorow(g, 0);
                key(g, Qt::Key_Delete, Qt::ControlModifier);
            },
            1 },
        LogCase { "row_appended_from_the_menu", true,
            [](tk::tstringgrid* g) {
                gotorow(g, 1);
                choose(g, "Append row");
            },
            3 },
        LogCase { "first_row_of_an_empty_log", false, [](tk::tstringgrid* g) { enter(g, Qt::MouseFocusReason); }, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridRows, EntryInAnEmptiedLogStartsAtRowZeroAfterTheUserDeletedEveryRow)
{
    inputBytes(kClean, "first.csv");
    gotorow(w->sgLog, 0);
    // The first delete moves the success row to row 0, so a second delete on the same row empties
    // the Log.
    key(w->sgLog, Qt::Key_Delete, Qt::ControlModifier);
    key(w->sgLog, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w->sgLog->rowcount(), 0);
    const QString second = inputBytes(kClean, "second.csv");
    // With no rows left, the entry starts at row 0 and no separator precedes it.
    EXPECT_EQ(log(), (std::vector<Row> { opened(second), good(second, 3) }));
}

// The report cuts the messages to three rows and appends, whatever rows the user added or removed.
TEST_F(GridRows, ReportEndsWithItsOwnRowsAfterTheUserChangedTheMessages)
{
    inputBytes(kNotClean, "first.csv");
    const std::vector<QString> report = column(w->sgMessages, 0);
    ASSERT_EQ(report.size(), 7u);
    gotorow(w->sgMessages, 6);
    // Down on the report's last row appends, so two presses add two rows and the insert below
    // makes 10.
    key(w->sgMessages, Qt::Key_Down);
    key(w->sgMessages, Qt::Key_Down);
    gotorow(w->sgMessages, 0);
    key(w->sgMessages, Qt::Key_Insert, Qt::ControlModifier);
    ASSERT_EQ(w->sgMessages->rowcount(), 10);
    inputBytes(kNotClean, "second.csv");
    // Row 2 is the report's blank separator, which the report never writes: it keeps what the user's insert
    // moved there.
    std::vector<QString> want = report;
    // The insert at row 0 pushed the old row 1 down to row 2, and the reload leaves that row's
    // text there.
    want[2] = report[1];
    EXPECT_EQ(column(w->sgMessages, 0), want);

    gotorow(w->sgMessages, 0);
    // Six deletes at row 0 take the 7 report rows down to one.
    for (int i = 0; i < 6; ++i)
        key(w->sgMessages, Qt::Key_Delete, Qt::ControlModifier);
    ASSERT_EQ(w->sgMessages->rowcount(), 1);
    inputBytes(kNotClean, "third.csv");
    // From one row the report grows back to three, so row 2 is a new blank row and the column
    // equals the first report again.
    EXPECT_EQ(column(w->sgMessages, 0), report);
}

// A typed cell sizes its column as a cell written by the program does.
struct TypedCase {
    const char* name;
    const char* grid;
    int col;
    // Data row and column of the edited cell.
    int row;
};

class TypedCell : public GridRows, public ::testing::WithParamInterface<TypedCase>
{
};

TEST_P(TypedCell, SelfSizingColumnWidensToTheTypedText)
{
    inputBytes(kClean);
    // The selection mode is switched on before the grid is picked.
    w->rbColumnsSelect->box()->click();
    tk::tstringgrid* g = grid(GetParam().grid);
    if (g == w->sgLog) {
        w->tbwCSV->setactivepageindex(2);
        click(w->btnLogClear);
        // After a clear the Log has no rows; a mouse entry gives it the fresh row 0 to type into.
        enter(g, Qt::MouseFocusReason);
    }
    const QString text = "a much longer text than any before";
    // The column must start narrower than the text, so the later check proves it widened.
    ASSERT_LT(width(g, GetParam().col), textwidth(g, text));
    const QModelIndex index = cellindex(g, GetParam().col, GetParam().row);
    g->view()->setCurrentIndex(index);
    g->view()->edit(index);
    // The editor opened by edit() is a QLineEdit child of the viewport; selectAll makes the typing
    // replace the old text.
    auto* editor = g->view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    // Return commits the editor, which writes the cell and triggers the column sizing.
    QTest::keyClick(editor, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(g->cell(GetParam().col, GetParam().row), text);
    EXPECT_GE(width(g, GetParam().col), textwidth(g, text));
}

INSTANTIATE_TEST_SUITE_P(Cases, TypedCell,
    ::testing::Values(TypedCase { "selection_row", "sgCSV", 1, 1 }, TypedCase { "log_row", "sgLog", 0, 0 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridRows, LogCaptionIsReadableAtStartAndAfterClear)
{
    w->tbwCSV->setactivepageindex(2);
    // Page index 2 is the tab this test uses to show the Log before measuring its caption.
    EXPECT_GE(width(w->sgLog, 0), textwidth(w->sgLog, "Log"));
    inputBytes(kClean);
    click(w->btnLogClear);
    ASSERT_EQ(w->sgLog->rowcount(), 0);
    // With zero rows only the caption can set the width, which must still fit "Log".
    EXPECT_GE(width(w->sgLog, 0), textwidth(w->sgLog, "Log"));
}

} // namespace
