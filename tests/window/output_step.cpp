/*
 * Tests step 3 of the conversion road, where the output file is chosen through the save dialog.
 * Each test loads a small CSV, presses Next so step 3 shows, then offers a path with chooseOutput
 * or queues a cancel. It checks the output display, whether step 4 opens and which messages and
 * dialogs were recorded. The input file is refused as output under several spellings of its path,
 * while a name that differs only in case is accepted. A parameterised suite checks that choosing
 * an output presets step 4's target, delimiter and header switch from the column mode picked in
 * step 2, replacing whatever was there.
 */
#include "convert_road.h"

#include <filesystem>
#include <unistd.h>

namespace
{

// Exact text expected from lastMessage whenever the chosen output turns out to be the input file.
const QString kSame = QStringLiteral("CSV input file and output file cannot be the same");
// A header row of nine fields and one record; the preset suite loads it before switching the
// column mode.
const std::string kNine = "d,b,c,Who,e,f,g,h,Amount\n12/31/2020,2,3,Shop,5,6,7,8,-12.50\n";

class OutputStep : public ConvertRoad
{
protected:
    // Writes bytes as the input file and presses Next, returning the input path so a test can
    // offer that same path as the output; the default is two fields and one record.
    QString loadAndNext(std::string_view bytes = "a,b\n1,2\n")
    {
        const QString in = inputBytes(bytes);
        next();
        return in;
    }
};

TEST_F(OutputStep, AcceptedPathIsShownAndStepFourOpens)
{
    loadAndNext();
    // ASSERT, not EXPECT: without step 3 the output button is out of reach, and every later check
    // would fail for the wrong reason.
    ASSERT_TRUE(w->swStep3->visible());
    const QString out = path("out.csv");
    chooseOutput(out);
    EXPECT_EQ(w->sdOutputFile->value(), out);
    EXPECT_TRUE(w->sdOutputFile->visible());
    EXPECT_TRUE(w->swStep4->visible());
    // An accepted path raises no message, and the last dialog shown must have been of the save
    // kind.
    EXPECT_TRUE(dialogs.messages.empty());
    ASSERT_FALSE(dialogs.dialogs.empty());
    EXPECT_EQ(dialogs.dialogs.back().kind, tk::fdk_save);
}

TEST_F(OutputStep, CancelKeepsTheEarlierChoice)
{
    loadAndNext();
    const QString out = path("out.csv");
    chooseOutput(out);
    // The queued cancel makes the next dialog return without a path, so clicking Output opens it
    // but changes nothing.
    dialogs.queueCancel();
    click(w->btnOutput);
    EXPECT_EQ(w->sdOutputFile->value(), out);
    EXPECT_TRUE(w->sdOutputFile->visible());
    EXPECT_TRUE(w->swStep4->visible());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(OutputStep, CancelAsFirstChoiceChangesNothing)
{
    loadAndNext();
    dialogs.queueCancel();
    click(w->btnOutput);
    // With no earlier choice, a cancel leaves the output display hidden and step 4 closed.
    EXPECT_FALSE(w->sdOutputFile->visible());
    EXPECT_FALSE(w->swStep4->visible());
}

TEST_F(OutputStep, InputFileItselfIsRefusedAndNothingChanges)
{
    const QString in = loadAndNext();
    chooseOutput(in);
    EXPECT_EQ(lastMessage(), kSame);
    EXPECT_FALSE(w->sdOutputFile->visible());
    EXPECT_FALSE(w->swStep4->visible());

    // A valid choice plus a hand-typed Tab delimiter, followed by another refused attempt: the
    // refusal must leave both the earlier path and the Tab in place.
    const QString out = path("out.csv");
    chooseOutput(out);
    w->lbDelimiterOut->usertype(QStringLiteral("Tab"));
    chooseOutput(in);
    EXPECT_EQ(lastMessage(), kSame);
    EXPECT_EQ(w->sdOutputFile->value(), out);
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Tab"));
}

// Another spelling of the input would be overwritten by the conversion that reads it.
TEST_F(OutputStep, InputReachedByAnotherSpellingIsRefused)
{
    const QString in = loadAndNext();
    const std::filesystem::path input = in.toStdString();
    // A symbolic link, a hard link, a detour through a subfolder and a "./" prefix all reach the
    // input file, so a plain string comparison of paths would let each of them through.
    std::filesystem::create_symlink(input, dir / "soft.csv");
    std::filesystem::create_hard_link(input, dir / "hard.csv");
    std::filesystem::create_directory(dir / "sub");
    const QString spellings[] = {
        path("soft.csv"),
        path("hard.csv"),
        path("sub/../input.csv"),
        path("./input.csv"),
    };
    for (const QString& p : spellings) {
        // Cleared for each spelling, so lastMessage reports this attempt only.
        dialogs.clear();
        chooseOutput(p);
        EXPECT_EQ(lastMessage(), kSame) << p.toStdString();
        EXPECT_FALSE(w->swStep4->visible()) << p.toStdString();
    }
    // After every refused attempt the input still holds its original bytes.
    EXPECT_EQ(readFile(in), "a,b\n1,2\n");
}

TEST_F(OutputStep, PathDifferingOnlyInCaseIsTaken)
{
    const QString in = loadAndNext();
    // The comparison treats a name that differs only in case as another file, so it is accepted
    // without a message.
    const QString upper = path("INPUT.csv");
    chooseOutput(upper);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->sdOutputFile->value(), upper);
    EXPECT_NE(upper, in);
}

TEST_F(OutputStep, ExistingFileIsTakenWithoutQuestion)
{
    loadAndNext();
    // An existing file is accepted without an overwrite question, and choosing it does not write
    // to it.
    const QString out = writeFile("old.csv", "old\n");
    chooseOutput(out);
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w->sdOutputFile->value(), out);
    EXPECT_EQ(readFile(out), "old\n");
}

