/*
 * Exercises the toolkit's edits (switch, radio, button, integer edit, drop-down list and string
 * display) through code assignment and through simulated user input. In these tests, assigning
 * from code fires onchange even when the value is unchanged, while user actions pass through a
 * boundary that catches exceptions and reports them to the current modal, whose recorded messages
 * and exceptions the tests inspect. Setting a radio of a group box fires the other radios of the
 * group first, in creation order, and then the one that was set. Integer entry checks the range
 * and then asks onsetvalue before storing. Out-of-range list and grid indexes throw EListError
 * with a fixed message.
 */
#include "scriptedmodal.h"
#include "toolkit/widgets.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

namespace
{

using namespace tk;

// A parent for the widgets of one test; freed with them.
class EditTest : public ::testing::Test
{
protected:
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // Constructing this makes it the current modal until it is destroyed, so message and exception
    // boxes raised during a test are recorded in it instead of shown.
    scriptedmodal dialogs;
};

TEST_F(EditTest, SwitchFiresOnChangeOnEveryAssignmentAlsoWhenUnchanged)
{
    auto* sw = new tbooleanedit(window.get());
    std::vector<bool> seen;
    // The sender passed to onchange must be the switch itself, not its inner box.
    sw->onchange = [&](QObject* sender) {
        EXPECT_EQ(sender, sw);
        seen.push_back(sw->value());
    };
    // Equal consecutive values each fire: five assignments give five calls.
    for (const bool v : { false, false, true, true, false })
        sw->setvalue(v);
    EXPECT_EQ(seen, (std::vector<bool> { false, false, true, true, false }));
}

TEST_F(EditTest, SwitchShowsAValueSetBeforeItsHandlerIsBoundWithoutFiring)
{
    auto* sw = new tbooleanedit(window.get());
    // Set before onchange is bound: nothing is counted, but the box must already show the value.
    sw->setvalue(true);
    int calls = 0;
    sw->onchange = [&](QObject*) { ++calls; };
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sw->box()->isChecked());
}

TEST_F(EditTest, UserClickOnSwitchTogglesAndFires)
{
    window->show();
    auto* sw = new tbooleanedit(window.get());
    sw->setbounds(0, 0, 20, 20);
    std::vector<bool> seen;
    sw->onchange = [&](QObject*) { seen.push_back(sw->value()); };
    // Two clicks toggle on and then off, firing once each with the new value.
    sw->box()->click();
    sw->box()->click();
    EXPECT_EQ(seen, (std::vector<bool> { true, false }));
    EXPECT_FALSE(sw->box()->isChecked());
}

// Three radios of one group box that record every onchange with the value each had at that moment.
class RadioTest : public EditTest
{
public:
    // One onchange as seen by a handler: the radio's index and its value at that moment. The
    // defaulted == lets EXPECT_EQ compare whole vectors.
    struct call {
        int radio;
        bool value;
        bool operator==(const call&) const = default;
    };

protected:
    void SetUp() override
    {
        group = new tgroupbox(window.get());
        for (int i = 0; i < 3; ++i) {
            auto* radio = new tbooleaneditradio(group);
            // Radios sit side by side 70 pixels apart, at x = 6, 76 and 146.
            radio->setbounds_x(6 + 70 * i);
            radios.push_back(radio);
        }
        radios[0]->setvalue(true); // as a stored layout does: before anything is bound
        for (int i = 0; i < 3; ++i)
            radios[static_cast<std::size_t>(i)]->onchange = [this, i](QObject*) {
                calls.push_back({ i, radios[static_cast<std::size_t>(i)]->value() });
            };
    }
    std::vector<bool> values() const { return { radios[0]->value(), radios[1]->value(), radios[2]->value() }; }
    tgroupbox* group = nullptr;
    std::vector<tbooleaneditradio*> radios;
    std::vector<call> calls;
};

// One scripted assignment: which radio gets which value, the group state it starts from, the
// onchange calls it must produce and the values afterwards.
struct RadioCase {
    const char* name;
    int radio;
    bool value;
    std::vector<bool> before; // set silently first
    std::vector<RadioTest::call> calls;
    std::vector<bool> after;
};

