/*
 * Tests the toolkit's forms and their support code. This covers how file dialogs remember
 * directories, how nested modals stack, anchors and geometry setters, visibility, labels sized to
 * their captions, tab pages, menus, creating a main form from a registered layout, and closing
 * that form. Forms are built by application().createform from a layout function registered for
 * their type with registerobjectdata, and freeforms in TearDown makes the application usable again
 * for the next test. The close tests feed hand-built XCB client messages to twmclosefilter. They
 * check that a window manager's close arriving inside a tevent::fire handler waits for the
 * outermost handler, then closes the form once and ends the run.
 */
#include "scriptedmodal.h"
#include "toolkit/application.h"
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QDir>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <xcb/xcb.h>

namespace
{

using namespace tk;

TEST(FileDialog, RemembersTheDirectoryOfTheLastAcceptedFileAndCancelKeepsTheFilename)
{
    scriptedmodal dialogs;
    tfiledialog dialog;
    dialog.kind = fdk_open;
    dialog.caption = "Open";
    // Answers are used in queue order, one per execute; a cancel uses up a slot just as a file
    // does.
    dialogs.queueFile("/data/in/first.csv");
    dialogs.queueCancel();
    dialogs.queueFile("/other/second.csv");
    dialogs.queueFile("/x/third.csv");

    EXPECT_EQ(dialog.execute(), mr_ok);
    EXPECT_EQ(dialog.controller.filename, "/data/in/first.csv");
    EXPECT_EQ(dialog.execute(), mr_cancel);
    EXPECT_EQ(dialog.controller.filename, "/data/in/first.csv");
    EXPECT_EQ(dialog.execute(), mr_ok);
    EXPECT_EQ(dialog.execute(), mr_ok);

    ASSERT_EQ(dialogs.dialogs.size(), 4u);
    // The first dialog opens in the current directory. Each later one opens in the directory of
    // the last accepted file, so the dialog after the cancel still opens in "/data/in".
    EXPECT_EQ(dialogs.dialogs[0].directory, QDir::currentPath());
    EXPECT_EQ(dialogs.dialogs[1].directory, "/data/in");
    EXPECT_EQ(dialogs.dialogs[2].directory, "/data/in"); // a cancelled dialog moves nowhere
    EXPECT_EQ(dialogs.dialogs[3].directory, "/other");
    EXPECT_EQ(dialogs.dialogs[0].caption, "Open");
}

TEST(FileDialog, EmptyQueueAnswersCancel)
{
    scriptedmodal dialogs;
    tfiledialog dialog;
    // With nothing queued, execute answers mr_cancel and the filename stays empty.
    EXPECT_EQ(dialog.execute(), mr_cancel);
    EXPECT_TRUE(dialog.controller.filename.isEmpty());
}

TEST(FileDialog, FilenameIsAbsoluteAlsoForARelativeAnswer)
{
    scriptedmodal dialogs;
    tfiledialog dialog;
    dialogs.queueFile("rel/out.csv");
    ASSERT_EQ(dialog.execute(), mr_ok);
    // A relative answer is made absolute against the current directory.
    EXPECT_EQ(dialog.controller.filename, QDir::current().absoluteFilePath("rel/out.csv"));
}

TEST(FileDialog, EachDialogHandsItsKindToTheModalSeam)
{
    scriptedmodal dialogs;
    tfiledialog input;
    tfiledialog output;
    output.kind = fdk_save;
    input.execute();
    output.execute();
    ASSERT_EQ(dialogs.dialogs.size(), 2u);
    // input's kind is never set, so fdk_open is the default.
    EXPECT_EQ(dialogs.dialogs[0].kind, fdk_open);
    EXPECT_EQ(dialogs.dialogs[1].kind, fdk_save);
}

TEST(Modal, ScriptedModalRestoresThePreviousOneAndRecordsInOrder)
{
    scriptedmodal outer;
    {
        // While inner exists it is the current modal. It records both kinds of box in one ordered
        // list, and its destruction makes outer current again.
        scriptedmodal inner;
        showmessage("to inner");
        EXPECT_EQ(&modal(), &inner);
        inner.exceptionBox("boom");
        ASSERT_EQ(inner.all.size(), 2u);
        EXPECT_EQ(inner.all[0].what, scriptedmodal::shown::message);
        EXPECT_EQ(inner.all[1].what, scriptedmodal::shown::exception);
    }
    EXPECT_EQ(&modal(), &outer);
    showmessage("to outer");
    EXPECT_EQ(outer.messages, (std::vector<QString> { "to outer" }));
}

struct AnchorCase {
    const char* name;
    unsigned anchors;
    QRect after; // parent 200 x 100 grown to 260 x 140; widget at 10, 20, 50 x 30
};

class Anchors : public ::testing::TestWithParam<AnchorCase>
{
};

TEST_P(Anchors, WidgetFollowsTheParentEdgesItIsTiedTo)
{
    QWidget parent;
    parent.resize(200, 100);
    auto* w = new twidget(&parent);
    w->setbounds(10, 20, 50, 30);
    w->setanchors(GetParam().anchors);
    parent.show();
    parent.resize(260, 140);
    EXPECT_EQ(w->geometry(), GetParam().after);
}

// The parent grows by 60 x 40. Tied to the right, x becomes 10 + 60 = 70. Tied to left and right,
// the width becomes 50 + 60 = 110. Tied to all sides, the height also becomes 30 + 40 = 70. Tied
// to the bottom, y becomes 20 + 40 = 60.
INSTANTIATE_TEST_SUITE_P(Cases, Anchors,
    ::testing::Values(AnchorCase { "left_top", an_left | an_top, QRect(10, 20, 50, 30) },
        AnchorCase { "right_top", an_right | an_top, QRect(70, 20, 50, 30) },
        AnchorCase { "left_right", an_left | an_right | an_top, QRect(10, 20, 110, 30) },
        AnchorCase { "all_sides", an_left | an_right | an_top | an_bottom, QRect(10, 20, 110, 70) },
        AnchorCase { "left_bottom", an_left | an_bottom, QRect(10, 60, 50, 30) }),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Anchors, ChildrenOfAHiddenPanelFollowItsResizeAtOnce)
{
    QWidget window;
    window.resize(300, 300);
    auto* panel = new tsimplewidget(&window);
    panel->setbounds(0, 0, 200, 100);
    auto* grid = new twidget(panel);
    grid->setbounds(16, 24, 114, 26);
    grid->setanchors(an_left | an_top | an_right | an_bottom);
    auto* button = new twidget(panel);
    button->setbounds(16, 64, 74, 25);
    button->setanchors(an_left | an_bottom);
    // Neither the panel nor the window is ever shown, yet growing the panel by 50 x 50 moves its
    // children at once. The grid becomes 114 + 50 = 164 by 26 + 50 = 76, and the button's y
    // becomes 64 + 50 = 114.
    panel->setright(250);
    panel->setbottom(150);
    EXPECT_EQ(grid->geometry(), QRect(16, 24, 164, 76));
    EXPECT_EQ(button->geometry(), QRect(16, 114, 74, 25));
}

TEST(Geometry, RightAndBottomSettersChangeTheSize)
{
    QWidget window;
    auto* w = new twidget(&window);
    w->setbounds(424, 16, 146, 306);
    // setbounds_x moves the left edge to 8 and keeps the width. setright(770) then makes the width
    // 770 - 8 = 762, and setbottom(578) makes the height 578 - 16 = 562, so right() and bottom()
    // here are edge plus size.
    w->setbounds_x(8);
    w->setright(770);
    w->setbottom(578);
    EXPECT_EQ(w->geometry(), QRect(8, 16, 762, 562));
    EXPECT_EQ(w->right(), 770);
    EXPECT_EQ(w->bottom(), 578);
}

TEST(Visibility, WidgetsInAPanelCountAsVisibleAndPanelsStartHidden)
{
    QWidget window;
    auto* panel = new tsimplewidget(&window);
    auto* label = new tlabel(panel);
    auto* hidden = new tbutton(panel);
    hidden->setvisible(false);
    // visible() reports the widget's own flag, not whether its parents are shown. The label counts
    // as visible inside a hidden panel, while a panel starts hidden.
    EXPECT_FALSE(panel->visible());
    EXPECT_TRUE(label->visible());
    EXPECT_FALSE(hidden->visible());
    window.show();
    panel->setvisible(true);
    EXPECT_TRUE(label->isVisible());
    EXPECT_FALSE(hidden->isVisible());
    EXPECT_TRUE(label->label()->isVisible());
}

TEST(Label, WidthIsTheCaptionsTextWidthAlsoAfterAFontChange)
{
    QWidget window;
    auto* label = new tlabel(&window);
    const QString text = "First record is column/field names";
    label->setcaption(text);
    // The label's width follows its caption's text width, is measured again after setFont, and is
    // not cut down by a smaller stored size.
    EXPECT_EQ(label->bounds_cx(), QFontMetrics(label->font()).horizontalAdvance(text));
    QFont larger = label->font();
    larger.setPointSize(larger.pointSize() * 2);
    label->setFont(larger);
    EXPECT_EQ(label->bounds_cx(), QFontMetrics(larger).horizontalAdvance(text));
    EXPECT_EQ(label->bounds_cy(), QFontMetrics(larger).height());
    label->setbounds(8, 8, 5, 5); // a stored size does not cut the caption
    EXPECT_EQ(label->bounds_cx(), QFontMetrics(larger).horizontalAdvance(text));
}

TEST(Accessibility, NameReachesTheInnerControl)
{
    QWidget window;
    auto* button = new tbutton(&window);
    // Name and description set on the wrapper are forwarded to the inner push button.
    button->setaccessible("Input", "Choose the input file");
    EXPECT_EQ(button->button()->accessibleName(), "Input");
    EXPECT_EQ(button->button()->accessibleDescription(), "Choose the input file");
}

// The pages CSV, Fix and Log in that order.
class TabTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        tabs = new ttabwidget(&window);
        tabs->setbounds(8, 24, 762, 690);
        tabs->settabheight(24);
        for (const char* caption : { "CSV", "Fix", "Log" }) {
            auto* page = new ttabpage(tabs);
            page->setcaption(caption);
            // Constructing a page under the tabs already adds it, so count() here is its own
            // 1-based position: tab orders are 1, 2 and 3.
            page->settaborder(tabs->count());
        }
        window.show();
    }
    QWidget window;
    ttabwidget* tabs = nullptr;
};

