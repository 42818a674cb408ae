/*
 * Tests the tk string grid and widget grid with GoogleTest and QtTest, driving each grid through
 * its own calls and through the QTableView model it shows. GridTest works off screen on a grid of
 * two fixed rows, two fixed columns, three data columns and two data rows, and reads what the view
 * would draw only after running the event loop. ShownGrid and FrozenGrid show the grid in a window
 * and act as a user would: typing, clicking, scrolling and copying. Parameterized suites list bad
 * indexes, sizing options, edit-then-change sequences and fixed-column texts, and name each case
 * by its name field. The widget grid tests check integer columns sized by the row count.
 */
#include "toolkit/grid.h"

#include <QAction>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <cstdint>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>

namespace
{

using namespace tk;

// The Fix grid's shape: two fixed rows, two fixed columns, three data columns and two data rows.
class GridTest : public ::testing::Test
{
protected:
    // With this shape the view has 2+2 rows and 2+3 columns, so the data cell at column c and row
    // r shows at view row 2+r and view column 2+c.
    void SetUp() override
    {
        // The window is the grid's Qt parent, so the grid is deleted with the window when the
        // unique_ptr frees it; the raw pointer owns nothing.
        grid = new tstringgrid(window.get());
        grid->setdatacolcount(3);
        grid->setfixrowcount(2);
        grid->setfixcolcount(2);
        grid->setrowcount(2);
        // Pending updates are flushed so that the view already has the shape set above before a
        // test reads it.
        QCoreApplication::processEvents();
    }
    // Takes view coordinates, fixed rows and columns included, not data coordinates.
    QString shown(int viewrow, int viewcol) const
    {
        // Changes made from code reach the view only through the event loop (see
        // ChangesFromCodeReachTheViewOnceTheEventLoopRuns), so events run before the model is
        // read.
        QCoreApplication::processEvents();
        return grid->view()->model()->index(viewrow, viewcol).data().toString();
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    tstringgrid* grid = nullptr;
};

// Builds the message every out-of-range access is expected to carry; index -1 gives "List index
// (-1) out of bounds".
std::string listerror(long long index)
{
    return "List index (" + std::to_string(index) + ") out of bounds";
}

// One bad call per case: the name becomes the generated test name, so it must be unique and made
// of letters, digits and underscores; index is the number the message must name.
struct BadIndex {
    const char* name;
    std::function<void(tstringgrid&)> call;
    long long index;
};

class GridBadIndex : public GridTest, public ::testing::WithParamInterface<BadIndex>
{
};

TEST_P(GridBadIndex, ThrowsListErrorNamingTheIndexAsked)
{
    // Only EListError is caught; another exception escapes to gtest as an unexpected exception,
    // and a call that throws nothing reaches FAIL.
    try {
        GetParam().call(*grid);
        FAIL() << "no error";
    } catch (const EListError& e) {
        EXPECT_EQ(std::string(e.what()), listerror(GetParam().index));
    }
}

// Indexes are judged against the SetUp shape: data columns 0 to 2, data rows 0 and 1, fixed rows
// and columns -1 and -2. cell and setcell take the column first, then the row. The test expects
// fresh caption lists to be empty, so even index 0 is out of range for them. insertrow fails at 3
// and -1 on two rows, deleterow at 2.
INSTANTIATE_TEST_SUITE_P(Cases, GridBadIndex,
    ::testing::Values(BadIndex { "cell_col_past_end", [](tstringgrid& g) { g.cell(3, 0); }, 3 },
        BadIndex { "cell_col_negative", [](tstringgrid& g) { g.cell(-1, 0); }, -1 },
        BadIndex { "cell_row_past_end", [](tstringgrid& g) { g.cell(0, 2); }, 2 },
        BadIndex { "setcell_col", [](tstringgrid& g) { g.setcell(7, 0, "x"); }, 7 },
        BadIndex { "setcell_row", [](tstringgrid& g) { g.setcell(0, -1, "x"); }, -1 },
        BadIndex { "datacol", [](tstringgrid& g) { g.datacol(3); }, 3 },
        BadIndex { "fixrow_past_outermost", [](tstringgrid& g) { g.fixrow(-3); }, -3 },
        BadIndex { "fixrow_non_negative", [](tstringgrid& g) { g.fixrow(0); }, 0 },
        BadIndex { "fixcol_past_outermost", [](tstringgrid& g) { g.fixcol(-3); }, -3 },
        BadIndex { "fixrow_caption_past_count", [](tstringgrid& g) { g.fixrow(-1).captions.set(0, "x"); }, 0 },
        BadIndex { "fixrow_caption_read", [](tstringgrid& g) { (void)g.fixrow(-1).captions[5]; }, 5 },
        BadIndex { "fixrow_caption_negative", [](tstringgrid& g) { (void)g.fixrow(-1).captions[-1]; }, -1 },
        BadIndex { "captionsfix_past_count", [](tstringgrid& g) { g.fixrow(-2).captionsfix.set(2, "x"); }, 2 },
        BadIndex { "fixcol_caption", [](tstringgrid& g) { (void)g.fixcol(-1).captions[0]; }, 0 },
        BadIndex { "rowcolorstate", [](tstringgrid& g) { g.setrowcolorstate(2, 1); }, 2 },
        BadIndex { "insertrow_past_end", [](tstringgrid& g) { g.insertrow(3); }, 3 },
        BadIndex { "insertrow_negative", [](tstringgrid& g) { g.insertrow(-1); }, -1 },
        BadIndex { "deleterow_past_end", [](tstringgrid& g) { g.deleterow(2); }, 2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, ListErrorIsAnOutOfRangeError)
{
    // The list error is expected to be catchable as std::out_of_range.
    EXPECT_THROW(grid->cell(9, 0), std::out_of_range);
}

TEST_F(GridTest, CaptionListsKeepCountsOfTheirOwn)
{
    // The counts set here differ on purpose: six captions on a grid of three data columns, and one
    // row caption on two rows.
    grid->fixrow(-1).captions.setcount(3);
    grid->fixrow(-2).captions.setcount(6);
    grid->fixrow(-1).captionsfix.setcount(2);
    grid->fixcol(-2).captions.append("1");
    EXPECT_EQ(grid->fixrow(-1).captions.count(), 3);
    EXPECT_EQ(grid->fixrow(-2).captions.count(), 6);
    EXPECT_EQ(grid->fixrow(-2).captionsfix.count(), 0);
    EXPECT_EQ(grid->fixcol(-2).captions.count(), 1);
    EXPECT_EQ(grid->fixcol(-1).captions.count(), 0);
    // Growing the rows to five and cutting the data columns to one must leave both the six
    // captions and the single row caption as they were.
    grid->setrowcount(5);
    grid->setdatacolcount(1);
    EXPECT_EQ(grid->fixrow(-2).captions.count(), 6);
    EXPECT_EQ(grid->fixcol(-2).captions.count(), 1);
}

TEST_F(GridTest, RebuildingFixedColumnsEmptiesTheirCaptionsButNotTheCornerCaptions)
{
    // The corner captions live in fixrow(-1).captionsfix, which needs a count of two before both
    // corner positions can be set.
    grid->fixrow(-1).captionsfix.setcount(2);
    grid->setfixcaption(-1, -2, "Record");
    grid->setfixcaption(-1, -1, "Fields");
    grid->fixcol(-1).captions.append("4");
    // Dropping the fixed columns to zero and bringing them back rebuilds them with empty caption
    // lists, while the corner captions held by the fixed row survive.
    grid->setfixcolcount(0);
    grid->setfixcolcount(2);
    EXPECT_EQ(grid->fixcol(-1).captions.count(), 0);
    EXPECT_EQ(grid->fixcaption(-1, -2), "Record");
    EXPECT_EQ(grid->fixcaption(-1, -1), "Fields");
}

TEST_F(GridTest, ViewShowsFixedRowsAndColumnsOutermostFirst)
{
    grid->fixrow(-1).captionsfix.setcount(2);
    grid->setfixcaption(-1, -2, "Record");
    grid->setfixcaption(-1, -1, "Fields");
    // captionsfix index 0 is the fixed column nearest the data, -1, and index 1 is -2.
    EXPECT_EQ(grid->fixrow(-1).captionsfix[0], "Fields"); // counted outward like the fixed columns
    grid->fixrow(-2).captions.setcount(6);
    grid->fixrow(-2).captions.set(1, "Name");
    grid->fixrow(-1).captions.setcount(3);
    grid->fixrow(-1).captions.set(0, "Action");
    grid->fixcol(-2).captions.append("7");
    grid->fixcol(-1).captions.append("3");
    grid->setcell(2, 0, "cell");
    QCoreApplication::processEvents();
    // Two fixed plus two data rows, and two fixed plus three data columns.
    EXPECT_EQ(grid->view()->model()->rowCount(), 4);
    EXPECT_EQ(grid->view()->model()->columnCount(), 5);
    // Mapping checked here: fixrow(-2) is view row 0 and fixrow(-1) view row 1; fixcol(-2) is view
    // column 0 and fixcol(-1) view column 1; data caption index c lands at view column 2+c, so
    // "Name" at index 1 shows at column 3.
    EXPECT_EQ(shown(1, 0), "Record");
    EXPECT_EQ(shown(1, 1), "Fields");
    EXPECT_EQ(shown(0, 3), "Name");
    EXPECT_EQ(shown(1, 2), "Action");
    EXPECT_EQ(shown(2, 0), "7");
    EXPECT_EQ(shown(2, 1), "3");
    EXPECT_EQ(shown(3, 0), ""); // no caption for the second row
    // setcell(2, 0) is data column 2 and row 0, which is view row 2 and column 4.
    EXPECT_EQ(shown(2, 4), "cell");
}

TEST_F(GridTest, RowCountGrowingAndShrinkingKeepsTheFirstRows)
{
    grid->setcell(0, 0, "a");
    grid->setcell(0, 1, "b");
    // Row 1 gets colour state 2 so that the test can see the state dropped with the row.
    grid->setrowcolorstate(1, 2);
    grid->setrowcount(1);
    grid->setrowcount(3);
    EXPECT_EQ(grid->rowcount(), 3);
    EXPECT_EQ(grid->cell(0, 0), "a");
    EXPECT_EQ(grid->cell(0, 1), "");
    // Rows regrown after shrinking hold empty cells and colour state -1, not the values they held
    // before.
    EXPECT_EQ(grid->rowcolorstate(1), -1);
    grid->setrowcount(0);
    // With zero rows every cell read is out of range.
    EXPECT_THROW(grid->cell(0, 0), EListError);
}

TEST_F(GridTest, DroppingDataColumnsForgetsTheirCells)
{
    grid->setcell(2, 0, "gone");
    // Cutting to two columns drops column 2's cells, so regrowing it brings back an empty cell.
    grid->setdatacolcount(2);
    grid->setdatacolcount(3);
    EXPECT_EQ(grid->cell(2, 0), "");
}

TEST_F(GridTest, RowColourSelectsAnEntryOfRowColorsElseNormalPainting)
{
    // The colour state indexes rowcolors: state 1 picks green, state 2 red, and state 0 picks the
    // default-constructed QColor, which is invalid.
    grid->rowcolors = { QColor(), QColor(0, 255, 0), QColor(255, 0, 0) };
    grid->setrowcount(4);
    grid->setrowcolorstate(0, 1);
    grid->setrowcolorstate(1, 2);
    grid->setrowcolorstate(2, 0);
    grid->setrowcolorstate(3, 9);
    QCoreApplication::processEvents();
    // Reads the background of the first data column, view column 2, at view row 2 plus the data
    // row.
    auto background = [&](int row) { return grid->view()->model()->index(2 + row, 2).data(Qt::BackgroundRole); };
    EXPECT_EQ(background(0).value<QColor>(), QColor(0, 255, 0));
    EXPECT_EQ(background(1).value<QColor>(), QColor(255, 0, 0));
    // An invalid entry (state 0) and a state past the list (9 of three entries) both give no
    // BackgroundRole value, so the view paints those rows normally.
    EXPECT_FALSE(background(2).isValid());
    EXPECT_FALSE(background(3).isValid());
}

TEST_F(GridTest, ReadOnlyColumnIsNotEditableAndFixedCellsNeverAre)
{
    // Assigns the options outright rather than adding co_readonly to what the column had.
    grid->datacol(1).options = co_readonly;
    QCoreApplication::processEvents();
    const QAbstractItemModel* model = grid->view()->model();
    // View (2,2) is data column 0 and stays editable; (2,3) is read-only data column 1; (1,2) lies
    // in a fixed row and (2,0) in a fixed column.
    EXPECT_TRUE(model->flags(model->index(2, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(2, 3)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(1, 2)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model->flags(model->index(2, 0)) & Qt::ItemIsEditable);
}

TEST_F(GridTest, UserEditReachesTheCell)
{
    QCoreApplication::processEvents();
    QAbstractItemModel* model = grid->view()->model();
    // setData is how the view's editor commits; view (3,2) is data row 1, column 0, so the text
    // must reach cell(0, 1).
    EXPECT_TRUE(model->setData(model->index(3, 2), "typed"));
    EXPECT_EQ(grid->cell(0, 1), "typed");
}

struct WidthCase {
    const char* name;
    // Sizing flags put into the column's options1 for the case.
    unsigned options1;
    bool fitscell; // at least as wide as the cell's text
    bool fitscaption; // at least as wide as the caption
};

class GridWidth : public GridTest, public ::testing::WithParamInterface<WidthCase>
{
};

// A self-sizing column is never narrower than what it is called, whether or not it also sizes to its caption.
TEST_P(GridWidth, SelfSizingColumnFitsItsCellsAndIsNeverNarrowerThanItsCaption)
{
    // One fixed row and no fixed columns, so view column 0 is data column 0 and its caption is
    // captions[0].
    grid->setfixrowcount(1);
    grid->setfixcolcount(0);
    grid->fixrow(-1).captions.setcount(3);
    const QString caption = "a rather long column caption";
    const QString text = "a much, much longer text in a cell of the column";
    grid->fixrow(-1).captions.set(0, caption);
    // The cell text, in data row 1, is wider than the caption, so a width sized to the cell also
    // clears the caption, as the widest_cell case expects.
    grid->setcell(0, 1, text);
    grid->datacol(0).options1 = GetParam().options1;
    // refresh applies the sizes at once; the width is read right after, without running the event
    // loop.
    grid->refresh();
    const QFontMetrics metrics(grid->view()->font());
    const int width = grid->view()->columnWidth(0);
    // Each expectation compares a pass or fail outcome, so a case can demand that the column is
    // narrower than a text as well as wider.
    EXPECT_EQ(width >= metrics.horizontalAdvance(text), GetParam().fitscell) << width;
    EXPECT_EQ(width >= metrics.horizontalAdvance(caption), GetParam().fitscaption) << width;
}

// Stored width is expected to be narrower than both texts; co1_autocolwidth alone fits the cell
// and so the shorter caption too; co1_autoheaderwidth alone fits the caption but not the longer
// cell; both flags fit both.
INSTANTIATE_TEST_SUITE_P(Cases, GridWidth,
    ::testing::Values(WidthCase { "stored_width", 0, false, false },
        WidthCase { "widest_cell", co1_autocolwidth, true, true },
        WidthCase { "caption_only", co1_autoheaderwidth, false, true },
        WidthCase { "cell_and_caption", co1_autocolwidth | co1_autoheaderwidth, true, true }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, EmptySelfSizingColumnTakesItsCaptionsWidth)
{
    grid->setfixrowcount(1);
    grid->setfixcolcount(0);
    // With zero rows there is no cell text to measure, so the caption alone must decide the width.
    grid->setrowcount(0);
    grid->fixrow(-1).captions.setcount(1);
    grid->fixrow(-1).captions.set(0, "Log");
    grid->datacol(0).options1 = co1_autocolwidth;
    grid->refresh();
    EXPECT_GE(grid->view()->columnWidth(0), QFontMetrics(grid->view()->font()).horizontalAdvance("Log"));
}

struct TextCase {
    const char* name;
    QString text;
};

class GridTextWidth : public GridTest, public ::testing::WithParamInterface<TextCase>
{
};

// However the width is found, the text must fit as the view draws it, or it is shown cut with an ellipsis.
TEST_P(GridTextWidth, ColumnIsAtLeastAsWideAsTheDrawnText)
{
    // No fixed rows or columns, so data cell (0, 0) is view cell (0, 0).
    grid->setfixrowcount(0);
    grid->setfixcolcount(0);
    grid->setcell(0, 0, GetParam().text);
    grid->datacol(0).options1 = co1_autocolwidth;
    grid->refresh();
    // QFontMetrics::horizontalAdvance measures the string as a whole, with shaping, which is how
    // the view draws it.
    EXPECT_GE(grid->view()->columnWidth(0), QFontMetrics(grid->view()->font()).horizontalAdvance(GetParam().text));
}

// Texts whose drawn width depends on more than single characters: kerning pairs, ligatures,
// characters past Latin-1, tabs and combining accents.
INSTANTIATE_TEST_SUITE_P(Cases, GridTextWidth,
    ::testing::Values(TextCase { "digits", "1234567890" }, TextCase { "kerning_pairs", "AVATAR WAVE To Ty" },
        TextCase { "ligatures", "office fluffier ffl" }, TextCase { "latin1", QStringLiteral(u"\u00e9t\u00e9 \u00df") },
        TextCase { "beyond_latin1", QStringLiteral(u"\u3042\u308a\u304c\u3068\u3046 \u043f\u0440\u0438") },
        TextCase { "tab_inside", "a\tb\tc" }, TextCase { "combining", QStringLiteral(u"e\u0301e\u0301e\u0301") }),
    [](const auto& info) { return std::string(info.param.name); });

// A field of megabytes is kept whole, but measured and drawn from its start only.
TEST_F(GridTest, HugeTextStaysTheCellsValueButIsMeasuredAndDrawnFromItsStart)
{
    QString huge;
    // 500000 repeats of the five-character "word " give 2,500,000 characters.
    for (int i = 0; i < 500000; ++i)
        huge += QStringLiteral("word ");
    // No fixed columns but two fixed rows, so cell (0, 0) is view (2, 0) and caption index 1 of
    // fixrow(-1) is view (1, 1).
    grid->setfixcolcount(0);
    grid->fixrow(-1).captions.setcount(3);
    grid->fixrow(-1).captions.set(1, huge);
    grid->setcell(0, 0, huge);
    // Column 0 is sized from its cells and column 1 from its caption, so both sizing paths meet
    // the huge text.
    grid->datacol(0).options1 = co1_autocolwidth;
    grid->datacol(1).options1 = co1_autoheaderwidth;
    grid->refresh();
    EXPECT_EQ(grid->cell(0, 0), huge);
    const QAbstractItemModel* model = grid->view()->model();
    for (const QModelIndex& index : { model->index(2, 0), model->index(1, 1) }) {
        const QString drawn = index.data(Qt::DisplayRole).toString();
        // Displayed text is the first shownchars characters of the value followed by one ellipsis
        // character, U+2026, hence shownchars + 1.
        EXPECT_EQ(drawn.size(), tstringgrid::shownchars + 1);
        EXPECT_TRUE(huge.startsWith(drawn.chopped(1)));
        EXPECT_EQ(drawn.back(), QChar(0x2026));
        // The edit role keeps the whole value, so editing never starts from a cut copy.
        EXPECT_EQ(index.data(Qt::EditRole).toString(), huge);
    }
    // Both self-sizing columns stop at maxautowidth instead of growing to the full text.
    EXPECT_EQ(grid->view()->columnWidth(0), tstringgrid::maxautowidth);
    EXPECT_EQ(grid->view()->columnWidth(1), tstringgrid::maxautowidth);
}

TEST_F(GridTest, CopyTakesTheWholeTextOfTheCurrentCell)
{
    // 2 × shownchars characters plus "end": longer than the display keeps, so "end" lies only in
    // the full value.
    const QString text = QString(qsizetype { 2 } * tstringgrid::shownchars, QChar('x')) + "end";
    grid->setcell(1, 1, text);
    QCoreApplication::processEvents();
    // View (3,3) is data column 1, row 1.
    grid->view()->setCurrentIndex(grid->view()->model()->index(3, 3));
    // Ctrl+C on the view copies the current cell.
    QTest::keyClick(grid->view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
}

// A lazy text that counts how often it was made whole.
class countedtext : public tlazytext
{
public:
    explicit countedtext(QString text)
        : m_text(std::move(text))
    {
    }
    // QString::left returns the whole string when count passes its end.
    QString head(qsizetype count) const override { return m_text.left(count); }
    QString whole() const override
    {
        ++wholes;
        return m_text;
    }
    // mutable because whole() is const yet must count its calls.
    mutable int wholes = 0;

private:
    QString m_text;
};

// A text kept lazily is drawn and measured from its head, and is whole wherever it is read, copied or edited.
TEST_F(GridTest, LazyTextIsDrawnFromItsHeadAndWholeWhereItIsReadCopiedOrEdited)
{
    // 3 × shownchars plus "end", so the head used for display is far shorter than the whole.
    const QString text = QString(qsizetype { 3 } * tstringgrid::shownchars, QChar('y')) + "end";
    const auto caption = std::make_shared<countedtext>(text);
    const auto cell = std::make_shared<countedtext>(text);
    grid->fixrow(-1).captions.setcount(3);
    // Passed as shared_ptr to const tlazytext so the lazy overload takes it, while the test keeps
    // the countedtext pointer to read its count.
    grid->fixrow(-1).captions.set(1, std::shared_ptr<const tlazytext>(caption));
    grid->setcell(1, 1, std::shared_ptr<const tlazytext>(cell));
    // Both sizing options, so the cell and the caption are both measured.
    grid->datacol(1).options1 = co1_autocolwidth | co1_autoheaderwidth;
    grid->refresh();
    QCoreApplication::processEvents();
    // repaint draws at once, so painting has run before the counts are checked.
    grid->view()->repaint();
    const QAbstractItemModel* model = grid->view()->model();
    // View (1,3) is caption index 1 of fixrow(-1); view (3,3) is data cell (1, 1).
    for (const QModelIndex& index : { model->index(1, 3), model->index(3, 3) }) {
        const QString drawn = index.data(Qt::DisplayRole).toString();
        EXPECT_EQ(drawn, text.left(tstringgrid::shownchars) + QChar(0x2026));
    }
    EXPECT_EQ(grid->view()->columnWidth(3), tstringgrid::maxautowidth);
    // Nothing so far needed the whole text.
    EXPECT_EQ(caption->wholes, 0);
    EXPECT_EQ(cell->wholes, 0);

    // From here on the whole text is needed: reading the caption and the cell, the edit role,
    // copying and editing.
    EXPECT_EQ(grid->fixrow(-1).captions[1], text);
    EXPECT_EQ(grid->cell(1, 1), text);
    EXPECT_EQ(model->index(1, 3).data(Qt::EditRole).toString(), text);
    grid->view()->setCurrentIndex(model->index(3, 3));
    QTest::keyClick(grid->view(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    // Opens an editor on the data cell; the QLineEdit it creates is found as a child of the view.
    grid->view()->edit(model->index(3, 3));
    const auto* editor = grid->view()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text(), text);
}

TEST_F(GridTest, CellsWrittenInAnyOrderReadBackByColumn)
{
    // Written out of column order with an overwrite, so each column must keep only its last value.
    grid->setcell(2, 0, "c");
    grid->setcell(0, 0, "a");
    grid->setcell(1, 0, "b");
    grid->setcell(0, 0, "A");
    EXPECT_EQ(grid->cell(0, 0), "A");
    EXPECT_EQ(grid->cell(1, 0), "b");
    EXPECT_EQ(grid->cell(2, 0), "c");
    // Data row 0 is view row 2, and data columns 0 to 2 are view columns 2 to 4.
    EXPECT_EQ(shown(2, 2), "A");
    EXPECT_EQ(shown(2, 3), "b");
    EXPECT_EQ(shown(2, 4), "c");
}

TEST_F(GridTest, InsertedRowIsEmptyAndRowsBelowKeepTheirStatesAndFixedTexts)
{
    grid->setcell(0, 0, "a");
    grid->setcell(0, 1, "b");
    grid->setrowcolorstate(0, 1);
    grid->setrowcolorstate(1, 2);
    // Captions for rows 0 and 1 of the outer fixed column.
    grid->fixcol(-2).captions.append("7");
    grid->fixcol(-2).captions.append("9");
    // Inserting at 1 moves old row 1, with its "b", state 2 and caption "9", down to row 2; the
    // caption list grows from two to three.
    grid->insertrow(1);
    EXPECT_EQ(grid->rowcount(), 3);
    EXPECT_EQ(grid->cell(0, 1), "");
    EXPECT_EQ(grid->rowcolorstate(1), -1);
    EXPECT_EQ(grid->cell(0, 2), "b");
    EXPECT_EQ(grid->rowcolorstate(2), 2);
    EXPECT_EQ(grid->fixcol(-2).captions.count(), 3);
    EXPECT_EQ(grid->fixcol(-2).captions[2], "9");
    // Deleting row 0 removes "a" and state 1, so the inserted empty row becomes row 0 and "b" row
    // 1.
    grid->deleterow(0);
    EXPECT_EQ(grid->rowcount(), 2);
    EXPECT_EQ(grid->rowcolorstate(0), -1);
    EXPECT_EQ(grid->cell(0, 1), "b");
    EXPECT_EQ(grid->fixcol(-2).captions[1], "9");
    EXPECT_EQ(grid->fixcol(-1).captions.count(), 0); // a list shorter than the rows is left as it is
}

TEST_F(GridTest, ColumnOptionsAddedToAllColumnsReachColumnsAddedLater)
{
    // The flags are set on the three existing columns and expected on the two added afterwards.
    grid->adddatacoloptions1(co1_autocolwidth | co1_autoheaderwidth);
    grid->setdatacolcount(5);
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->datacol(c).options1, unsigned(co1_autocolwidth | co1_autoheaderwidth)) << c;
}

TEST_F(GridTest, ChangesFromCodeReachTheViewOnceTheEventLoopRuns)
{
    grid->setrowcount(3000);
    for (int r = 0; r < 3000; ++r)
        grid->setcell(0, r, QString::number(r));
    // The model still has the SetUp shape until the event loop runs.
    EXPECT_EQ(grid->view()->model()->rowCount(), 4); // not yet
    QCoreApplication::processEvents();
    // Two fixed rows plus 3000 data rows; view row 3001 is data row 2999.
    EXPECT_EQ(grid->view()->model()->rowCount(), 3002);
    EXPECT_EQ(shown(3001, 2), "2999");
}

TEST_F(GridTest, ViewNeverReadsPastTheDataBeforeItIsRefreshed)
{
    // Data cell (0, 1) is view (3, 2); events run so the model reports it.
    grid->setcell(0, 1, "x");
    QCoreApplication::processEvents();
    // Everything shrinks without running events, so the model still reports four rows and five
    // columns while the data is gone.
    grid->setrowcount(0);
    grid->setfixrowcount(0);
    grid->setfixcolcount(0);
    const QAbstractItemModel* model = grid->view()->model();
    // Reading a cell that the data no longer has is expected to give empty text; view (0,0), a
    // fixed corner that is gone as well, too.
    EXPECT_EQ(model->index(3, 2).data().toString(), "");
    EXPECT_EQ(model->index(0, 0).data().toString(), "");
}

TEST_F(GridTest, FixedRowHeightsAndDataRowHeightApply)
{
    // datarowheight sets each data row; fixrow(-2).height sets view row 0.
    grid->datarowheight = 21;
    grid->fixrow(-2).height = 30;
    grid->refresh();
    EXPECT_EQ(grid->view()->rowHeight(0), 30);
    EXPECT_EQ(grid->view()->rowHeight(2), 21);
}

// A grid on the screen, as the user meets it: typing into cells, scrolling, clicking.
class ShownGrid : public ::testing::Test
{
public:
    void SetUp() override
    {
        // 320 by 240 is small enough that FrozenGrid's twelve columns and forty rows overflow it.
        window->resize(320, 240);
        grid = new tstringgrid(window.get());
        grid->setGeometry(0, 0, 320, 240);
        window->show();
        // Waiting for exposure makes clicks, key presses and grabs act on a shown widget.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    QTableView* view() const { return grid->view(); }
    // The grid's queued refresh, which sizes the columns, then the scroll ranges that follow from the sizes.
    static void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // Maps data coordinates to the view by adding the fixed counts, after events run so the model
    // has the current shape.
    QModelIndex at(int col, int row) const
    {
        QCoreApplication::processEvents();
        return view()->model()->index(grid->fixrowcount() + row, grid->fixcolcount() + col);
    }
    // The editor opened on the cell, with the text typed into it.
    void type(int col, int row, const QString& text)
    {
        const QModelIndex index = at(col, row);
        // The cell is made current first, so the editor belongs to the current cell.
        view()->setCurrentIndex(index);
        view()->edit(index);
        // The item editor is created as a child of the viewport.
        auto* editor = view()->viewport()->findChild<QLineEdit*>();
        ASSERT_NE(editor, nullptr);
        ASSERT_TRUE(editor->isVisible());
        // Selecting all makes the typed text replace the cell's content instead of joining it.
        editor->selectAll();
        QTest::keyClicks(editor, text);
    }
    void choose(const QString& entry)
    {
        // Triggers every action whose text matches; with no match nothing happens.
        for (QAction* action : grid->popupmenu()->actions())
            if (action->text() == entry)
                action->trigger();
        QCoreApplication::processEvents();
    }
    std::vector<QString> column0() const
    {
        std::vector<QString> out;
        // Column 0 of every data row, in row order.
        for (int r = 0; r < grid->rowcount(); ++r)
            out.push_back(grid->cell(0, r));
        return out;
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    tstringgrid* grid = nullptr;
};

// Whatever changes the rows while the user types into a cell, the typed text reaches the cell it was typed
// into first, and the rows move with it.
struct EditCase {
    const char* name;
    // Data row, counted without the fixed row.
    int row; // where the user types
    // Runs while the editor is still open with uncommitted text.
    std::function<void(ShownGrid&, tstringgrid&)> then;
    std::vector<QString> after;
};

// Lets gtest print a case by its name instead of its bytes.
void PrintTo(const EditCase& c, std::ostream* os)
{
    *os << c.name;
}

class GridEditThen : public ShownGrid, public ::testing::WithParamInterface<EditCase>
{
};

TEST_P(GridEditThen, TypedTextIsKept)
{
    // One data column under one fixed row, so data row r is view row 1+r.
    grid->setdatacolcount(1);
    grid->setfixrowcount(1);
    // Assigns exactly these three grid options, replacing any set before.
    grid->optionsgrid = og_rowinserting | og_rowdeleting | og_autoappend;
    grid->setrowcount(3);
    grid->setcell(0, 0, "a");
    grid->setcell(0, 1, "b");
    grid->setcell(0, 2, "c");
    type(0, GetParam().row, "typed");
    GetParam().then(*this, *grid);
    QCoreApplication::processEvents();
    EXPECT_EQ(column0(), GetParam().after);
    // Closed editors stay as children until DeferredDelete events run, so those are flushed before
    // counting editors.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(view()->viewport()->findChildren<QLineEdit*>().size(), 0) << "the editor stays open";
}

// Each case lists column 0 as expected after the change: the typed text stays in the row it was
// typed into, wherever that row moves, and is gone only when that row is deleted.
INSTANTIATE_TEST_SUITE_P(Cases, GridEditThen,
    ::testing::Values(EditCase { "down_on_the_last_row_appends", 2,
                          [](ShownGrid&, tstringgrid& g) {
                              // Down in the editor on the last row; with og_autoappend the typed
                              // text is expected to be committed and an empty row appended.
                              QTest::keyClick(g.view()->viewport()->findChild<QLineEdit*>(), Qt::Key_Down);
                          },
                          { "a", "b", "typed", "" } },
        EditCase { "down_on_another_row", 0,
            [](ShownGrid&, tstringgrid& g) {
                // Down from row 0 moves to row 1 and appends nothing, since row 0 is not the last.
                QTest::keyClick(g.view()->viewport()->findChild<QLineEdit*>(), Qt::Key_Down);
            },
            { "typed", "b", "c" } },
        EditCase {
            "menu_append", 1, [](ShownGrid& t, tstringgrid&) { t.choose("Append row"); }, { "a", "typed", "c", "" } },
        EditCase { "menu_insert_above", 1, [](ShownGrid& t, tstringgrid&) { t.choose("Insert row"); },
            { "a", "", "typed", "c" } },
        EditCase { "menu_delete_takes_the_row_typed_into", 1,
            [](ShownGrid& t, tstringgrid&) { t.choose("Delete row"); }, { "a", "c" } },
        EditCase { "program_writes_another_cell", 0, [](ShownGrid&, tstringgrid& g) { g.setcell(0, 2, "C"); },
            { "typed", "b", "C" } },
        EditCase { "program_inserts_a_row_above", 1, [](ShownGrid&, tstringgrid& g) { g.insertrow(0); },
            { "", "a", "typed", "c" } },
        EditCase {
            "program_drops_the_last_row", 0, [](ShownGrid&, tstringgrid& g) { g.setrowcount(2); }, { "typed", "b" } },
        EditCase { "program_refreshes", 1, [](ShownGrid&, tstringgrid& g) { g.refresh(); }, { "a", "typed", "c" } }),
    [](const auto& info) { return std::string(info.param.name); });

// The Fix grid's shape, wider and longer than the grid: a fixed row of field names over a fixed row of labels,
// and line numbers and field counts left of the data.
class FrozenGrid : public ShownGrid
{
protected:
    // Twelve data columns and forty rows of long texts in a 320 by 240 window overflow both ways.
    void SetUp() override
    {
        ShownGrid::SetUp();
        grid->datarowheight = 21;
        grid->setdatacolcount(12);
        // Every data column is sized to its cells and captions.
        grid->adddatacoloptions1(co1_autocolwidth | co1_autoheaderwidth);
        grid->setfixrowcount(2);
        grid->setfixcolcount(2);
        // Corner captions sit in the inner fixed row: "Record" over the line numbers, "Fields"
        // over the field counts.
        grid->fixrow(-1).captionsfix.setcount(2);
        grid->setfixcaption(-1, -2, "Record");
        grid->setfixcaption(-1, -1, "Fields");
        grid->fixrow(-2).captions.setcount(12);
        grid->fixrow(-1).captions.setcount(12);
        for (int c = 0; c < 12; ++c) {
            grid->fixrow(-2).captions.set(c, "name" + QString::number(c));
            grid->fixrow(-1).captions.set(c, "Field " + QString::number(c));
        }
        grid->setrowcount(40);
        for (int r = 0; r < 40; ++r) {
            // The outer fixed column holds r+2 for data row r, and the inner one "12" on each row.
            grid->fixcol(-2).captions.append(QString::number(r + 2));
            grid->fixcol(-1).captions.append("12");
            for (int c = 0; c < 12; ++c)
                grid->setcell(c, r, "a field of some length " + QString::number(c));
        }
        QCoreApplication::processEvents();
    }
    // The view scrolled to its right and bottom ends.
    void scrollToTheEnds()
    {
        // Settling first lets the scroll maximums reflect the sized columns.
        settle();
        view()->horizontalScrollBar()->setValue(view()->horizontalScrollBar()->maximum());
        view()->verticalScrollBar()->setValue(view()->verticalScrollBar()->maximum());
        QCoreApplication::processEvents();
        // Both bars must have moved, or the tests below would not test scrolling.
        ASSERT_GT(view()->horizontalScrollBar()->value(), 0);
        ASSERT_GT(view()->verticalScrollBar()->value(), 0);
    }
    // A point of the viewport inside the cell of the view's row and column, clear of text and grid lines.
    QPoint inside(int viewrow, int viewcol) const
    {
        const QRect rect = view()->visualRect(view()->model()->index(viewrow, viewcol));
        return rect.topLeft() + QPoint(1, 2);
    }
    // What a click there and Ctrl+C copy.
    QString copiedAt(QPoint point)
    {
        // Cleared so that a click which makes no cell current cannot pass with text copied
        // earlier.
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::keyClick(view(), Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }
    // Heights of the two fixed rows: the band that stays at the top.
    int frozenheight() const { return view()->rowHeight(0) + view()->rowHeight(1); }
    // Widths of the two fixed columns: the band that stays at the left.
    int frozenwidth() const { return view()->columnWidth(0) + view()->columnWidth(1); }
};

TEST_F(FrozenGrid, CaptionsStayAtTheTopAndLeftWhileTheDataScrollsBeneath)
{
    scrollToTheEnds();
    // The data row and column that the scroll bars brought next to the captions.
    const int row = view()->rowAt(frozenheight() + 5);
    const int col = view()->columnAt(frozenwidth() + 5);
    ASSERT_GE(row, 2);
    ASSERT_GE(col, 2);
    // View row r holds data row r-2 with line number r-2+2; if row is 30, data row 28 shows "30".
    EXPECT_EQ(copiedAt(QPoint(3, frozenheight() + 5)), QString::number(row - 2 + 2)) << "line number";
    EXPECT_EQ(copiedAt(QPoint(view()->columnWidth(0) + 3, frozenheight() + 5)), "12") << "field count";
    // View column col holds data column col-2, whose top caption is "name" plus that index.
    EXPECT_EQ(copiedAt(QPoint(frozenwidth() + 5, 3)), "name" + QString::number(col - 2)) << "top row";
    EXPECT_EQ(copiedAt(QPoint(frozenwidth() + 5, view()->rowHeight(0) + 3)), "Field " + QString::number(col - 2));
    // Point (3, below row 0) falls in view row 1, column 0: the corner caption.
    EXPECT_EQ(copiedAt(QPoint(3, view()->rowHeight(0) + 3)), "Record") << "corner";
    // The view stays where the user scrolled it.
    EXPECT_EQ(view()->horizontalScrollBar()->value(), view()->horizontalScrollBar()->maximum());
    EXPECT_EQ(view()->verticalScrollBar()->value(), view()->verticalScrollBar()->maximum());
}

// What the screen shows, not only what a click finds: the captions' grey stands where they are frozen.
TEST_F(FrozenGrid, CaptionsAreDrawnAtTheirFrozenPlace)
{
    scrollToTheEnds();
    // The view with all that lies over its viewport, in the viewport's coordinates.
    const QImage scrolled = view()->grab(view()->viewport()->geometry()).toImage();
    const QColor fixed(0xdc, 0xdc, 0xdc);
    const int row = view()->rowAt(frozenheight() + 5);
    const int col = view()->columnAt(frozenwidth() + 5);
    // left lies in fixed column 0 beside the data row, top in fixed row 0 above the data column.
    const QPoint left(3, view()->rowViewportPosition(row) + view()->rowHeight(row) / 2);
    const QPoint top(view()->columnViewportPosition(col) + view()->columnWidth(col) / 2, 3);
    // Each coordinate is clamped to start past its frozen band, so the data point cannot fall on a
    // caption even if the cell begins under it.
    const QPoint data(std::max(view()->columnViewportPosition(col), frozenwidth()) + 2,
        std::max(view()->rowViewportPosition(row), frozenheight()) + 2);
    EXPECT_EQ(scrolled.pixelColor(left), fixed);
    EXPECT_EQ(scrolled.pixelColor(top), fixed);
    EXPECT_EQ(scrolled.pixelColor(QPoint(3, 3)), fixed);
    EXPECT_NE(scrolled.pixelColor(data), fixed);
}

TEST_F(FrozenGrid, MovingTheCursorUpBringsTheDataRowOutFromUnderTheCaptions)
{
    scrollToTheEnds();
    const int row = view()->rowAt(frozenheight() + 5);
    const int col = view()->columnAt(frozenwidth() + 5);
    // Starts at the first data cell visible past the captions.
    view()->setCurrentIndex(view()->model()->index(row, col));
    // Up and Left move to the row and column just before it, which lie hidden under the frozen
    // bands after scrolling to the ends.
    QTest::keyClick(view(), Qt::Key_Up);
    QTest::keyClick(view(), Qt::Key_Left);
    QCoreApplication::processEvents();
    const QModelIndex current = view()->currentIndex();
    ASSERT_EQ(current.row(), row - 1);
    ASSERT_EQ(current.column(), col - 1);
    // The view must scroll so that the new current cell starts at or past the frozen bands.
    EXPECT_GE(view()->rowViewportPosition(current.row()), frozenheight());
    EXPECT_GE(view()->columnViewportPosition(current.column()), frozenwidth());
}

// A click on a caption makes it the current cell without scrolling the data away.
TEST_F(FrozenGrid, ClickOnACaptionKeepsTheViewWhereItIs)
{
    scrollToTheEnds();
    const int h = view()->horizontalScrollBar()->value();
    const int v = view()->verticalScrollBar()->value();
    // Clicks fixed row 0 over the first visible data column, then moves right along that caption
    // row.
    QTest::mouseClick(view()->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(frozenwidth() + 5, 3));
    QTest::keyClick(view(), Qt::Key_Right);
    QCoreApplication::processEvents();
    // Row 0 is a fixed row, so the current cell stays among the captions.
    EXPECT_EQ(view()->currentIndex().row(), 0);
    EXPECT_EQ(view()->verticalScrollBar()->value(), v);
    // The horizontal scroll may move back by no more than the width of view column 2.
    EXPECT_GE(view()->horizontalScrollBar()->value(), h - view()->columnWidth(2));
}

// A text wider than the grid can be scrolled to its end, by pixels, also when it is the only column.
TEST_F(ShownGrid, ColumnWiderThanTheGridScrollsToItsEnd)
{
    grid->setdatacolcount(1);
    grid->setfixrowcount(1);
    grid->fixrow(-1).captions.setcount(1);
    grid->fixrow(-1).captions.set(0, "Log");
    grid->datacol(0).options1 = co1_autocolwidth;
    grid->setrowcount(2);
    // Text of a few hundred pixels in the default font, wider than the 320-pixel window.
    grid->setcell(0, 1, "Successful file open: " + QString(60, 'x') + "/deep/folder/file.csv 12 records");
    settle();
    const int width = view()->columnWidth(0);
    // The test only means something if the column is wider than the viewport.
    ASSERT_GT(width, view()->viewport()->width());
    QScrollBar* bar = view()->horizontalScrollBar();
    EXPECT_EQ(view()->horizontalScrollMode(), QAbstractItemView::ScrollPerPixel);
    // Scrolling by pixels makes the maximum the overflow in pixels: column width minus viewport
    // width.
    EXPECT_EQ(bar->maximum(), width - view()->viewport()->width());
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    // At the maximum the column's right edge meets the viewport's right edge.
    EXPECT_EQ(view()->columnViewportPosition(0) + width, view()->viewport()->width());
}

// Fixed columns without a width of their own fit the texts they hold, the corner captions over them included;
// a stored width stays.
struct FixedWidthCase {
    const char* name;
    int stored;
    // One caption per data row, appended to the outer fixed column.
    std::vector<QString> texts; // the column's captions
    QString corner;
    // Compared with QFontMetrics::horizontalAdvance in the view's font.
    QString widest; // the text the column must fit, or empty for exactly the stored width
};

void PrintTo(const FixedWidthCase& c, std::ostream* os)
{
    *os << c.name;
}

class FixedColumnWidth : public GridTest, public ::testing::WithParamInterface<FixedWidthCase>
{
};

TEST_P(FixedColumnWidth, FitsItsTexts)
{
    const FixedWidthCase& c = GetParam();
    // A stored width of 0 lets the column fit its texts.
    grid->fixcol(-2).width = c.stored;
    grid->fixrow(-1).captionsfix.setcount(2);
    grid->setfixcaption(-1, -2, c.corner);
    // One row per caption, so every caption belongs to a row.
    grid->setrowcount(static_cast<int>(c.texts.size()));
    for (const QString& text : c.texts)
        grid->fixcol(-2).captions.append(text);
    grid->refresh();
    const int width = grid->view()->columnWidth(0);
    // An empty widest means the stored width must stay exactly.
    if (c.widest.isEmpty())
        EXPECT_EQ(width, c.stored);
    else
        EXPECT_GE(width, QFontMetrics(grid->view()->font()).horizontalAdvance(c.widest)) << width;
}

// Numbers growing longer down the column; the one wide text at the last of 5000 rows, so the whole
// column has to be measured; a corner caption wider than the numbers; and a stored 59 that must
// stay although "10000001" is there.
INSTANTIATE_TEST_SUITE_P(Cases, FixedColumnWidth,
    ::testing::Values(FixedWidthCase { "line_numbers_growing_down", 0,
                          { "2", "99", "1000", "99999", "100000", "1000000", "10000001" }, "Record", "10000001" },
        FixedWidthCase { "widest_far_down_a_long_column", 0,
            [] {
                // 5000 one-digit rows with only the last one wide.
                std::vector<QString> texts(5000, "7");
                texts.back() = "123456789";
                return texts;
            }(),
            "Record", "123456789" },
        FixedWidthCase { "corner_caption_wider_than_the_numbers", 0, { "1", "2" }, "Record number", "Record number" },
        FixedWidthCase { "stored_width_stays", 59, { "1", "10000001" }, "Record", "" }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WidgetGrid, RowCountResizesEveryColumnWithNewRowsZero)
{
    QWidget window;
    auto* grid = new twidgetgrid(&window);
    auto* fields = new tintegeredit(grid);
    auto* records = new tintegeredit(grid);
    // Each column is an integer editor added with width 50.
    grid->addcolumn(fields, 50);
    grid->addcolumn(records, 50);
    grid->setrowcount(1);
    // setgridvalue and gridvalue take the row first, then the value.
    fields->setgridvalue(0, 4);
    records->setgridvalue(0, 1);
    // Growing from one row to two keeps row 0 and gives every column a 0 in the new row.
    grid->setrowcount(2);
    EXPECT_EQ(fields->gridvalue(0), 4);
    EXPECT_EQ(fields->gridvalue(1), 0);
    EXPECT_EQ(records->gridvalue(1), 0);
    // With zero rows every value read is out of range, and the grid reports zero rows.
    grid->setrowcount(0);
    EXPECT_THROW(fields->gridvalue(0), EListError);
    EXPECT_EQ(grid->rowcount(), 0);
}

// A column counts the records of a file, which can pass 2^31 and 2^32.
TEST(WidgetGrid, IntegerColumnKeepsValuesPastThirtyTwoBits)
{
    QWidget window;
    auto* grid = new twidgetgrid(&window);
    auto* records = new tintegeredit(grid);
    grid->addcolumn(records, 50);
    grid->setrowcount(2);
    // 2^31+3 is 2147483651 and 2^32+5 is 4294967301, past both the signed and the unsigned 32-bit
    // range.
    const std::int64_t values[] = { (std::int64_t(1) << 31) + 3, (std::int64_t(1) << 32) + 5 };
    records->setgridvalue(0, values[0]);
    records->setgridvalue(1, values[1]);
    // A row-count change must carry both values over unchanged.
    grid->setrowcount(3);
    EXPECT_EQ(records->gridvalue(0), values[0]);
    EXPECT_EQ(records->gridvalue(1), values[1]);
}

} // namespace