class RadioOrder : public RadioTest, public ::testing::WithParamInterface<RadioCase>
{
};

TEST_P(RadioOrder, SettingARadioFromCodeFiresTheOthersFirstInStoredOrder)
{
    const RadioCase& c = GetParam();
    // Handlers are taken off with std::exchange so the silent pre-state records nothing, then put
    // back before the measured assignment.
    std::vector<tnotifyevent> handlers;
    for (tbooleaneditradio* radio : radios)
        handlers.push_back(std::exchange(radio->onchange, nullptr));
    // Only true entries are applied. This relies on setting a radio on turning the others off: for
    // {false, false, true}, setting radio 2 clears the radio 0 that SetUp turned on.
    for (std::size_t i = 0; i < 3; ++i)
        if (c.before[i])
            radios[i]->setvalue(true);
    for (std::size_t i = 0; i < 3; ++i)
        radios[i]->onchange = handlers[i];
    radios[static_cast<std::size_t>(c.radio)]->setvalue(c.value);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(values(), c.after);
}

// first_on_again shows that, unlike a user click, a code assignment to the radio already on still
// fires the others' off calls and its own. off_only_itself shows that setting a radio off touches
// only that radio and leaves none on.
INSTANTIATE_TEST_SUITE_P(Cases, RadioOrder,
    ::testing::Values(RadioCase { "last_on", 2, true, { true, false, false },
                          { { 0, false }, { 1, false }, { 2, true } }, { false, false, true } },
        RadioCase { "first_on_again", 0, true, { true, false, false }, { { 1, false }, { 2, false }, { 0, true } },
            { true, false, false } },
        RadioCase { "middle_on", 1, true, { false, false, true }, { { 0, false }, { 2, false }, { 1, true } },
            { false, true, false } },
        RadioCase { "off_only_itself", 0, false, { true, false, false }, { { 0, false } }, { false, false, false } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RadioTest, UserClickOnTheRadioAlreadyOnDoesNothing)
{
    window->show();
    // A click on the radio that is already on must change nothing and fire nothing, in contrast to
    // first_on_again.
    radios[0]->box()->click();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(values(), (std::vector<bool> { true, false, false }));
    EXPECT_TRUE(radios[0]->box()->isChecked());
}

TEST_F(RadioTest, UserClickOnAnotherRadioRunsTheGroupOrder)
{
    window->show();
    radios[1]->box()->click();
    // With radio 0 on, a click on radio 1 turns 0 off and then 2 off in group order, and only then
    // turns 1 on.
    EXPECT_EQ(calls, (std::vector<call> { { 0, false }, { 2, false }, { 1, true } }));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(radios[static_cast<std::size_t>(i)]->box()->isChecked(), i == 1);
}

TEST_F(RadioTest, GroupListsRadiosInCreationOrderEvenWhenRaised)
{
    // raise changes the stacking order of the group's children, but radios() must still return the
    // radios in creation order.
    radios[0]->raise();
    EXPECT_EQ(group->radios(), radios);
}

TEST_F(RadioTest, ErrorInANestedOnChangeEndsTheUserClickAtTheBoundary)
{
    window->show();
    // Radio 0's handler is the first one a click on radio 2 reaches, so its throw ends the chain
    // before any call is recorded; the boundary shows the text once.
    radios[0]->onchange = [](QObject*) { throw std::runtime_error("List index (7) out of bounds"); };
    radios[2]->box()->click();
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { "List index (7) out of bounds" }));
    EXPECT_TRUE(calls.empty()); // the error ended the handler before radio 1 and 2 were reached
    // Whatever state the interrupted click leaves behind, each box must show exactly its radio's
    // value.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(radios[i]->box()->isChecked(), radios[i]->value());
}

