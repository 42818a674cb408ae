/*
 * Checks what happens when the max-columns count is deleted and Enter is pressed: the edit offers
 * the value 1 to its onsetvalue check, and each column mode then either takes it or refuses it
 * with a message. The parameterised test wraps that check so it can record every value offered
 * before the real check runs. It then compares the messages, the count kept, the edit's text, the
 * Log and the step shown. A second test converts with the emptied count to show that this count is
 * the one that reaches the output.
 */
#include "columns_support.h"
#include "convert_road.h"

#include <QTest>
#include <ostream>
#include <vector>

namespace
{

// One case: the width of the generated input, the mode to turn on, the count that mode leaves, the
// count after emptying, and the messages expected.
struct EmptiedCount {
    const char* name;
    int width;
    mode on;
    int before; // the count the mode left
    int after;
    std::vector<QString> messages;
};

void PrintTo(const EmptiedCount& c, std::ostream* os)
{
    *os << c.name;
}

class EmptiedCountTest : public ConvertRoad, public ::testing::WithParamInterface<EmptiedCount>
{
protected:
    // Deletes the count's text and presses Enter, as the user does.
    void emptyAndEnter()
    {
        QLineEdit* editor = w->ieMaxColumns->editor();
        editor->setFocus();
        editor->selectAll();
        QTest::keyClick(editor, Qt::Key_Backspace);
        // Backspace on the full selection must leave the text empty, or Enter would commit a value
        // other than the emptied one.
        ASSERT_TRUE(editor->text().isEmpty());
        QTest::keyClick(editor, Qt::Key_Return);
    }
};

// The emptied count stands for its default value 1 and goes through the same check as a typed 1.
TEST_P(EmptiedCountTest, EmptiedCountIsCheckedAsATypedOne)
{
    const EmptiedCount& c = GetParam();
    inputBytes(csvOfWidth(c.width));
    ASSERT_TRUE(BFILEISCLEAN);
    radioOf(w, c.on)->setvalue(true);
    ASSERT_EQ(w->ieMaxColumns->value(), c.before);
    std::vector<int> offered;
    // The real handler is copied before it is replaced, so the wrapper can log each offered value
    // and still let that check decide; {1} then proves exactly one value, 1, reached it.
    const tk::tsetintegerevent check = w->ieMaxColumns->onsetvalue;
    w->ieMaxColumns->onsetvalue = [&](QObject* sender, int& avalue, bool& accept) {
        offered.push_back(avalue);
        check(sender, avalue, accept);
    };
    // The Log is taken and the dialogs cleared before emptying, so the checks below see only what
    // the emptied count does.
    const std::vector<QString> log = column(w->sgLog, 0);
    dialogs.clear();

    emptyAndEnter();
    EXPECT_EQ(offered, std::vector<int> { 1 });
    EXPECT_EQ(dialogs.messages, c.messages);
    EXPECT_EQ(w->ieMaxColumns->value(), c.after);
    EXPECT_EQ(w->ieMaxColumns->editor()->text(), QString::number(c.after));
    EXPECT_EQ(column(w->sgLog, 0), log) << "the count writes no Log row";
    EXPECT_TRUE(w->swStep2->visible());
    EXPECT_FALSE(w->swStep3->visible());
    EXPECT_TRUE(radioOf(w, c.on)->value());
}

// In the HomeBank case the mode sets the count to 8 for a 12-column file, and the refused 1 leaves
// 8. In the last case a file with no columns leaves a count of 0, which 1 exceeds.
const EmptiedCount kEmptiedCounts[] = {
    { "all_takes_one", 5, mode::all, 5, 1, {} },
    { "select_takes_one", 5, mode::select, 5, 1, {} },
    { "home_bank_refuses_one", 12, mode::homebank, 8, 8, { QStringLiteral("Max columns for HomeBank must be 8") } },
    { "preview_without_columns_refuses_one", 0, mode::all, 0, 0, { QStringLiteral("Max columns cannot exceed 0") } },
};

INSTANTIATE_TEST_SUITE_P(
    Columns, EmptiedCountTest, ::testing::ValuesIn(kEmptiedCounts), [](const auto& info) { return info.param.name; });

// The count taken from the emptied edit is the one the conversion writes.
TEST_F(EmptiedCountTest, EmptiedCountConvertsTheFirstColumnAlone)
{
    // Three columns with a count of 1 leave only the first column, so the output is "a\n1\n".
    inputBytes("a,b,c\n1,2,3\n");
    emptyAndEnter();
    ASSERT_EQ(w->ieMaxColumns->value(), 1);
    next();
    const QString out = path("output.csv");
    chooseOutput(out);
    convert();
    EXPECT_EQ(readFile(out), "a\n1\n");
}

} // namespace
