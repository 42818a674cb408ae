/*
 * Checks what the main window exposes to Qt's accessibility layer. It covers the window's role and
 * name, the roles and spoken names of the column-mode radio buttons and header switches, and the
 * order of change handlers when a screen reader toggles a mode. Interfaces are queried on each
 * edit's box(), the widget that is actually shown.
 */
#include "columns_support.h"
#include "window_fixture.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <string>
#include <vector>

namespace
{

class AccessibleWindow : public WindowTest
{
protected:
    // EXPECT rather than ASSERT because gtest's ASSERT macros need a void function. A null
    // interface is recorded and still returned.
    static QAccessibleInterface* accessible(QObject* object)
    {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
        EXPECT_NE(iface, nullptr);
        return iface;
    }
    // The checked state of each mode, in radios() order (All, Select, Home Bank).
    std::vector<bool> checked() const
    {
        std::vector<bool> states;
        for (tk::tbooleaneditradio* radio : w->gbColumns->radios())
            states.push_back(accessible(radio->box())->state().checked);
        return states;
    }
};

TEST_F(AccessibleWindow, MainWindowIsAFrameNamedNodrell)
{
    QAccessibleInterface* iface = accessible(w);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Nodrell"));
}

TEST_F(AccessibleWindow, ColumnModesAreRadioButtonsInTheirGroupsOrderAndSwitchesCheckBoxes)
{
    std::vector<QString> spoken;
    for (tk::tbooleaneditradio* radio : w->gbColumns->radios()) {
        QAccessibleInterface* iface = accessible(radio->box());
        EXPECT_EQ(iface->role(), QAccessible::RadioButton) << radio->objectName().toStdString();
        EXPECT_TRUE(iface->state().checkable);
        spoken.push_back(iface->text(QAccessible::Name));
    }
    EXPECT_EQ(spoken,
        (std::vector<QString> { QStringLiteral("All"), QStringLiteral("Select"), QStringLiteral("Home Bank") }));
    // On a fresh window, All is the mode that is on.
    EXPECT_EQ(checked(), (std::vector<bool> { true, false, false }));
    for (tk::tbooleanedit* sw : { w->beInputHeaders, w->beOutputHeaders })
        EXPECT_EQ(accessible(sw->box())->role(), QAccessible::CheckBox) << sw->objectName().toStdString();
}

// A screen reader that presses Select reaches the same handlers, in the same order, as a click.
TEST_F(AccessibleWindow, ToggleActionOnAModeRunsItsPresetAfterTheOthersGoOff)
{
    inputBytes(csvOfWidth(5));
    ASSERT_TRUE(BFILEISCLEAN);
    std::vector<std::string> calls;
    for (tk::tbooleaneditradio* radio : w->gbColumns->radios()) {
        // The old handler is copied by value before it is replaced, so the wrapper can call it
        // without calling itself.
        const tk::tnotifyevent handler = radio->onchange;
        radio->onchange = [&calls, radio, handler](QObject* sender) {
            calls.push_back(radio->objectName().toStdString() + (radio->value() ? " on" : " off"));
            handler(sender);
        };
    }
    QAccessibleActionInterface* actions = accessible(w->rbColumnsSelect->box())->actionInterface();
    ASSERT_NE(actions, nullptr);
    actions->doAction(QAccessibleActionInterface::toggleAction());

    // Both other modes report off before Select reports on, matching the order a mouse click
    // produces.
    EXPECT_EQ(calls, (std::vector<std::string> { "rbColumnsAll off", "rbColumnsHomeBank off", "rbColumnsSelect on" }));
    EXPECT_EQ(checked(), (std::vector<bool> { false, true, false }));
    // The Select preset empties each of the five selection cells and sets the count to the preview
    // width.
    EXPECT_EQ(selectionRow(w->sgCSV), std::vector<QString>(5));
    EXPECT_EQ(w->ieMaxColumns->value(), 5);
    EXPECT_TRUE(dialogs.exceptions.empty());
}

} // namespace