TEST_F(TabTest, PagesAreIndexedInTheOrderAdded)
{
    ASSERT_EQ(tabs->count(), 3);
    EXPECT_EQ(tabs->tabs()->tabText(1), "Fix");
    EXPECT_EQ(tabs->page(2)->caption(), "Log");
    EXPECT_EQ(tabs->activepageindex(), 0);
    // Adding a page that is already there is ignored.
    tabs->addpage(tabs->page(1)); // adding again changes nothing
    EXPECT_EQ(tabs->count(), 3);
}

TEST_F(TabTest, InvisiblePageHidesItsTabAndIndexesCountIt)
{
    tabs->page(0)->setinvisible(true);
    // Page 1 has tab order 2, giving index 1. A hidden page keeps its index, so the active index
    // is still 1 although only two tabs can be seen.
    tabs->setactivepageindex(tabs->page(1)->taborder() - 1);
    EXPECT_FALSE(tabs->tabs()->isTabVisible(0));
    EXPECT_EQ(tabs->activepageindex(), 1);
    tabs->page(1)->setinvisible(true);
    tabs->page(0)->setinvisible(false);
    tabs->setactivepageindex(0);
    EXPECT_TRUE(tabs->tabs()->isTabVisible(0));
    EXPECT_FALSE(tabs->tabs()->isTabVisible(1));
    EXPECT_EQ(tabs->activepageindex(), 0);
    EXPECT_EQ(tabs->tabs()->currentWidget(), tabs->page(0));
}

