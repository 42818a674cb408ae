#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <functional>
#include <stdexcept>

namespace
{

using StartupTest = WindowTest;

// The nearest ancestor that is a component of the layout; the window itself reads as "".
QString layoutParent(const QObject* component)
{
    for (QObject* p = component->parent(); p; p = p->parent())
        if (QString::fromLatin1(p->metaObject()->className()).startsWith(QLatin1String("tk::")))
            return p->objectName();
    return QStringLiteral("<none>");
}

// The layout's components under a parent, in the order they were stored.
QStringList layoutChildren(const QObject* parent)
{
    QStringList names;
    for (QObject* c : parent->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        if (QString::fromLatin1(c->metaObject()->className()).startsWith(QLatin1String("tk::")))
            names << c->objectName();
        else if (!c->isWidgetType() || c->objectName().startsWith(QLatin1String("qt_")))
            names << layoutChildren(c); // a Qt container the toolkit put in between, e.g. a tab widget's stack
    return names;
}

struct ComponentCase {
    const char* name;
    const char* kind;
    const char* parent;
    std::function<QObject*(tmainfo&)> member;
};

#define NODRELL_COMPONENT(name, kind, parent)                                                                          \
    ComponentCase                                                                                                      \
    {                                                                                                                  \
#name, "tk::" #kind, parent, [](tmainfo & f) -> QObject* { return f.name; }                                    \
    }

const ComponentCase kComponents[] = {
    NODRELL_COMPONENT(tbwCSV, ttabwidget, ""),
    NODRELL_COMPONENT(tpgCSV, ttabpage, "tbwCSV"),
    NODRELL_COMPONENT(swStep1, tsimplewidget, "tpgCSV"),
    NODRELL_COMPONENT(tlabel1, tlabel, "swStep1"),
    NODRELL_COMPONENT(tlabel5, tlabel, "swStep1"),
    NODRELL_COMPONENT(lbDelimiterIn, tdropdownlistedit, "swStep1"),
    NODRELL_COMPONENT(btnInput, tbutton, "swStep1"),
    NODRELL_COMPONENT(sdInputFile, tstringdisp, "swStep1"),
    NODRELL_COMPONENT(swStep2, tsimplewidget, "tpgCSV"),
    NODRELL_COMPONENT(lblFieldNames, tlabel, "swStep2"),
    NODRELL_COMPONENT(beInputHeaders, tbooleanedit, "swStep2"),
    NODRELL_COMPONENT(tlabel8, tlabel, "swStep2"),
    NODRELL_COMPONENT(gbColumns, tgroupbox, "swStep2"),
    NODRELL_COMPONENT(rbColumnsAll, tbooleaneditradio, "gbColumns"),
    NODRELL_COMPONENT(rbColumnsSelect, tbooleaneditradio, "gbColumns"),
    NODRELL_COMPONENT(rbColumnsHomeBank, tbooleaneditradio, "gbColumns"),
    NODRELL_COMPONENT(tlabel6, tlabel, "swStep2"),
    NODRELL_COMPONENT(ieMaxColumns, tintegeredit, "swStep2"),
    NODRELL_COMPONENT(lblDateFormat, tlabel, "swStep2"),
    NODRELL_COMPONENT(lbDateFormat, tdropdownlistedit, "swStep2"),
    NODRELL_COMPONENT(btnNext, tbutton, "swStep2"),
    NODRELL_COMPONENT(sgCSV, tstringgrid, "swStep2"),
    NODRELL_COMPONENT(swStep3, tsimplewidget, "tpgCSV"),
    NODRELL_COMPONENT(tlabel2, tlabel, "swStep3"),
    NODRELL_COMPONENT(btnOutput, tbutton, "swStep3"),
    NODRELL_COMPONENT(sdOutputFile, tstringdisp, "swStep3"),
    NODRELL_COMPONENT(swStep4, tsimplewidget, "tpgCSV"),
    NODRELL_COMPONENT(tlabel3, tlabel, "swStep4"),
    NODRELL_COMPONENT(tlabel4, tlabel, "swStep4"),
    NODRELL_COMPONENT(lbConvertTo, tdropdownlistedit, "swStep4"),
    NODRELL_COMPONENT(tlabel7, tlabel, "swStep4"),
    NODRELL_COMPONENT(lbDelimiterOut, tdropdownlistedit, "swStep4"),
    NODRELL_COMPONENT(lblOutputHeaders, tlabel, "swStep4"),
    NODRELL_COMPONENT(beOutputHeaders, tbooleanedit, "swStep4"),
    NODRELL_COMPONENT(btnConvert, tbutton, "swStep4"),
    NODRELL_COMPONENT(tpgFix, ttabpage, "tbwCSV"),
    NODRELL_COMPONENT(sgRecords, tstringgrid, "tpgFix"),
    NODRELL_COMPONENT(btnFixClose, tbutton, "tpgFix"),
    NODRELL_COMPONENT(tpgLog, ttabpage, "tbwCSV"),
    NODRELL_COMPONENT(sgLog, tstringgrid, "tpgLog"),
    NODRELL_COMPONENT(btnLogClear, tbutton, "tpgLog"),
    NODRELL_COMPONENT(mnuMain, tmainmenuwidget, ""),
    NODRELL_COMPONENT(swMessages, tsimplewidget, ""),
    NODRELL_COMPONENT(btnClose, tdatabutton, "swMessages"),
    NODRELL_COMPONENT(sgMessages, tstringgrid, "swMessages"),
    NODRELL_COMPONENT(wgFields, twidgetgrid, ""),
    NODRELL_COMPONENT(ieFields, tintegeredit, "wgFields"),
    NODRELL_COMPONENT(ieRecords, tintegeredit, "wgFields"),
    NODRELL_COMPONENT(fdInputFile, tfiledialog, ""),
    NODRELL_COMPONENT(fdOutputFile, tfiledialog, ""),
};

#undef NODRELL_COMPONENT

TEST_F(StartupTest, EveryComponentIsFoundByItsLayoutNameWithItsKindParentAndMember)
{
    for (const auto& c : kComponents) {
        SCOPED_TRACE(c.name);
        auto* found = w->findChild<QObject*>(QString::fromLatin1(c.name));
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->metaObject()->className(), c.kind);
        EXPECT_EQ(layoutParent(found), QString::fromLatin1(c.parent));
        EXPECT_EQ(c.member(*w), found);
        if (auto* widget = qobject_cast<QWidget*>(found)) {
            EXPECT_EQ(widget->accessibleDescription(), QString::fromLatin1(c.name));
        }
    }
}

TEST_F(StartupTest, ComponentsStandInTheirStoredOrder)
{
    const std::pair<QObject*, QStringList> containers[] = {
        { w->tpgCSV, { "swStep1", "swStep2", "swStep3", "swStep4" } },
        { w->swStep1, { "tlabel1", "tlabel5", "lbDelimiterIn", "btnInput", "sdInputFile" } },
        { w->swStep2,
            { "lblFieldNames", "beInputHeaders", "tlabel8", "gbColumns", "tlabel6", "ieMaxColumns", "lblDateFormat",
                "lbDateFormat", "btnNext", "sgCSV" } },
        { w->gbColumns, { "rbColumnsAll", "rbColumnsSelect", "rbColumnsHomeBank" } },
        { w->swStep3, { "tlabel2", "btnOutput", "sdOutputFile" } },
        { w->swStep4,
            { "tlabel3", "tlabel4", "lbConvertTo", "tlabel7", "lbDelimiterOut", "lblOutputHeaders", "beOutputHeaders",
                "btnConvert" } },
        { w->swMessages, { "btnClose", "sgMessages" } },
    };
    for (const auto& [container, names] : containers) {
        SCOPED_TRACE(container->objectName().toStdString());
        EXPECT_EQ(layoutChildren(container), names);
    }
    std::vector<tk::tbooleaneditradio*> radios = w->gbColumns->radios();
    EXPECT_EQ(
        radios, (std::vector<tk::tbooleaneditradio*> { w->rbColumnsAll, w->rbColumnsSelect, w->rbColumnsHomeBank }));
}

TEST_F(StartupTest, WindowIsTheCentredMainFormNamedNodrellWithItsClientArea)
{
    EXPECT_EQ(w->caption(), "Nodrell");
    EXPECT_EQ(w->windowTitle(), "Nodrell");
    EXPECT_EQ(w->width(), 777);
    EXPECT_EQ(w->height(), 625);
    EXPECT_EQ(w->options, unsigned(tk::fo_main | tk::fo_terminateonclose | tk::fo_screencentered));
    EXPECT_TRUE(w->isVisible());
}

struct PlaceCase {
    const char* name;
    int x, y, cx, cy; // -1: left to the toolkit or moved at creation
};

const PlaceCase kPlaces[] = {
    { "mnuMain", 8, 0, 100, 21 },
    { "tbwCSV", 8, 24, 762, 690 },
    { "wgFields", 584, 24, 130, 266 },
    { "tpgCSV", -1, -1, 762, 666 },
    { "tpgFix", -1, -1, 762, 666 },
    { "tpgLog", -1, -1, 762, 666 },
    { "swStep1", 0, 40, 1334, 98 },
    { "swStep2", 0, 144, 1334, 178 },
    { "swStep3", 0, 328, 1334, 66 },
    { "swStep4", 0, 400, 1334, 178 },
    { "tlabel1", 8, 8, -1, -1 },
    { "tlabel5", 8, 32, -1, -1 },
    { "lbDelimiterIn", 112, 32, -1, 25 },
    { "btnInput", 8, 64, 82, 25 },
    { "sdInputFile", 112, 64, 404, 23 },
    { "lblFieldNames", 8, 8, -1, -1 },
    { "beInputHeaders", -1, 8, -1, -1 },
    { "tlabel8", 8, 32, -1, -1 },
    { "gbColumns", 112, 32, 306, 34 },
    { "rbColumnsAll", 6, -1, -1, 21 },
    { "rbColumnsSelect", 70, -1, -1, 21 },
    { "rbColumnsHomeBank", 150, -1, -1, 21 },
    { "tlabel6", 8, 64, -1, -1 },
    { "ieMaxColumns", 136, 64, 36, 25 },
    { "lblDateFormat", 192, 64, -1, -1 },
    { "lbDateFormat", 240, 64, -1, 25 },
    { "btnNext", 8, 96, 82, 25 },
    { "sgCSV", 112, 96, 1214, 74 },
    { "tlabel2", 8, 8, -1, -1 },
    { "btnOutput", 8, 32, 82, 25 },
    { "sdOutputFile", 112, 32, 396, 23 },
    { "tlabel3", 8, 8, -1, -1 },
    { "tlabel4", 8, 40, -1, -1 },
    { "lbConvertTo", 112, 40, 156, 25 },
    { "tlabel7", 8, 80, -1, -1 },
    { "lbDelimiterOut", 112, 80, -1, 25 },
    { "lblOutputHeaders", 8, 120, -1, -1 },
    { "beOutputHeaders", -1, 120, -1, -1 },
    { "btnConvert", 8, 144, 82, 25 },
    { "btnFixClose", 16, 16, 74, 25 },
    { "sgRecords", 8, 64, 746, 506 },
    { "btnLogClear", 8, 16, 90, 25 },
    { "sgLog", 8, 48, 746, 522 },
};

TEST_F(StartupTest, ComponentsStandAtTheirStoredPlaces)
{
    for (const auto& p : kPlaces) {
        SCOPED_TRACE(p.name);
        auto* c = w->findChild<tk::twidget*>(QString::fromLatin1(p.name));
        ASSERT_NE(c, nullptr);
        if (p.x >= 0) {
            EXPECT_EQ(c->bounds_x(), p.x);
        }
        if (p.y >= 0) {
            EXPECT_EQ(c->bounds_y(), p.y);
        }
        if (p.cx >= 0) {
            EXPECT_EQ(c->bounds_cx(), p.cx);
        }
        if (p.cy >= 0) {
            EXPECT_EQ(c->bounds_cy(), p.cy);
        }
    }
}

TEST_F(StartupTest, AnchorsTieTheStretchingComponentsToTheirParents)
{
    const unsigned all = tk::an_left | tk::an_top | tk::an_right | tk::an_bottom;
    const std::pair<tk::twidget*, unsigned> anchored[] = {
        { w->tbwCSV, all },
        { w->tpgCSV, all },
        { w->tpgFix, all },
        { w->tpgLog, all },
        { w->swStep1, tk::an_left | tk::an_top | tk::an_right },
        { w->swStep4, tk::an_left | tk::an_top | tk::an_right },
        { w->sgCSV, tk::an_left | tk::an_top | tk::an_right },
        { w->sgRecords, all },
        { w->sgLog, all },
        { w->sgMessages, all },
        { w->btnClose, tk::an_left | tk::an_bottom },
        { w->swMessages, tk::an_left | tk::an_top },
        { w->btnInput, tk::an_left | tk::an_top },
    };
    for (const auto& [widget, anchors] : anchored) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_EQ(widget->anchors(), anchors);
    }
}