TEST_F(EditTest, ErrorInNestedOnChangeTravelsOutOfTheCodeAssignment)
{
    auto* inner = new tbooleanedit(window.get());
    auto* outer = new tbutton(window.get());
    // The throw passes out of inner->setvalue uncaught, so the rest of onexecute is skipped and
    // the exception is shown once, by the button's boundary.
    inner->onchange = [](QObject*) { throw std::runtime_error("nested"); };
    bool after = false;
    outer->onexecute = [&](QObject*) {
        inner->setvalue(true);
        after = true;
    };
    outer->button()->click();
    EXPECT_FALSE(after);
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { "nested" }));
}

TEST_F(EditTest, ExceptionFromAButtonShowsTheBoxAndTheNextClickStillWorks)
{
    auto* button = new tbutton(window.get());
    int clicks = 0;
    button->onexecute = [&](QObject* sender) {
        EXPECT_EQ(sender, button);
        // Only the first click throws. The second must still run, and exactly one box is recorded,
        // of kind exception.
        if (++clicks == 1)
            throw std::runtime_error("first click fails");
    };
    button->button()->click();
    button->button()->click();
    EXPECT_EQ(clicks, 2);
    ASSERT_EQ(dialogs.all.size(), 1u);
    EXPECT_EQ(dialogs.all[0].what, scriptedmodal::shown::exception);
    EXPECT_EQ(dialogs.all[0].text, "first click fails");
}

TEST_F(EditTest, ExceptionOfAnUnknownKindIsShownToo)
{
    auto* button = new tbutton(window.get());
    // A thrown int, which is not a std::exception, must still be caught at the boundary and shown.
    button->onexecute = [](QObject*) { throw 42; };
    button->button()->click();
    EXPECT_EQ(dialogs.exceptions.size(), 1u);
}

TEST_F(EditTest, ButtonClickedWithTheMouseRunsOnExecute)
{
    // The window is sized and shown so that QTest::mouseClick, which clicks the widget's centre by
    // default, lands on a button that has real geometry.
    window->resize(200, 100);
    window->show();
    auto* button = new tbutton(window.get());
    button->setbounds(8, 8, 82, 25);
    int clicks = 0;
    button->onexecute = [&](QObject*) { ++clicks; };
    QTest::mouseClick(button->button(), Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
}

// One typed entry: the text, onsetvalue's answer, the range (max 0 means no max), the expected
// return of entertext and the resulting value, whether the handler ran, whether a message box
// refused the entry, and an optional default.
struct IntegerCase {
    const char* name;
    QString typed;
    bool accept; // what onsetvalue answers
    int min;
    int max; // 0: none
    bool taken;
    int value;
    bool handlerCalled;
    bool refusedWithMessage;
    std::optional<int> valuedefault = std::nullopt; // what an emptied edit enters
};

class IntegerEntry : public EditTest, public ::testing::WithParamInterface<IntegerCase>
{
};

TEST_P(IntegerEntry, TypedValueIsRangeCheckedThenOfferedToOnSetValue)
{
    const IntegerCase& c = GetParam();
    auto* edit = new tintegeredit(window.get());
    edit->setmin(c.min);
    if (c.max)
        edit->setmax(c.max);
    if (c.valuedefault)
        edit->setvaluedefault(*c.valuedefault);
    // Every case starts from 5, so a refused entry shows as the value staying 5 and the editor
    // text being put back to "5".
    edit->setvalue(5);
    bool called = false;
    int changes = 0;
    // The handler only records that it ran and answers through accept; it leaves the offered value
    // as typed.
    edit->onsetvalue = [&](QObject*, int&, bool& accept) {
        called = true;
        accept = c.accept;
    };
    edit->onchange = [&](QObject*) { ++changes; };
    EXPECT_EQ(edit->entertext(c.typed), c.taken);
    EXPECT_EQ(edit->value(), c.value);
    // The editor text must match the value afterwards, also after a refusal.
    EXPECT_EQ(edit->editor()->text(), QString::number(c.value));
    EXPECT_EQ(called, c.handlerCalled);
    // onchange fires once if the entry is taken and not at all otherwise.
    EXPECT_EQ(changes, c.taken ? 1 : 0);
    EXPECT_EQ(dialogs.messages.size(), c.refusedWithMessage ? 1u : 0u);
}

// The cases fix the order of steps. The text is trimmed, so " 8 " gives 8. Text that is not a
// number, or empty text without a default, is refused with a message. The range check comes before
// onsetvalue: in below_min the handler never runs. A refusal by the handler shows no message. An
// empty entry enters valuedefault, which passes the same range check: default_below_min (default
// 0, min 1) and default_above_max (default 20, max 10) are refused with a message.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerEntry,
    ::testing::Values(IntegerCase { "accepted", "7", true, 1, 0, true, 7, true, false },
        IntegerCase { "at_min", "1", true, 1, 0, true, 1, true, false },
        IntegerCase { "below_min", "0", true, 1, 0, false, 5, false, true },
        IntegerCase { "negative_below_min", "-3", true, 1, 0, false, 5, false, true },
        IntegerCase { "above_max", "11", true, 1, 10, false, 5, false, true },
        IntegerCase { "at_max", "10", true, 1, 10, true, 10, true, false },
        IntegerCase { "no_max_takes_large", "2000000", true, 1, 0, true, 2000000, true, false },
        IntegerCase { "handler_refuses", "7", false, 1, 0, false, 5, true, false },
        IntegerCase { "not_a_number", "x", true, 1, 0, false, 5, false, true },
        IntegerCase { "empty", "", true, 1, 0, false, 5, false, true },
        IntegerCase { "blanks_around", " 8 ", true, 1, 0, true, 8, true, false },
        IntegerCase { "empty_enters_the_default", "", true, 1, 0, true, 1, true, false, 1 },
        IntegerCase { "blanks_enter_the_default", "   ", true, 1, 0, true, 1, true, false, 1 },
        IntegerCase { "handler_refuses_the_default", "", false, 1, 0, false, 5, true, false, 1 },
        IntegerCase { "default_below_min", "", true, 1, 0, false, 5, false, true, 0 },
        IntegerCase { "default_above_max", "", true, 1, 10, false, 5, false, true, 20 },
        IntegerCase { "typed_text_wins_over_the_default", "3", true, 1, 0, true, 3, true, false, 1 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EditTest, RangeRefusalUsesTheToolkitsOwnPlainMessage)
{
    auto* edit = new tintegeredit(window.get());
    edit->setmin(1);
    edit->setvalue(1);
    edit->entertext("0");
    // The refusal text for min 1 is this fixed sentence, recorded by the current modal.
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { "Value must be at least 1" }));
}