TEST_F(TabTest, ActivePageOutsideThePagesThrowsListError)
{
    // Three pages make 0 to 2 valid indexes.
    EXPECT_THROW(tabs->setactivepageindex(3), EListError);
}

TEST(Menu, ItemRunsOnExecuteThroughTheBoundary)
{
    scriptedmodal dialogs;
    QWidget window;
    auto* menu = new tmainmenuwidget(&window);
    // addmenu returns the new items in order, and item finds the same item again by menu and item
    // caption.
    const auto items = menu->addmenu("File", { "Exit" });
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(menu->item("File", "Exit"), items[0]);
    int runs = 0;
    items[0]->onexecute = [&](QObject* sender) {
        EXPECT_EQ(sender, items[0]);
        if (++runs == 1)
            throw std::runtime_error("menu failed");
    };
    // Triggering the QAction and calling execute both go through the boundary. The first run's
    // exception is shown, and the second run still happens.
    items[0]->action->trigger();
    items[0]->execute();
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { "menu failed" }));
}

// Form type used by the layout below: changes counts onchange calls from both edits, and created
// counts oncreated calls.
class testform : public tmainform
{
public:
    tbooleanedit* sw = nullptr;
    tdropdownlistedit* list = nullptr;
    int changes = 0;
    int created = 0;
};

// A stored layout as the program's is: values first, handlers bound after them.
void testlayout(tmainform& form)
{
    // The cast depends on this layout being registered only for testform, so createform always
    // hands it a testform.
    auto& f = static_cast<testform&>(form);
    f.setcaption("Test");
    f.resize(300, 200);
    f.options = fo_main | fo_terminateonclose | fo_screencentered;
    f.sw = new tbooleanedit(&f);
    f.sw->setvalue(true);
    f.list = new tdropdownlistedit(&f);
    f.list->setentries({ "a", "b" });
    f.list->dropdown().setitemindex(1);
    f.sw->onchange = [&f](QObject*) { ++f.changes; };
    f.list->onchange = [&f](QObject*) { ++f.changes; };
    f.oncreated = [&f](QObject*) { ++f.created; };
}