TEST_F(StartupTest, MenuHoldsFileWithExitOnly)
{
    QList<QAction*> menus = w->mnuMain->menubar()->actions();
    ASSERT_EQ(menus.size(), 1);
    EXPECT_EQ(menus[0]->text(), "File");
    ASSERT_NE(menus[0]->menu(), nullptr);
    QList<QAction*> items = menus[0]->menu()->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), "Exit");
    tk::tmenuitem* exit = w->mnuMain->item("File", "Exit");
    ASSERT_NE(exit, nullptr);
    EXPECT_EQ(exit->action, items[0]);
}

TEST_F(StartupTest, TabsCsvFixLogArePresentWithCsvActive)
{
    ASSERT_EQ(w->tbwCSV->count(), 3);
    const tk::ttabpage* pages[] = { w->tpgCSV, w->tpgFix, w->tpgLog };
    const char* captions[] = { "CSV", "Fix", "Log" };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(w->tbwCSV->page(i), pages[i]);
        EXPECT_EQ(pages[i]->caption(), captions[i]);
        EXPECT_EQ(pages[i]->taborder(), i + 1);
        EXPECT_FALSE(pages[i]->invisible());
        EXPECT_EQ(w->tbwCSV->tabs()->tabBar()->tabText(i), captions[i]);
        EXPECT_TRUE(w->tbwCSV->tabs()->isTabVisible(i));
    }
    EXPECT_EQ(w->tbwCSV->activepageindex(), 0);
    EXPECT_EQ(w->tbwCSV->tabs()->currentIndex(), 0);
    EXPECT_EQ(w->tbwCSV->tabs()->tabBar()->height(), 24);
}

