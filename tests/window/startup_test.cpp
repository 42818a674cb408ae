/*
 * Tests the main form as it stands right after creation, before any handler has run. LayoutDump
 * walks the component tree in stored order and writes one indented line per component: kind,
 * place, anchors, visibility, spoken names, captions, values, options and bound events.
 * LayoutIsTheReviewedOne compares this text line by line with a golden file, or rewrites that file
 * when NODRELL_UPDATE_GOLDEN is set. Other tests check that each member is the component of its
 * name, that only select-only lists refuse typing, that creation ran no handler, that unknown
 * handler names throw, and that the messages panel and header switches stand where the stored
 * numbers and the font put them. StartupFontTest builds a new form under a scaled application font
 * and puts the font back in TearDown.
 */
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

namespace
{

using StartupTest = WindowTest;

// A toolkit object, but not the control inside a widget (a radio's box is the toolkit's own kind too).
bool isComponent(const QObject* o)
{
    // The control inside a component also has a tk:: class name, so it is left out when it is its
    // owner's inner(); otherwise each such control would be listed twice.
    const auto* owner = qobject_cast<const tk::twidget*>(o->parent());
    return QString::fromLatin1(o->metaObject()->className()).startsWith(QLatin1String("tk::"))
        && !(owner && owner->inner() == o);
}

// The layout's components under a parent, in the order they were stored.
std::vector<QObject*> layoutChildren(const QObject* parent)
{
    // Only direct children are searched, so each component appears under its own parent; any other
    // Qt object in between is looked through, and its components are taken in its place.
    std::vector<QObject*> found;
    for (QObject* c : parent->findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        if (isComponent(c)) {
            found.push_back(c);
        } else {
            // A Qt widget the toolkit put in between, e.g. a tab widget's stack of pages.
            const auto inner = layoutChildren(c);
            found.insert(found.end(), inner.begin(), inner.end());
        }
    return found;
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

QString bits(unsigned value, std::initializer_list<std::pair<unsigned, const char*>> names)
{
    // Each flag is named in the order of the list and then cleared, and whatever bits remain are
    // printed as one number. For example, value 11 with names a=1 and b=2 gives "a|b|8", while 0
    // gives "-".
    QStringList set;
    for (const auto& [bit, name] : names)
        if (value & bit) {
            set << QString::fromLatin1(name);
            value &= ~bit;
        }
    if (value)
        set << QString::number(value);
    return set.isEmpty() ? QStringLiteral("-") : set.join(QLatin1Char('|'));
}

QString captions(const tk::tcaptionlist& list)
{
    // Each caption is quoted and the list is bracketed, e.g. ["x","y"]; an empty list gives [].
    QStringList out;
    for (int i = 0; i < list.count(); ++i)
        out << quoted(list[i]);
    return QLatin1Char('[') + out.join(QLatin1Char(',')) + QLatin1Char(']');
}

QString colour(const QColor& c)
{
    // An invalid colour is printed as none, so an unset row colour stands out from a set one.
    return c.isValid() ? c.name() : QStringLiteral("none");
}

// What the user and assistive technology get of a component, one line each, indented under its parent.
// Sizes that follow the font (a label's, and a switch's place beside its label) are left out; the tests
// after this one hold them against the text.
class LayoutDump
{
public:
    // Writes the form's own line at depth 0 and its components from depth 1; the text builds up in
    // m_out, so each instance is meant for a single call.
    QString of(tmainfo& form)
    {
        line(0,
            QStringLiteral("form %1 %2x%3 options=%4%5%6")
                .arg(quoted(form.caption()))
                .arg(form.width())
                .arg(form.height())
                .arg(bits(form.options,
                    { { tk::fo_main, "main" }, { tk::fo_terminateonclose, "terminateonclose" },
                        { tk::fo_screencentered, "screencentered" } }))
                .arg(form.isVisible() ? " shown" : "")
                .arg(form.oncreated ? " on=created" : ""));
        for (QObject* c : layoutChildren(&form))
            component(1, c);
        return m_out;
    }

private:
    // Two spaces of indent per level.
    void line(int depth, const QString& text) { m_out += QString(2 * depth, QLatin1Char(' ')) + text + '\n'; }

    void component(int depth, QObject* c)
    {
        // mid(4) drops the "tk::" prefix from the class name.
        QString text = c->objectName() + QLatin1Char(' ') + QString::fromLatin1(c->metaObject()->className()).mid(4);
        if (auto* widget = qobject_cast<tk::twidget*>(c))
            text += geometry(*widget) + spoken(*widget);
        text += details(c);
        line(depth, text);
        if (auto* grid = qobject_cast<tk::tstringgrid*>(c))
            gridLines(depth + 1, *grid);
        if (auto* menu = qobject_cast<tk::tmainmenuwidget*>(c))
            for (QAction* m : menu->menubar()->actions()) {
                QStringList items;
                for (QAction* item : m->menu()->actions())
                    items << quoted(item->text());
                line(depth + 1, QStringLiteral("menu %1 items=[%2]").arg(quoted(m->text()), items.join(',')));
            }
        // A tab widget's pages are listed through page(i) in tab order, and the early return keeps
        // them from being listed a second time through the page stack.
        if (auto* tabs = qobject_cast<tk::ttabwidget*>(c)) {
            for (int i = 0; i < tabs->count(); ++i)
                component(depth + 1, tabs->page(i));
            return;
        }
        for (QObject* child : layoutChildren(c))
            component(depth + 1, child);
    }

    // A label's size follows its text, and a switch beside a label takes its x and size from that
    // label; both are left out here, shown as "?" or omitted, because other tests check them
    // against the text.
    static QString geometry(const tk::twidget& w)
    {
        QString text;
        const bool followsText = qobject_cast<const tk::tlabel*>(&w) != nullptr;
        const bool besideLabel
            = qobject_cast<const tk::tbooleanedit*>(&w) && !qobject_cast<const tk::tbooleaneditradio*>(&w);
        // A page stands where its tab widget puts it.
        if (!qobject_cast<const tk::ttabpage*>(&w))
            text += besideLabel ? QStringLiteral(" at ?,%1").arg(w.bounds_y())
                                : QStringLiteral(" at %1,%2").arg(w.bounds_x()).arg(w.bounds_y());
        if (!followsText && !besideLabel)
            text += QStringLiteral(" %1x%2").arg(w.bounds_cx()).arg(w.bounds_cy());
        text += QStringLiteral(" anchors=")
            + bits(w.anchors(),
                { { tk::an_left, "left" }, { tk::an_top, "top" }, { tk::an_right, "right" },
                    { tk::an_bottom, "bottom" } });
        // "in-hidden-parent" marks a component that is set visible but is not on screen because a
        // parent is hidden.
        text += w.isVisible() ? QStringLiteral(" shown")
            : w.visible()     ? QStringLiteral(" in-hidden-parent")
                              : QStringLiteral(" hidden");
        return text;
    }

    // The name assistive technology reads, on the component and on the Qt control inside that takes the
    // focus; the description is the layout name on both.
    static QString spoken(const tk::twidget& w)
    {
        QString text;
        if (!w.accessibleName().isEmpty())
            text += QStringLiteral(" spoken=") + quoted(w.accessibleName());
        if (w.accessibleDescription() != w.objectName())
            text += QStringLiteral(" description=") + quoted(w.accessibleDescription());
        const QWidget* inner = w.inner();
        if (auto* grid = qobject_cast<const tk::tstringgrid*>(&w))
            inner = grid->view();
        if (auto* menu = qobject_cast<const tk::tmainmenuwidget*>(&w))
            inner = menu->menubar();
        // A control inside that takes the focus must be named; a label's or a frame's text speaks for itself.
        const bool focusable = inner && inner->focusPolicy() != Qt::NoFocus;
        // A focusable inner control with no name prints as inner-spoken="", so a missing spoken
        // name shows up in the diff.
        if (inner && inner->accessibleName() != w.accessibleName() && (focusable || !inner->accessibleName().isEmpty()))
            text += QStringLiteral(" inner-spoken=") + quoted(inner->accessibleName());
        if (inner && !inner->accessibleDescription().isEmpty() && inner->accessibleDescription() != w.objectName())
            text += QStringLiteral(" inner-description=") + quoted(inner->accessibleDescription());
        return text;
    }

    // The casts do not exclude each other: a radio also passes the tbooleanedit cast, so its line
    // gives both its caption and its value.
    static QString details(QObject* c)
    {
        QString text;
        if (auto* l = qobject_cast<tk::tlabel*>(c))
            text += QStringLiteral(" caption=") + quoted(l->caption());
        if (auto* b = qobject_cast<tk::tbutton*>(c))
            text += QStringLiteral(" caption=") + quoted(b->caption()) + (b->onexecute ? " on=execute" : "");
        if (auto* r = qobject_cast<tk::tbooleaneditradio*>(c))
            text += QStringLiteral(" caption=") + quoted(r->caption());
        if (auto* b = qobject_cast<tk::tbooleanedit*>(c))
            text += QStringLiteral(" value=%1").arg(b->value() ? "on" : "off") + (b->onchange ? " on=change" : "");
        if (auto* i = qobject_cast<tk::tintegeredit*>(c))
            text += QStringLiteral(" value=%1 min=%2 max=%3 default=%4")
                        .arg(i->value())
                        .arg(i->min())
                        .arg(i->hasmax() ? QString::number(i->max()) : QStringLiteral("none"))
                        .arg(i->hasvaluedefault() ? QString::number(i->valuedefault()) : QStringLiteral("none"))
                + (i->onchange ? " on=change" : "") + (i->onsetvalue ? " on=setvalue" : "");
        if (auto* l = qobject_cast<tk::tdropdownlistedit*>(c)) {
            QStringList entries;
            for (const QString& e : l->dropdown().cols())
                entries << quoted(e);
            text += QStringLiteral(" entries=[%1] value=%2 index=%3 options=%4")
                        .arg(entries.join(','), quoted(l->value()))
                        .arg(l->dropdown().itemindex())
                        .arg(bits(l->options(),
                            { { tk::deo_selectonly, "selectonly" }, { tk::deo_keydropdown, "keydropdown" } }))
                + (l->onchange ? " on=change" : "");
        }
        if (auto* d = qobject_cast<tk::tstringdisp*>(c))
            text += QStringLiteral(" value=") + quoted(d->value());
        if (auto* p = qobject_cast<tk::ttabpage*>(c))
            text += QStringLiteral(" caption=%1 taborder=%2%3")
                        .arg(quoted(p->caption()))
                        .arg(p->taborder())
                        .arg(p->invisible() ? " invisible" : "");
        // Hidden tabs are marked, and both the active page index and the tab bar's current index
        // are printed, so a mismatch between them shows.
        if (auto* t = qobject_cast<tk::ttabwidget*>(c)) {
            QStringList tabs;
            for (int i = 0; i < t->tabs()->count(); ++i)
                tabs << quoted(t->tabs()->tabBar()->tabText(i)) + (t->tabs()->isTabVisible(i) ? "" : "(hidden)");
            text += QStringLiteral(" tabs=[%1] active=%2 current=%3 tabheight=%4")
                        .arg(tabs.join(','))
                        .arg(t->activepageindex())
                        .arg(t->tabs()->currentIndex())
                        .arg(t->tabs()->tabBar()->height());
        }
        if (auto* g = qobject_cast<tk::twidgetgrid*>(c))
            text += QStringLiteral(" rows=%1 fixrows=%2 options=%3")
                        .arg(g->rowcount())
                        .arg(g->fixrowcount)
                        .arg(gridOptions(g->optionsgrid));
        if (auto* m = qobject_cast<tk::tmenuitem*>(c))
            text += QStringLiteral(" caption=") + quoted(m->caption) + (m->onexecute ? " on=execute" : "");
        if (auto* f = qobject_cast<tk::tfiledialog*>(c))
            text += f->kind == tk::fdk_open ? QStringLiteral(" kind=open") : QStringLiteral(" kind=save");
        return text;
    }

    // Used for both string grids and widget grids.
    static QString gridOptions(unsigned options)
    {
        return bits(options,
            { { tk::og_rowinserting, "rowinserting" }, { tk::og_rowdeleting, "rowdeleting" },
                { tk::og_autoappend, "autoappend" }, { tk::og_autofirstrow, "autofirstrow" } });
    }

    void gridLines(int depth, tk::tstringgrid& g)
    {
        QStringList rowColours;
        for (const QColor& c : g.rowcolors)
            rowColours << colour(c);
        line(depth,
            QStringLiteral("rows=%1 rowheight=%2 options=%3 rowcolors=[%4]")
                .arg(g.rowcount())
                .arg(g.datarowheight)
                .arg(gridOptions(g.optionsgrid), rowColours.join(',')));
        for (int i = 0; i < g.datacolcount(); ++i)
            line(depth,
                QStringLiteral("datacol %1 width=%2 options=%3 options1=%4")
                    .arg(i)
                    .arg(g.datacol(i).width)
                    .arg(bits(g.datacol(i).options, { { tk::co_readonly, "readonly" } }),
                        bits(g.datacol(i).options1,
                            { { tk::co1_autocolwidth, "autocolwidth" },
                                { tk::co1_autoheaderwidth, "autoheaderwidth" } })));
        // Fixed rows and columns use negative indices from -1 down; two fixed rows are listed as
        // -1 and -2.
        for (int i = -1; i >= -g.fixrowcount(); --i)
            line(depth,
                QStringLiteral("fixrow %1 height=%2 captions=%3 captionsfix=%4")
                    .arg(i)
                    .arg(g.fixrow(i).height)
                    .arg(captions(g.fixrow(i).captions), captions(g.fixrow(i).captionsfix)));
        for (int i = -1; i >= -g.fixcolcount(); --i)
            line(depth,
                QStringLiteral("fixcol %1 width=%2 captions=%3")
                    .arg(i)
                    .arg(g.fixcol(i).width)
                    .arg(captions(g.fixcol(i).captions)));
    }

    QString m_out;
};

// The reviewed copy lives beside this file (the build names its place).
std::filesystem::path goldenLayout()
{
    // The path of the golden file, set by the build as a macro.
    return NODRELL_MAIN_LAYOUT;
}

// The stored layout as the user meets it, against a reviewed copy: names, kinds and nesting in their stored
// order, places, anchors, what is shown, captions, values, list entries, grid columns and captions, options,
// spoken names and the events bound. A change to the layout shows here as a diff to review;
// NODRELL_UPDATE_GOLDEN=1 writes the new copy for that review.
TEST_F(StartupTest, LayoutIsTheReviewedOne)
{
    const QString dump = LayoutDump().of(*w);
    // After rewriting the copy the test skips, so a run that writes it is never counted as a pass.
    if (std::getenv("NODRELL_UPDATE_GOLDEN")) {
        QFile out(QString::fromStdString(goldenLayout().string()));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(dump.toUtf8());
        GTEST_SKIP() << "wrote " << goldenLayout() << "; review it with git diff";
    }
    QFile in(QString::fromStdString(goldenLayout().string()));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << goldenLayout();
    const QString golden = QString::fromUtf8(in.readAll());
    // Both texts end in a newline, so both lists end in the same empty element.
    const QStringList got = dump.split('\n');
    const QStringList want = golden.split('\n');
    // The first line that differs, with its neighbours, says more than two pages of text.
    for (qsizetype i = 0; i < std::max(got.size(), want.size()); ++i) {
        // A line that one side lacks is shown as <end>, so a dump that is longer or shorter than
        // the copy fails at its first extra line.
        const QString g = i < got.size() ? got[i] : QStringLiteral("<end>");
        const QString e = i < want.size() ? want[i] : QStringLiteral("<end>");
        ASSERT_EQ(g.toStdString(), e.toStdString()) << "line " << i + 1 << " of " << goldenLayout();
    }
}

// Members are bound by name; a member pointing at another component of the same kind would pass every
// look at the layout.
TEST_F(StartupTest, EveryMemberIsTheComponentOfItsName)
{
    const std::pair<const char*, QObject*> members[] = {
        { "tbwCSV", w->tbwCSV },
        { "tpgCSV", w->tpgCSV },
        { "swStep1", w->swStep1 },
        { "tlabel1", w->tlabel1 },
        { "tlabel5", w->tlabel5 },
        { "lbDelimiterIn", w->lbDelimiterIn },
        { "btnInput", w->btnInput },
        { "sdInputFile", w->sdInputFile },
        { "swStep2", w->swStep2 },
        { "lblFieldNames", w->lblFieldNames },
        { "beInputHeaders", w->beInputHeaders },
        { "tlabel8", w->tlabel8 },
        { "gbColumns", w->gbColumns },
        { "rbColumnsAll", w->rbColumnsAll },
        { "rbColumnsSelect", w->rbColumnsSelect },
        { "rbColumnsHomeBank", w->rbColumnsHomeBank },
        { "tlabel6", w->tlabel6 },
        { "ieMaxColumns", w->ieMaxColumns },
        { "lblDateFormat", w->lblDateFormat },
        { "lbDateFormat", w->lbDateFormat },
        { "btnNext", w->btnNext },
        { "sgCSV", w->sgCSV },
        { "swStep3", w->swStep3 },
        { "tlabel2", w->tlabel2 },
        { "btnOutput", w->btnOutput },
        { "sdOutputFile", w->sdOutputFile },
        { "swStep4", w->swStep4 },
        { "tlabel3", w->tlabel3 },
        { "tlabel4", w->tlabel4 },
        { "lbConvertTo", w->lbConvertTo },
        { "tlabel7", w->tlabel7 },
        { "lbDelimiterOut", w->lbDelimiterOut },
        { "lblOutputHeaders", w->lblOutputHeaders },
        { "beOutputHeaders", w->beOutputHeaders },
        { "btnConvert", w->btnConvert },
        { "tpgFix", w->tpgFix },
        { "sgRecords", w->sgRecords },
        { "btnFixClose", w->btnFixClose },
        { "tpgLog", w->tpgLog },
        { "sgLog", w->sgLog },
        { "btnLogClear", w->btnLogClear },
        { "mnuMain", w->mnuMain },
        { "swMessages", w->swMessages },
        { "btnClose", w->btnClose },
        { "sgMessages", w->sgMessages },
        { "wgFields", w->wgFields },
        { "ieFields", w->ieFields },
        { "ieRecords", w->ieRecords },
        { "fdInputFile", w->fdInputFile },
        { "fdOutputFile", w->fdOutputFile },
    };
    // Besides the name check, findChild returns the first object with that name, so another
    // component of the same name found before the member makes this fail.
    for (const auto& [name, member] : members) {
        ASSERT_NE(member, nullptr) << name;
        EXPECT_EQ(member->objectName(), QString::fromLatin1(name));
        EXPECT_EQ(w->findChild<QObject*>(QString::fromLatin1(name)), member) << name;
    }
    // The group's radios in their order, and the File > Exit item bound to the first action of the
    // first menu.
    EXPECT_EQ(w->gbColumns->radios(),
        (std::vector<tk::tbooleaneditradio*> { w->rbColumnsAll, w->rbColumnsSelect, w->rbColumnsHomeBank }));
    EXPECT_EQ(
        w->mnuMain->item("File", "Exit")->action, w->mnuMain->menubar()->actions().at(0)->menu()->actions().at(0));
}

// What a select-only list refuses, a free one takes as typed.
TEST_F(StartupTest, TypingIntoAListIsRefusedOnlyWhereItIsSelectOnly)
{
    const QString typed = QStringLiteral("Pipe");
    for (auto* list : w->findChildren<tk::tdropdownlistedit*>()) {
        SCOPED_TRACE(list->objectName().toStdString());
        // usertype reports whether the text was taken; a select-only list keeps its previous
        // value.
        const bool selectonly = list->options() & tk::deo_selectonly;
        const QString before = list->value();
        EXPECT_EQ(list->usertype(typed), !selectonly);
        EXPECT_EQ(list->value(), selectonly ? before : typed);
    }
    // No handler is bound to the output lists, so typing there changes nothing else.
    EXPECT_EQ(w->lbConvertTo->value(), "CSV");
    // Typing opened no dialog.
    EXPECT_TRUE(dialogs.all.empty());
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
    // The globals and counters are still at their zero values, as no load has started.
    EXPECT_FALSE(w->beOutputHeaders->value());
    EXPECT_TRUE(dialogs.all.empty());
    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_FALSE(BLOADING);
    EXPECT_EQ(IHEADERCOLUMNS, 0);
    EXPECT_EQ(IRECORDS, 0);
    EXPECT_TRUE(ICOLUMNS.empty());
    EXPECT_TRUE(SCOLUMNS.empty());
}

TEST_F(StartupTest, AnUnknownMethodNameFailsLoudly)
{
    // A misspelt name, a set-integer name looked up as a notify method, and a notify name looked
    // up as a set-integer method all throw rather than return an empty handler; only the right
    // name with the right kind returns one.
    EXPECT_THROW(findnotifymethod(*w, "btnInputOnExecuted"), std::logic_error);
    EXPECT_THROW(findsetintegermethod(*w, "ieMaxColumnsOnChange"), std::logic_error);
    EXPECT_THROW(findsetintegermethod(*w, "btnInputOnExecute"), std::logic_error);
    EXPECT_TRUE(findnotifymethod(*w, "btnInputOnExecute"));
}

TEST_F(StartupTest, TypingZeroIntoTheColumnCountIsRefusedBeforeTheHandler)
{
    std::vector<int> offered;
    // Records every value passed to the hook, to show whether the edit let it through.
    w->ieMaxColumns->onsetvalue = [&](QObject*, int& value, bool&) { offered.push_back(value); };

    // "0" is refused before the hook runs, and the value stays 1.
    EXPECT_FALSE(w->ieMaxColumns->entertext(QStringLiteral("0")));
    EXPECT_EQ(w->ieMaxColumns->value(), 1);
    EXPECT_TRUE(offered.empty());

    EXPECT_TRUE(w->ieMaxColumns->entertext(QStringLiteral("1")));
    EXPECT_TRUE(w->ieMaxColumns->entertext(QStringLiteral("1000")));
    // Both accepted values reached the hook in the order they were typed.
    EXPECT_EQ(offered, (std::vector<int> { 1, 1000 }));
    EXPECT_EQ(w->ieMaxColumns->value(), 1000);
}

TEST_F(StartupTest, MessagesPanelIsLaidOverTheStepsAndHidden)
{
    EXPECT_FALSE(w->swMessages->visible());
    // The panel shares its left and right edges with step 1 and its bottom with step 4, so when
    // shown it covers all the steps.
    EXPECT_EQ(w->swMessages->bounds_x(), w->swStep1->bounds_x());
    EXPECT_EQ(w->swMessages->right(), w->swStep1->right());
    EXPECT_EQ(w->swMessages->bottom(), w->swStep4->bottom());
    EXPECT_EQ(w->swMessages->bounds_y(), 16);
    // The numbers themselves, taken in the window's own coordinates.
    EXPECT_EQ(w->swMessages->geometry(), QRect(0, 16, 1334, 578 - 16));
    // The grid grows with the panel; the Close button stays at its bottom left.
    EXPECT_EQ(w->sgMessages->geometry(), QRect(16, 24, 1334 - 32, 562 - 24 - 56));
    // The button's top is at 562 − 42, and with its height of 25 its bottom sits 17 pixels above
    // the panel's bottom.
    EXPECT_EQ(w->btnClose->geometry(), QRect(16, 562 - 42, 74, 25));
}

TEST_F(StartupTest, HeaderSwitchesStandEightPixelsRightOfTheirLabels)
{
    // Eight pixels of gap; the y values of 8 and 120 are the stored ones.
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
    // Puts the application font back, so later tests create their forms at the original size.
    void TearDown() override
    {
        WindowTest::TearDown();
        QApplication::setFont(saved);
    }
    // Taken when the fixture object is built, before the test scales the font.
    QFont saved = QApplication::font();
};

TEST_P(StartupFontTest, HeaderSwitchesFollowTheirLabelsInAnotherFont)
{
    const int before = w->lblFieldNames->bounds_cx();
    // Every form is freed and mainfo cleared, so createform builds a new form under the new font.
    tk::freeforms();
    mainfo = nullptr;
    QFont font = saved;
    // A font set in pixels has a positive pixelSize and is scaled by that; otherwise its point
    // size is scaled. For example, 2.0 doubles the size.
    if (font.pixelSize() > 0)
        font.setPixelSize(static_cast<int>(font.pixelSize() * GetParam()));
    else
        font.setPointSizeF(font.pointSizeF() * GetParam());
    QApplication::setFont(font);
    tk::application().createform(mainfo);
    w = mainfo;

    // A larger font gives a wider label and a smaller one a narrower label, while the switches
    // keep their 8-pixel gap.
    if (GetParam() > 1)
        EXPECT_GT(w->lblFieldNames->bounds_cx(), before);
    else
        EXPECT_LT(w->lblFieldNames->bounds_cx(), before);
    EXPECT_EQ(w->beInputHeaders->bounds_x(), w->lblFieldNames->right() + 8);
    EXPECT_EQ(w->beOutputHeaders->bounds_x(), w->lblOutputHeaders->right() + 8);
}

// One larger and one smaller font, so the switches are shown to follow their labels both ways.
INSTANTIATE_TEST_SUITE_P(Fonts, StartupFontTest, ::testing::Values(2.0, 0.6));

TEST_F(StartupTest, FileExitClosesTheWindowAsClosedByTheUser)
{
    tk::tmenuitem* exit = w->mnuMain->item("File", "Exit");
    ASSERT_NE(exit, nullptr);
    // Triggering the Exit action hides the form with the same result as closing the window, and
    // opens no dialog.
    exit->action->trigger();
    EXPECT_EQ(w->modalresultvalue(), tk::mr_windowclosed);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(dialogs.all.empty());
}

} // namespace
