#include "window_fixture.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <string>

namespace
{

// The window's grids as the user meets them on the screen: typing into the Log, scrolling a listing wider and
// longer than its tab, reading a Log line longer than the Log is wide.
class GridScreen : public WindowTest
{
protected:
    static QModelIndex cellindex(tk::tstringgrid* g, int col, int row)
    {
        QCoreApplication::processEvents();
        return g->view()->model()->index(g->fixrowcount() + row, g->fixcolcount() + col);
    }

    // What a click at the place of the grid's viewport and Ctrl+C copy.
    static QString copiedAt(tk::tstringgrid* g, QPoint point)
    {
        QGuiApplication::clipboard()->clear();
        QTest::mouseClick(g->view()->viewport(), Qt::LeftButton, Qt::NoModifier, point);
        QTest::keyClick(g->view(), Qt::Key_C, Qt::ControlModifier);
        return QGuiApplication::clipboard()->text();
    }

    // A listing of `lines` deviating lines of `fields` fields each, after a header of two fields.
    void listWide(int lines, int fields)
    {
        std::string bytes = "name0,name1\n";
        for (int r = 0; r < lines; ++r) {
            for (int f = 0; f < fields; ++f)
                bytes += (f ? ",v" : "v") + std::to_string(f);
            bytes += '\n';
        }
        inputBytes(bytes);
        ASSERT_TRUE(w->swMessages->visible());
        click(w->btnClose);
        QCoreApplication::processEvents();
    }
};

// The Log's last row, typed into and left by Down: the text stays and a new row follows it.
TEST_F(GridScreen, TextTypedIntoTheLastLogRowIsKeptWhenDownAppendsARow)
{
    const QString file = inputBytes("a,b\n1,2\n");
    w->tbwCSV->setactivepageindex(2);
    tk::tstringgrid* log = w->sgLog;
    ASSERT_EQ(log->rowcount(), 2);
    const QModelIndex last = cellindex(log, 0, 1);
    log->view()->setCurrentIndex(last);
    log->view()->edit(last);
    auto* editor = log->view()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "my note");
    QTest::keyClick(editor, Qt::Key_Down);
    QCoreApplication::processEvents();
    EXPECT_EQ(column(log, 0), (std::vector<QString> { "Open input file: " + file, "my note", "" }));
    EXPECT_EQ(log->currentrow(), 2);
}

// Scrolled to its right and bottom ends, the listing still shows its line numbers and field counts at the left
// and its field names and labels at the top.
TEST_F(GridScreen, ListingScrolledToItsEndsKeepsItsCaptionsInSight)
{
    listWide(60, 30);
    QCoreApplication::processEvents();
    tk::tstringgrid* g = w->sgRecords;
    QTableView* view = g->view();
    view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
    view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
    QCoreApplication::processEvents();
    ASSERT_GT(view->horizontalScrollBar()->value(), 0);
    ASSERT_GT(view->verticalScrollBar()->value(), 0);
    const int top = view->rowHeight(0) + view->rowHeight(1);
    const int left = view->columnWidth(0) + view->columnWidth(1);
    const int row = view->rowAt(top + 5) - 2;
    const int col = view->columnAt(left + 5) - 2;
    ASSERT_GT(row, 0);
    ASSERT_GT(col, 1);
    EXPECT_EQ(copiedAt(g, QPoint(3, top + 5)), QString::number(row + 2)) << "line number";
    EXPECT_EQ(copiedAt(g, QPoint(view->columnWidth(0) + 3, top + 5)), "30") << "field count";
    EXPECT_EQ(copiedAt(g, QPoint(left + 5, view->rowHeight(0) + 3)), "Field " + QString::number(col));
    EXPECT_EQ(copiedAt(g, QPoint(3, view->rowHeight(0) + 3)), "Record");
    EXPECT_EQ(copiedAt(g, QPoint(view->columnWidth(0) + 3, 3)), "2") << "the header's field count";
}

// Line numbers of six digits and more are not cut.
TEST_F(GridScreen, ListedLineNumbersFitTheirColumn)
{
    std::string bytes = "a,b\n";
    for (int r = 0; r < 120000; ++r)
        bytes += "1,2\n";
    bytes += "x\n";
    inputBytes(bytes);
    click(w->btnClose);
    QCoreApplication::processEvents();
    tk::tstringgrid* g = w->sgRecords;
    ASSERT_EQ(g->rowcount(), 1);
    ASSERT_EQ(g->fixcol(-2).captions[0], "120002");
    const QFontMetrics metrics(g->view()->font());
    EXPECT_GE(g->view()->columnWidth(0), metrics.horizontalAdvance("120002"));
    EXPECT_GE(g->view()->columnWidth(1), metrics.horizontalAdvance("Fields"));
}

// A Log line of a file deep in folders is wider than the Log: it scrolls to its end.
TEST_F(GridScreen, LogLineWiderThanTheLogScrollsToItsEnd)
{
    std::filesystem::path deep = dir;
    for (int i = 0; i < 4; ++i)
        deep /= "a-folder-with-a-long-name-" + std::to_string(i);
    std::filesystem::create_directories(deep);
    const QString file = writeFile((deep / "input.csv").lexically_relative(dir).string(), "a,b\n1,2\n");
    input(file);
    ASSERT_TRUE(BFILEISCLEAN);
    w->tbwCSV->setactivepageindex(2);
    // The Log's queued refresh, which sizes its column, then the scroll range that follows from the size.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QTableView* view = w->sgLog->view();
    const int width = view->columnWidth(0);
    ASSERT_GT(width, view->viewport()->width());
    QScrollBar* bar = view->horizontalScrollBar();
    EXPECT_TRUE(bar->isVisible());
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    EXPECT_EQ(view->columnViewportPosition(0) + width, view->viewport()->width());
}

} // namespace