TEST_F(StartupTest, OnlyStepOneIsShown)
{
    EXPECT_TRUE(w->swStep1->visible());
    EXPECT_TRUE(w->swStep1->isVisible());
    for (tk::twidget* hidden : std::initializer_list<tk::twidget*> { w->swStep2, w->swStep3, w->swStep4, w->swMessages,
             w->sdInputFile, w->sdOutputFile, w->wgFields, w->ieFields, w->ieRecords }) {
        SCOPED_TRACE(hidden->objectName().toStdString());
        EXPECT_FALSE(hidden->visible());
        EXPECT_FALSE(hidden->isVisible());
    }
    // Within step 2 these are shown, so that showing the panel shows them.
    for (tk::twidget* shown : std::initializer_list<tk::twidget*> {
             w->lblFieldNames, w->beInputHeaders, w->lblDateFormat, w->lbDateFormat, w->sgCSV }) {
        SCOPED_TRACE(shown->objectName().toStdString());
        EXPECT_TRUE(shown->visible());
    }
    EXPECT_EQ(w->tlabel1->caption(), "Select CSV input file");
    EXPECT_EQ(w->tlabel5->caption(), "Delimiter");
    EXPECT_EQ(w->btnInput->caption(), "Input");
    EXPECT_TRUE(w->btnInput->isVisible());
    EXPECT_TRUE(w->lbDelimiterIn->isVisible());
}