TEST_F(EditTest, OnSetValueMayChangeTheTypedValue)
{
    auto* edit = new tintegeredit(window.get());
    // onsetvalue gets the value by reference and may replace it: "9" is typed, and 3 is stored.
    edit->onsetvalue = [](QObject*, int& v, bool&) { v = 3; };
    EXPECT_TRUE(edit->entertext("9"));
    EXPECT_EQ(edit->value(), 3);
}

TEST_F(EditTest, CodeAssignmentSkipsRangeCheckAndOnSetValueButFiresOnChange)
{
    auto* edit = new tintegeredit(window.get());
    edit->setmin(1);
    edit->setmax(10);
    bool checked = false;
    int changes = 0;
    edit->onsetvalue = [&](QObject*, int&, bool&) { checked = true; };
    edit->onchange = [&](QObject*) { ++changes; };
    // Code assignments skip both the range check and onsetvalue. Here 0 is below min, 50 is above
    // max, and the repeated 0 still fires, giving three changes and no message.
    edit->setvalue(0);
    edit->setvalue(0);
    edit->setvalue(50);
    EXPECT_EQ(edit->value(), 50);
    EXPECT_FALSE(checked);
    EXPECT_EQ(changes, 3);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(EditTest, TypingIntoTheEditorAndPressingEnterEntersTheValueAndEmptyingItTheDefault)
{
    window->show();
    auto* edit = new tintegeredit(window.get());
    edit->setbounds(0, 0, 60, 25);
    edit->setmin(1);
    edit->setvaluedefault(1);
    edit->setvalue(1);
    std::vector<int> offered;
    edit->onsetvalue = [&](QObject*, int& v, bool&) { offered.push_back(v); };
    edit->editor()->setFocus();
    edit->editor()->selectAll();
    QTest::keyClicks(edit->editor(), "4");
    QTest::keyClick(edit->editor(), Qt::Key_Return);
    edit->editor()->selectAll();
    QTest::keyClicks(edit->editor(), "0");
    QTest::keyClick(edit->editor(), Qt::Key_Return);
    // "0" failed the range check before onsetvalue, so only 4 was offered; one message was shown
    // and the editor was put back to "4".
    EXPECT_EQ(offered, (std::vector<int> { 4 }));
    EXPECT_EQ(edit->value(), 4);
    EXPECT_EQ(edit->editor()->text(), "4");
    EXPECT_EQ(dialogs.messages.size(), 1u);
    edit->editor()->selectAll();
    QTest::keyClick(edit->editor(), Qt::Key_Backspace);
    QTest::keyClick(edit->editor(), Qt::Key_Return);
    // Emptying the editor and pressing Return enters the default 1, which is offered to onsetvalue
    // like typed text and shows no message.
    EXPECT_EQ(offered, (std::vector<int> { 4, 1 }));
    EXPECT_EQ(edit->value(), 1);
    EXPECT_EQ(edit->editor()->text(), "1");
    EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(EditTest, ErrorInOnSetValueFromTheEditorReachesTheBoundaryAndRestoresTheText)
{
    window->show();
    auto* edit = new tintegeredit(window.get());
    edit->setvalue(2);
    edit->onsetvalue = [](QObject*, int&, bool&) { throw std::runtime_error("boom"); };
    edit->editor()->setFocus();
    edit->editor()->selectAll();
    QTest::keyClicks(edit->editor(), "6");
    QTest::keyClick(edit->editor(), Qt::Key_Return);
    // The exception from onsetvalue is caught at the editor's boundary; the value stays 2, and the
    // typed "6" is replaced by "2".
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { "boom" }));
    EXPECT_EQ(edit->value(), 2);
    EXPECT_EQ(edit->editor()->text(), "2");
}

