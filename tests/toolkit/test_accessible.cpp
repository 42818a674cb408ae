/*
 * Checks, through Qt's accessibility layer, what assistive technology learns from the toolkit's
 * widgets. The radios of a group box must report the radio-button role, their caption without the
 * mnemonic ampersand and their checked state, and their toggle action must run the same ordering
 * of onchange calls as a click. A plain switch stays a check box, and a main form reports as a
 * window named by its caption. Every query goes through the accessible helper, which records a
 * failure when Qt hands back no interface.
 */
#include "toolkit/form.h"
#include "toolkit/widgets.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace
{

using namespace tk;

// EXPECT_NE is used because ASSERT macros need a void function; a null interface is still
// returned, and the callers that read several properties from it check it again with ASSERT_NE.
QAccessibleInterface* accessible(QObject* object)
{
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    EXPECT_NE(iface, nullptr);
    return iface;
}

// Three radios of a group box, as a stored layout makes them: the first on.
class AccessibleRadios : public ::testing::Test
{
protected:
    void SetUp() override
    {
        group = new tgroupbox(window.get());
        for (const char* caption : { "All", "Select", "Home &Bank" }) {
            auto* radio = new tbooleaneditradio(group);
            radio->setcaption(QString::fromLatin1(caption));
            radios.push_back(radio);
        }
        // The first radio is set on before any handler is bound, so setup itself records nothing
        // and calls starts empty in every test.
        radios[0]->setvalue(true);
        // Each handler records its radio's index and that radio's value at the moment of the call,
        // so a test can check both the order and the state seen partway through.
        for (std::size_t i = 0; i < radios.size(); ++i)
            radios[i]->onchange = [this, i](QObject*) { calls.emplace_back(static_cast<int>(i), radios[i]->value()); };
    }
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    tgroupbox* group = nullptr;
    std::vector<tbooleaneditradio*> radios;
    std::vector<std::pair<int, bool>> calls;
};

TEST_F(AccessibleRadios, EachRadioIsARadioButtonWithItsCaptionAndCheckedState)
{
    // The ampersand of "Home &Bank" marks a mnemonic and must not appear in the spoken name.
    const char* const names[] = { "All", "Select", "Home Bank" };
    for (std::size_t i = 0; i < radios.size(); ++i) {
        // The interface is taken from the inner box widget, which carries the role and state, not
        // from the radio wrapper.
        QAccessibleInterface* iface = accessible(radios[i]->box());
        ASSERT_NE(iface, nullptr);
        EXPECT_EQ(iface->role(), QAccessible::RadioButton) << names[i];
        EXPECT_EQ(iface->text(QAccessible::Name), QString::fromLatin1(names[i]));
        EXPECT_TRUE(iface->state().checkable);
        EXPECT_EQ(bool(iface->state().checked), i == 0) << names[i];
    }
}

TEST_F(AccessibleRadios, AnAccessibleNameGivenToTheBoxIsWhatIsSpoken)
{
    // A name set on the wrapper must reach the box and replace the caption.
    radios[1]->setAccessibleName(QStringLiteral("Select columns"));
    EXPECT_EQ(accessible(radios[1]->box())->text(QAccessible::Name), QStringLiteral("Select columns"));
}

// Assistive technology presses a radio the way a click does: the others go off first, in the group's order.
TEST_F(AccessibleRadios, ToggleActionRunsTheGroupsOwnOrder)
{
    window->show();
    QAccessibleInterface* iface = accessible(radios[2]->box());
    QAccessibleActionInterface* actions = iface->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    actions->doAction(QAccessibleActionInterface::toggleAction());
    // Only radio 0 was on, yet radio 1 also gets an off call, and both come before radio 2 goes
    // on, in group order.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>> { { 0, false }, { 1, false }, { 2, true } }));
    EXPECT_TRUE(iface->state().checked);
    EXPECT_FALSE(accessible(radios[0]->box())->state().checked);

    calls.clear();
    // Radio 2 is on at this point, so pressing it must fire nothing.
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_TRUE(calls.empty()) << "pressing the radio that is on does nothing";
}

TEST_F(AccessibleRadios, DisabledRadioOffersNoActionAndIgnoresOne)
{
    window->show();
    radios[1]->setEnabled(false);
    QAccessibleInterface* iface = accessible(radios[1]->box());
    // A disabled box must not list the toggle action, and invoking it anyway must leave every
    // value and the calls list untouched.
    EXPECT_FALSE(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    iface->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(radios[0]->value());
}

TEST(AccessibleSwitch, PlainSwitchStaysACheckBox)
{
    QWidget window;
    auto* sw = new tbooleanedit(&window);
    EXPECT_EQ(accessible(sw->box())->role(), QAccessible::CheckBox);
}

TEST(AccessibleForm, MainFormIsATopLevelFrameNamedByItsCaption)
{
    tmainform form;
    form.setcaption(QStringLiteral("Nodrell"));
    QAccessibleInterface* iface = accessible(&form);
    ASSERT_NE(iface, nullptr);
    EXPECT_EQ(iface->role(), QAccessible::Window);
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Nodrell"));
}

} // namespace