TEST_F(StartupTest, CaptionsAreAsStored)
{
    const std::pair<tk::tlabel*, const char*> labels[] = {
        { w->tlabel1, "Select CSV input file" },
        { w->tlabel5, "Delimiter" },
        { w->lblFieldNames, "First record is column/field names" },
        { w->tlabel8, "Columns" },
        { w->tlabel6, "Header Columns" },
        { w->lblDateFormat, "Date" },
        { w->tlabel2, "Select output file" },
        { w->tlabel3, "Convert Options" },
        { w->tlabel4, "Convert to:" },
        { w->tlabel7, "Delimiter" },
        { w->lblOutputHeaders, "Include column header record in output file" },
    };
    for (const auto& [label, caption] : labels)
        EXPECT_EQ(label->caption(), caption) << label->objectName().toStdString();
    const std::pair<tk::tbutton*, const char*> buttons[] = {
        { w->btnInput, "Input" },
        { w->btnNext, "Next" },
        { w->btnOutput, "Output" },
        { w->btnConvert, "Convert" },
        { w->btnFixClose, "Close" },
        { w->btnLogClear, "Clear" },
        { w->btnClose, "Close" },
    };
    for (const auto& [button, caption] : buttons)
        EXPECT_EQ(button->caption(), caption) << button->objectName().toStdString();
    EXPECT_EQ(w->rbColumnsAll->caption(), "All");
    EXPECT_EQ(w->rbColumnsSelect->caption(), "Select");
    EXPECT_EQ(w->rbColumnsHomeBank->caption(), "Home Bank");
}