TEST_F(EditTest, IntegerGridValuesOutsideTheRowsThrowListError)
{
    auto* edit = new tintegeredit(window.get());
    // Two rows make 0 and 1 valid. Both the getter and the setter throw EListError for -1 and 2,
    // and the message names the row.
    edit->griddata().resize(2);
    edit->setgridvalue(1, 9);
    EXPECT_EQ(edit->gridvalue(1), 9);
    for (const int row : { -1, 2 }) {
        try {
            edit->gridvalue(row);
            ADD_FAILURE() << row;
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index (" + std::to_string(row) + ") out of bounds");
        }
        EXPECT_THROW(edit->setgridvalue(row, 1), EListError);
    }
}

// A list edit with the four delimiter names that records each onchange with the value at that moment.
class ListTest : public EditTest
{
protected:
    void SetUp() override
    {
        list = new tdropdownlistedit(window.get());
        list->setentries({ "Colon", "Comma", "Semi Colon", "Tab" });
        // Index 1 ("Comma") is chosen before onchange is bound, so seen starts empty.
        list->dropdown().setitemindex(1);
        list->onchange = [this](QObject* sender) {
            EXPECT_EQ(sender, list);
            seen.push_back(list->value());
        };
    }
    tdropdownlistedit* list = nullptr;
    std::vector<QString> seen;
};

TEST_F(ListTest, ItemIndexFiresEveryTimeAlsoForTheChosenEntry)
{
    // Choosing the entry that is already chosen fires again, each time.
    list->dropdown().setitemindex(1);
    list->dropdown().setitemindex(1);
    list->dropdown().setitemindex(3);
    EXPECT_EQ(seen, (std::vector<QString> { "Comma", "Comma", "Tab" }));
    EXPECT_EQ(list->dropdown().itemindex(), 3);
    EXPECT_EQ(list->combo()->currentText(), "Tab");
}

TEST_F(ListTest, ValueFromCodeFiresEveryTimeAlsoForTextOutsideTheEntries)
{
    list->setvalue("Comma");
    list->setvalue("Comma");
    // Text outside the entries is taken from code, and the item index becomes -1.
    list->setvalue("|");
    EXPECT_EQ(seen, (std::vector<QString> { "Comma", "Comma", "|" }));
    EXPECT_EQ(list->value(), "|");
    EXPECT_EQ(list->dropdown().itemindex(), -1);
}