// One row of the preset table: its test name, whether the input has field names, the column mode
// to pick, and the target and output-header value expected after the output is chosen.
struct PresetCase {
    const char* name;
    bool inputHeaders;
    enum { all, select, homebank } mode;
    QString target;
    bool outputHeaders;
};

class OutputPresets : public OutputStep, public ::testing::WithParamInterface<PresetCase>
{
};

TEST_P(OutputPresets, StepFourIsPresetFromTheColumnMode)
{
    const PresetCase& c = GetParam();
    inputBytes(kNine);
    // Only the non-default settings are toggled: field names off, or the Select or HomeBank mode.
    if (!c.inputHeaders)
        toggle(w->beInputHeaders);
    if (c.mode == PresetCase::select)
        toggle(w->rbColumnsSelect);
    if (c.mode == PresetCase::homebank)
        toggle(w->rbColumnsHomeBank);
    next();
    ASSERT_TRUE(w->swStep3->visible());
    // Whatever step 4 held before is replaced.
    w->lbConvertTo->userchoose(2);
    w->lbDelimiterOut->userchoose(2);
    w->beOutputHeaders->setvalue(!c.outputHeaders);

    chooseOutput(path("out.csv"));
    EXPECT_EQ(w->lbConvertTo->value(), c.target);
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Comma"));
    EXPECT_EQ(w->beOutputHeaders->value(), c.outputHeaders);
    EXPECT_TRUE(w->swStep4->visible());
    if (c.mode == PresetCase::homebank) {
        // In HomeBank mode the Comma entry sits at index 1 of the delimiter list.
        EXPECT_EQ(w->lbDelimiterOut->dropdown().itemindex(), 1);
    }
}

// Output headers follow the input headers in All and Select mode; HomeBank turns them off whatever
// the input has, and its target is PayPal/HomeBank instead of CSV.
const PresetCase kPresetCases[] = {
    { "all_with_field_names", true, PresetCase::all, "CSV", true },
    { "all_without_field_names", false, PresetCase::all, "CSV", false },
    { "select_with_field_names", true, PresetCase::select, "CSV", true },
    { "select_without_field_names", false, PresetCase::select, "CSV", false },
    { "homebank", true, PresetCase::homebank, "PayPal/HomeBank", false },
};

// Each instance is named by its row, e.g. the HomeBank case reports as
// Modes/OutputPresets.StepFourIsPresetFromTheColumnMode/homebank.
INSTANTIATE_TEST_SUITE_P(Modes, OutputPresets, ::testing::ValuesIn(kPresetCases),
    [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

TEST_F(OutputStep, DelimiterChangedByHandIsSetBackToComma)
{
    loadAndNext();
    chooseOutput(path("out.csv"));
    // Semi Colon is picked by its index among the list's entries, as a user would pick it.
    w->lbDelimiterOut->userchoose(w->lbDelimiterOut->dropdown().cols().indexOf(QStringLiteral("Semi Colon")));
    ASSERT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Semi Colon"));
    // Choosing another output sets the delimiter back to Comma despite the hand-made change, and
    // the new path replaces the old one.
    chooseOutput(path("out2.csv"));
    EXPECT_EQ(w->lbDelimiterOut->value(), QStringLiteral("Comma"));
    EXPECT_EQ(w->sdOutputFile->value(), path("out2.csv"));
}

} // namespace