struct ListCase {
    const char* name;
    QStringList entries;
    QString value;
    int itemindex;
    bool selectonly;
};

const ListCase kLists[] = {
    { "lbDelimiterIn", { "Colon", "Comma", "Semi Colon", "Tab" }, "Comma", 1, true },
    { "lbDateFormat", { "mm/dd/yy", "dd/mm/yy", "yy/mm/dd" }, "mm/dd/yy", 0, false },
    { "lbConvertTo", { "CSV", "PayPal/HomeBank", "Tab" }, "CSV", 0, true },
    { "lbDelimiterOut", { "Colon", "Comma", "Semi Colon", "Tab" }, "Colon", 0, false },
};

TEST_F(StartupTest, ListsHoldTheirEntriesAndInitialValues)
{
    for (const auto& c : kLists) {
        SCOPED_TRACE(c.name);
        auto* list = w->findChild<tk::tdropdownlistedit*>(QString::fromLatin1(c.name));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->dropdown().cols(), c.entries);
        EXPECT_EQ(list->value(), c.value);
        EXPECT_EQ(list->dropdown().itemindex(), c.itemindex);
        EXPECT_EQ((list->options() & tk::deo_selectonly) != 0, c.selectonly);
        EXPECT_EQ((list->options() & tk::deo_keydropdown) != 0, c.selectonly);
    }
}

TEST_F(StartupTest, TypingIntoAListIsRefusedOnlyWhereItIsSelectOnly)
{
    const QString typed = QStringLiteral("Pipe");
    for (const auto& c : kLists) {
        SCOPED_TRACE(c.name);
        auto* list = w->findChild<tk::tdropdownlistedit*>(QString::fromLatin1(c.name));
        ASSERT_NE(list, nullptr);
        const bool taken = list->usertype(typed);
        EXPECT_EQ(taken, !c.selectonly);
        EXPECT_EQ(list->value(), c.selectonly ? c.value : typed);
    }
    // No handler is bound to the output lists, so typing there changes nothing else.
    EXPECT_EQ(w->lbConvertTo->value(), "CSV");
    EXPECT_TRUE(dialogs.all.empty());
}

TEST_F(StartupTest, SwitchesRadiosAndColumnCountStartAsStored)
{
    EXPECT_FALSE(w->beInputHeaders->value());
    EXPECT_FALSE(w->beOutputHeaders->value());
    EXPECT_TRUE(w->rbColumnsAll->value());
    EXPECT_FALSE(w->rbColumnsSelect->value());
    EXPECT_FALSE(w->rbColumnsHomeBank->value());
    EXPECT_EQ(w->ieMaxColumns->value(), 1);
    EXPECT_EQ(w->ieMaxColumns->min(), 1);
    EXPECT_FALSE(w->ieMaxColumns->hasmax());
    EXPECT_TRUE(w->sdInputFile->value().isEmpty());
    EXPECT_TRUE(w->sdOutputFile->value().isEmpty());
    EXPECT_EQ(w->fdInputFile->kind, tk::fdk_open);
    EXPECT_EQ(w->fdOutputFile->kind, tk::fdk_save);
}