TEST_F(ListTest, ItemIndexOutsideTheEntriesThrowsAndKeepsTheValue)
{
    // With four entries only 0 to 3 are valid. Here -1 throws, unlike a value outside the entries,
    // which gives index -1. Neither throw changes the value or fires onchange.
    for (const int index : { -1, 4 }) {
        try {
            list->dropdown().setitemindex(index);
            ADD_FAILURE() << index;
        } catch (const EListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index (" + std::to_string(index) + ") out of bounds");
        }
    }
    EXPECT_EQ(list->value(), "Comma");
    EXPECT_TRUE(seen.empty());
}

TEST_F(ListTest, SelectOnlyRefusesTypedTextAndTheComboIsNotEditable)
{
    // deo_selectonly makes the combo non-editable and makes usertype refuse typed text by
    // returning false.
    list->setoptions(deo_selectonly | deo_keydropdown);
    EXPECT_FALSE(list->combo()->isEditable());
    EXPECT_FALSE(list->usertype("Pipe"));
    EXPECT_EQ(list->value(), "Comma");
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(list->combo()->currentText(), "Comma");
}

TEST_F(ListTest, TypedTextBecomesTheValueAsTyped)
{
    EXPECT_TRUE(list->combo()->isEditable());
    // Typed text is kept exactly as typed; it is not matched to the entry "Semi Colon".
    EXPECT_TRUE(list->usertype("semi colon"));
    EXPECT_EQ(list->value(), "semi colon");
    EXPECT_EQ(seen, (std::vector<QString> { "semi colon" }));
}

TEST_F(ListTest, TypingIntoTheComboAndPressingEnterCommitsOnce)
{
    window->show();
    list->setbounds(0, 0, 120, 25);
    QLineEdit* editor = list->combo()->lineEdit();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    editor->selectAll();
    QTest::keyClicks(editor, "Pipe");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(seen, (std::vector<QString> { "Pipe" }));
    EXPECT_EQ(list->value(), "Pipe");
    // Return commits once, firing one onchange, and adds no entry to the combo.
    EXPECT_EQ(list->combo()->count(), 4); // typed text is no new entry
}

TEST_F(ListTest, UserChoiceInTheComboGoesThroughTheBoundary)
{
    list->setoptions(deo_selectonly);
    list->onchange = [](QObject*) { throw std::runtime_error("handler failed"); };
    // Emitting activated(2) imitates a user's choice. The value is already "Semi Colon" when the
    // handler's exception is caught at the boundary.
    emit list->combo()->activated(2);
    EXPECT_EQ(list->value(), "Semi Colon");
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { "handler failed" }));
}

TEST_F(ListTest, ChoosingTheChosenEntryInTheComboFiresAgain)
{
    list->setoptions(deo_selectonly);
    // userchoose and activated for the current index each fire, giving two "Comma" calls.
    list->userchoose(1);
    emit list->combo()->activated(1);
    EXPECT_EQ(seen, (std::vector<QString> { "Comma", "Comma" }));
}

TEST_F(ListTest, EntriesAddedThroughTheControllerReachTheCombo)
{
    // An entry appended through the dropdown controller makes index 4 valid and shows up as a
    // fifth combo item.
    list->dropdown().cols().append("Pipe");
    list->dropdown().setitemindex(4);
    EXPECT_EQ(list->combo()->count(), 5);
    EXPECT_EQ(list->value(), "Pipe");
}

TEST_F(EditTest, StringDisplayShowsItsValue)
{
    auto* disp = new tstringdisp(window.get());
    disp->setcolor(Qt::white);
    disp->setvalue("/tmp/a.csv");
    EXPECT_EQ(disp->value(), "/tmp/a.csv");
    // The value is passed unchanged to the inner label's text.
    EXPECT_EQ(disp->label()->text(), "/tmp/a.csv");
}

} // namespace