// The comma expression registers the layout during static initialization and leaves a bool that
// tests can assert.
const bool registered = (registerobjectdata(typeid(testform), testlayout), true);

class FormTest : public ::testing::Test
{
protected:
    void TearDown() override { freeforms(); }
    scriptedmodal dialogs;
};

TEST_F(FormTest, CreateFormAppliesTheLayoutWithoutHandlersThenFiresOnCreatedOnce)
{
    ASSERT_TRUE(registered);
    testform* form = nullptr;
    // createform fills the pointer with the new form. changes stays 0 because the layout binds
    // handlers after setting values, oncreated runs exactly once after the layout, and the form is
    // shown at its stored size.
    application().createform(form);
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->caption(), "Test");
    EXPECT_TRUE(form->sw->value());
    EXPECT_EQ(form->list->value(), "b");
    EXPECT_EQ(form->changes, 0);
    EXPECT_EQ(form->created, 1);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(300, 200));
}

TEST_F(FormTest, ScreenCentredFormIsCentredOnTheScreen)
{
    testform* form = nullptr;
    application().createform(form);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A Manhattan distance of up to 2 pixels between the centres is allowed for rounding. The
    // streamed text prints both geometries if the check fails.
    EXPECT_LE((form->frameGeometry().center() - screen.center()).manhattanLength(), 2)
        << form->frameGeometry().x() << "," << form->frameGeometry().y() << " " << form->frameGeometry().width() << "x"
        << form->frameGeometry().height() << " in " << screen.width() << "x" << screen.height();
}

TEST_F(FormTest, ClosingTheMainFormFromCodeEndsTheRun)
{
    testform* form = nullptr;
    application().createform(form);
    // The close is queued with a zero timeout so that it runs inside run's event loop, which must
    // then return.
    QTimer::singleShot(0, form, [form] { form->close(mr_windowclosed); });
    application().run(); // returns only when terminated
    EXPECT_EQ(form->modalresultvalue(), mr_windowclosed);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.all.empty()); // nothing asked
}

TEST_F(FormTest, ClosingTheWindowAsTheWindowManagerDoesEndsTheRun)
{
    testform* form = nullptr;
    application().createform(form);
    // QWidget::close bypasses the toolkit's close(result), the way a window manager's close does,
    // yet the result must still be mr_windowclosed.
    QTimer::singleShot(0, form, [form] { form->QWidget::close(); });
    application().run();
    EXPECT_EQ(form->modalresultvalue(), mr_windowclosed);
}

TEST_F(FormTest, ClosingTheMainFormWhileNoRunIsOnLeavesLaterLoopsRunning)
{
    testform* form = nullptr;
    application().createform(form);
    // The form is closed before any run. A nested event loop opened afterwards must still work,
    // and the later run returns at once.
    form->close(mr_windowclosed);
    // A dialog's loop, as one opened by the next handler.
    bool ran = false;
    QEventLoop loop;
    QTimer::singleShot(0, &loop, [&] {
        ran = true;
        loop.quit();
    });
    loop.exec();
    EXPECT_TRUE(ran);
    application().run(); // returns at once: the run ended before it began
}

TEST_F(FormTest, ApplicationIsUsableAgainAfterFreeForms)
{
    // Three rounds of create, close, run and freeforms check that freeforms leaves the application
    // ready for the next form.
    for (int round = 0; round < 3; ++round) {
        testform* form = nullptr;
        application().createform(form);
        EXPECT_EQ(form->created, 1);
        form->close(mr_windowclosed);
        application().run();
        freeforms();
    }
}

TEST_F(FormTest, ErrorInOnCreatedIsShownAndTheFormStays)
{
    struct failingform : testform {
    };
    // The local type gets its own layout, which only binds an oncreated that throws; the exception
    // is shown and the form stays open.
    registerobjectdata(typeid(failingform),
        [](tmainform& form) { form.oncreated = [](QObject*) { throw std::runtime_error("created failed"); }; });
    failingform* form = nullptr;
    application().createform(form);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { "created failed" }));
}

// Answers like the scripted stand-in and runs onmessage while a message box is up, as a user acts then.
class boxhook : public scriptedmodal
{
public:
    std::function<void()> onmessage;
    // The text is recorded first, and onmessage then runs while the box counts as open.
    void showMessage(const QString& text) override
    {
        scriptedmodal::showMessage(text);
        if (onmessage)
            onmessage();
    }
};