TEST_F(StartupTest, NoHandlerRunsWhileTheLayoutIsApplied)
{
    // lbConvertToOnChange would set the output delimiter, rbColumnsAllOnChange the column count, Input a Log row.
    EXPECT_EQ(w->lbDelimiterOut->value(), "Colon");
    EXPECT_EQ(w->ieMaxColumns->value(), 1);
    EXPECT_EQ(w->sgLog->rowcount(), 0);
    EXPECT_EQ(w->sgMessages->rowcount(), 0);
    EXPECT_EQ(w->sgCSV->rowcount(), 0);
    EXPECT_EQ(w->sgRecords->rowcount(), 0);
    EXPECT_EQ(w->wgFields->rowcount(), 0);
    EXPECT_FALSE(w->beOutputHeaders->value());
    EXPECT_TRUE(dialogs.all.empty());
    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_FALSE(BLOADING);
    EXPECT_EQ(IHEADERCOLUMNS, 0);
    EXPECT_EQ(IRECORDS, 0);
    EXPECT_TRUE(ICOLUMNS.empty());
    EXPECT_TRUE(SCOLUMNS.empty());
}

TEST_F(StartupTest, EventsAreBoundExactlyAsStored)
{
    EXPECT_TRUE(w->oncreated);
    EXPECT_TRUE(w->mnuMain->item("File", "Exit")->onexecute);
    for (tk::tbutton* b : std::initializer_list<tk::tbutton*> {
             w->btnInput, w->btnNext, w->btnOutput, w->btnConvert, w->btnClose, w->btnFixClose, w->btnLogClear })
        EXPECT_TRUE(b->onexecute) << b->objectName().toStdString();
    for (tk::tbooleanedit* b : std::initializer_list<tk::tbooleanedit*> {
             w->beInputHeaders, w->rbColumnsAll, w->rbColumnsSelect, w->rbColumnsHomeBank })
        EXPECT_TRUE(b->onchange) << b->objectName().toStdString();
    EXPECT_TRUE(w->lbConvertTo->onchange);
    EXPECT_TRUE(w->ieMaxColumns->onsetvalue);

    // Read when a handler needs them: nothing runs when they change.
    EXPECT_FALSE(w->beOutputHeaders->onchange);
    EXPECT_FALSE(w->lbDelimiterIn->onchange);
    EXPECT_FALSE(w->lbDelimiterOut->onchange);
    EXPECT_FALSE(w->lbDateFormat->onchange);
    EXPECT_FALSE(w->ieMaxColumns->onchange);
}

TEST_F(StartupTest, AnUnknownMethodNameFailsLoudly)
{
    EXPECT_THROW(findnotifymethod(*w, "btnInputOnExecuted"), std::logic_error);
    EXPECT_THROW(findsetintegermethod(*w, "ieMaxColumnsOnChange"), std::logic_error);
    EXPECT_THROW(findsetintegermethod(*w, "btnInputOnExecute"), std::logic_error);
    EXPECT_TRUE(findnotifymethod(*w, "btnInputOnExecute"));
}

TEST_F(StartupTest, TypingZeroIntoTheColumnCountIsRefusedBeforeTheHandler)
{
    std::vector<int> offered;
    w->ieMaxColumns->onsetvalue = [&](QObject*, int& value, bool&) { offered.push_back(value); };

    EXPECT_FALSE(w->ieMaxColumns->entertext(QStringLiteral("0")));
    EXPECT_EQ(w->ieMaxColumns->value(), 1);
    EXPECT_TRUE(offered.empty());

    EXPECT_TRUE(w->ieMaxColumns->entertext(QStringLiteral("1")));
    EXPECT_TRUE(w->ieMaxColumns->entertext(QStringLiteral("1000")));
    EXPECT_EQ(offered, (std::vector<int> { 1, 1000 }));
    EXPECT_EQ(w->ieMaxColumns->value(), 1000);
}

TEST_F(StartupTest, MessagesPanelIsLaidOverTheStepsAndHidden)
{
    EXPECT_FALSE(w->swMessages->visible());
    EXPECT_EQ(w->swMessages->bounds_x(), w->swStep1->bounds_x());
    EXPECT_EQ(w->swMessages->right(), w->swStep1->right());
    EXPECT_EQ(w->swMessages->bottom(), w->swStep4->bottom());
    EXPECT_EQ(w->swMessages->bounds_y(), 16);
    // The numbers themselves, taken in the window's own coordinates.
    EXPECT_EQ(w->swMessages->geometry(), QRect(0, 16, 1334, 578 - 16));
    // The grid grows with the panel; the Close button stays at its bottom left.
    EXPECT_EQ(w->sgMessages->geometry(), QRect(16, 24, 1334 - 32, 562 - 24 - 56));
    EXPECT_EQ(w->btnClose->geometry(), QRect(16, 562 - 42, 74, 25));
}

TEST_F(StartupTest, HeaderSwitchesStandEightPixelsRightOfTheirLabels)
{
    EXPECT_EQ(w->beInputHeaders->bounds_x(), w->lblFieldNames->right() + 8);
    EXPECT_EQ(w->beOutputHeaders->bounds_x(), w->lblOutputHeaders->right() + 8);
    EXPECT_EQ(w->beInputHeaders->bounds_y(), 8);
    EXPECT_EQ(w->beOutputHeaders->bounds_y(), 120);
    // The label is as wide as its text, so the switch follows the text and not a stored width.
    EXPECT_GE(
        w->lblFieldNames->bounds_cx(), w->lblFieldNames->fontMetrics().horizontalAdvance(w->lblFieldNames->caption()));
    EXPECT_LT(w->lblFieldNames->bounds_cx(),
        w->lblFieldNames->fontMetrics().horizontalAdvance(w->lblFieldNames->caption()) + 16);
}

class StartupFontTest : public WindowTest, public ::testing::WithParamInterface<double>
{
protected:
    void TearDown() override
    {
        WindowTest::TearDown();
        QApplication::setFont(saved);
    }
    QFont saved = QApplication::font();
};

TEST_P(StartupFontTest, HeaderSwitchesFollowTheirLabelsInAnotherFont)
{
    const int before = w->lblFieldNames->bounds_cx();
    tk::freeforms();
    mainfo = nullptr;
    QFont font = saved;
    if (font.pixelSize() > 0)
        font.setPixelSize(static_cast<int>(font.pixelSize() * GetParam()));
    else
        font.setPointSizeF(font.pointSizeF() * GetParam());
    QApplication::setFont(font);
    tk::application().createform(mainfo);
    w = mainfo;

    if (GetParam() > 1)
        EXPECT_GT(w->lblFieldNames->bounds_cx(), before);
    else
        EXPECT_LT(w->lblFieldNames->bounds_cx(), before);
    EXPECT_EQ(w->beInputHeaders->bounds_x(), w->lblFieldNames->right() + 8);
    EXPECT_EQ(w->beOutputHeaders->bounds_x(), w->lblOutputHeaders->right() + 8);
}

INSTANTIATE_TEST_SUITE_P(Fonts, StartupFontTest, ::testing::Values(2.0, 0.6));

TEST_F(StartupTest, FixTabBeforeAnyListingShowsAnEmptyGridWithItsCornerCaptions)
{
    tk::tstringgrid* g = w->sgRecords;
    EXPECT_EQ(g->datacolcount(), 3);
    EXPECT_EQ(g->rowcount(), 0);
    ASSERT_EQ(g->fixrowcount(), 2);
    ASSERT_EQ(g->fixcolcount(), 2);
    EXPECT_EQ(g->fixcol(-2).width, 59);
    EXPECT_EQ(g->fixrow(-1).height, 21);
    EXPECT_EQ(g->fixrow(-2).height, 21);
    EXPECT_EQ(g->datarowheight, 21);
    ASSERT_EQ(g->fixrow(-1).captionsfix.count(), 2);
    EXPECT_EQ(g->fixcaption(-1, -2), "Record");
    EXPECT_EQ(g->fixcaption(-1, -1), "Fields");
    for (int i = 0; i < g->fixrow(-2).captionsfix.count(); ++i)
        EXPECT_TRUE(g->fixrow(-2).captionsfix[i].isEmpty());
    for (int i = 0; i < g->fixrow(-1).captions.count(); ++i)
        EXPECT_TRUE(g->fixrow(-1).captions[i].isEmpty());
    EXPECT_EQ(g->optionsgrid, unsigned(tk::og_rowinserting | tk::og_rowdeleting));
}