// Atoms as an X server hands them out; any numbers do, as long as the filter is made with the same.
constexpr std::uint32_t wmprotocols = 301;
constexpr std::uint32_t wmdeletewindow = 302;

// Builds a client message the way the ICCCM shapes a close request: format 32, the message type
// atom, and the protocol atom in the first data word.
xcb_client_message_event_t clientmessage(WId window, std::uint32_t type, std::uint32_t protocol)
{
    xcb_client_message_event_t message {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = static_cast<xcb_window_t>(window);
    message.type = type;
    message.data.data32[0] = protocol;
    return message;
}

bool filtered(xcb_client_message_event_t message)
{
    // The filter is built with the same two atoms the messages use. A true return means the filter
    // consumed the event, so Qt never sees it.
    twmclosefilter filter(wmprotocols, wmdeletewindow);
    qintptr result = 0;
    return filter.nativeEventFilter("xcb_generic_event_t", &message, &result);
}

// The window manager's close of the form, as the X server hands it to the application.
void askclose(tmainform& form)
{
    // The filter is expected to take the message; the WmCloseFilter test shows it does so only
    // inside a handler.
    EXPECT_TRUE(filtered(clientmessage(form.internalWinId(), wmprotocols, wmdeletewindow)));
}

class CloseDuringHandler : public ::testing::Test
{
protected:
    void TearDown() override { freeforms(); }
    boxhook dialogs;
};

TEST_F(CloseDuringHandler, WaitsForTheBoxAndTheHandlerThenClosesTheForm)
{
    testform* form = nullptr;
    application().createform(form);
    // The window manager's close arrives while the first message box is up, inside the handler.
    dialogs.onmessage = [&] { askclose(*form); };
    bool openafterbox = false;
    tevent::fire([&] {
        showmessage("Converted 3 records");
        // Immediately after the box, the form must still be open and the run not ended, so the
        // second box is still shown. Only after fire returns is the form closed with
        // mr_windowclosed and the run ended.
        openafterbox = form->isVisible() && !application().terminated();
        showmessage("and one box more");
    });
    EXPECT_TRUE(openafterbox);
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->modalresultvalue(), mr_windowclosed);
    EXPECT_TRUE(application().terminated());
    application().run(); // returns at once: the run was ended
}

TEST_F(CloseDuringHandler, InANestedHandlerWaitsForTheOutermostAndClosesOnce)
{
    testform* form = nullptr;
    application().createform(form);
    bool openafterinner = false;
    tevent::fire([&] {
        // A close is asked inside the inner handler and again in the outer one. The form is still
        // open after the inner handler returns and closes exactly once, after the outermost.
        tevent::fire([&] { askclose(*form); });
        askclose(*form);
        openafterinner = form->isVisible();
    });
    EXPECT_TRUE(openafterinner);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(application().terminated());
    application().run();
}

TEST(WmCloseFilter, LeavesToQtWhatIsNoWindowManagerCloseOfAFormDuringAHandler)
{
    struct message {
        const char* what;
        bool inhandler;
        std::uint32_t type;
        std::uint32_t protocol;
        bool ofform;
    };
    // Each case differs in one point from a close the filter takes, so each must be passed on to
    // Qt and must neither close the form nor end the run.
    const message messages[] = {
        { "a close outside any handler, which Qt carries out", false, wmprotocols, wmdeletewindow, true },
        { "another protocol of the window manager", true, wmprotocols, wmdeletewindow + 1, true },
        { "another kind of client message", true, wmprotocols + 7, wmdeletewindow, true },
        { "a close of a window that is no form", true, wmprotocols, wmdeletewindow, false },
    };
    scriptedmodal dialogs;
    testform* form = nullptr;
    application().createform(form);
    for (const message& m : messages) {
        // Adding 1000 gives a window id that does not belong to the form.
        const WId window = m.ofform ? form->internalWinId() : form->internalWinId() + 1000;
        // Starting from true makes a case fail if offer never runs.
        bool taken = true;
        const auto offer = [&] { taken = filtered(clientmessage(window, m.type, m.protocol)); };
        if (m.inhandler)
            tevent::fire(offer);
        else
            offer();
        EXPECT_FALSE(taken) << m.what;
        EXPECT_TRUE(form->isVisible()) << m.what;
        EXPECT_FALSE(application().terminated()) << m.what;
    }
    // This test has no fixture TearDown, so it frees the forms itself.
    freeforms();
}

} // namespace