TEST_F(StartupTest, GridsHaveTheirStoredColumnsCaptionsAndOptions)
{
    tk::tstringgrid* csv = w->sgCSV;
    EXPECT_EQ(csv->datacolcount(), 5);
    ASSERT_EQ(csv->fixrowcount(), 1);
    EXPECT_EQ(csv->fixcolcount(), 0);
    EXPECT_EQ(csv->fixrow(-1).height, 20);
    ASSERT_EQ(csv->fixrow(-1).captions.count(), 5);
    EXPECT_EQ(csv->fixrow(-1).captions[0], "item 0");
    for (int i = 1; i < 5; ++i)
        EXPECT_TRUE(csv->fixrow(-1).captions[i].isEmpty());
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(csv->datacol(i).options1, unsigned(tk::co1_autocolwidth | tk::co1_autoheaderwidth));
        EXPECT_EQ(csv->datacol(i).options & tk::co_readonly, 0u);
    }
    EXPECT_EQ(csv->optionsgrid, 0u);

    const unsigned rowediting = tk::og_rowinserting | tk::og_rowdeleting | tk::og_autoappend | tk::og_autofirstrow;
    const std::pair<tk::tstringgrid*, const char*> onecolumn[] = { { w->sgMessages, "Message" }, { w->sgLog, "Log" } };
    for (const auto& [g, caption] : onecolumn) {
        SCOPED_TRACE(caption);
        EXPECT_EQ(g->datacolcount(), 1);
        ASSERT_EQ(g->fixrowcount(), 1);
        EXPECT_EQ(g->fixrow(-1).height, 21);
        ASSERT_EQ(g->fixrow(-1).captions.count(), 1);
        EXPECT_EQ(g->fixrow(-1).captions[0], caption);
        EXPECT_EQ(g->datarowheight, 21);
        EXPECT_EQ(g->optionsgrid, rowediting);
        EXPECT_EQ(g->datacol(0).options1, unsigned(tk::co1_autocolwidth));
    }
    EXPECT_EQ(w->sgMessages->datacol(0).options, unsigned(tk::co_readonly));
    EXPECT_EQ(w->sgLog->datacol(0).options, 0u);
    ASSERT_EQ(w->sgLog->rowcolors.size(), 3u);
    EXPECT_FALSE(w->sgLog->rowcolors[0].isValid());
    EXPECT_EQ(w->sgLog->rowcolors[1], QColor(0, 255, 0));
    EXPECT_EQ(w->sgLog->rowcolors[2], QColor(255, 0, 0));

    EXPECT_EQ(w->wgFields->fixrowcount, 1);
    EXPECT_EQ(w->wgFields->optionsgrid, rowediting);
}

TEST_F(StartupTest, ControlsAreNamedForAssistiveTechnologyByCaptionOrLabel)
{
    const std::pair<QWidget*, const char*> named[] = {
        { w->btnInput->button(), "Input" },
        { w->lbDelimiterIn->combo(), "Delimiter" },
        { w->beInputHeaders->box(), "First record is column/field names" },
        { w->rbColumnsHomeBank->box(), "Home Bank" },
        { w->ieMaxColumns->editor(), "Header Columns" },
        { w->lbDateFormat->combo(), "Date" },
        { w->lbConvertTo->combo(), "Convert to:" },
        { w->lbDelimiterOut->combo(), "Delimiter" },
        { w->beOutputHeaders->box(), "Include column header record in output file" },
        { w->btnClose->button(), "Close" },
        { w->sgLog->view(), "Log" },
    };
    for (const auto& [widget, name] : named)
        EXPECT_EQ(widget->accessibleName(), name);
}

TEST_F(StartupTest, FileExitClosesTheWindowAsClosedByTheUser)
{
    tk::tmenuitem* exit = w->mnuMain->item("File", "Exit");
    ASSERT_NE(exit, nullptr);
    exit->action->trigger();
    EXPECT_EQ(w->modalresultvalue(), tk::mr_windowclosed);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs.all.empty());
}

} // namespace
