/*
 * Loads CSV files through the window's input step and checks the Log rows, the shown panels and
 * the load state that follow. Each test feeds a file through the fixture's input helpers, then
 * reads the Log back as text and colour state with log(), and the panels' visibility with
 * panels(). Later cases toggle the input header switch, which reloads the last accepted path, and
 * cover that path vanishing, turning into a folder, or a cancelled dialog leaving it in place.
 */
#include "window_fixture.h"

#include <filesystem>
#include <string>
#include <vector>

namespace
{

// Its loads log 4 records.
const std::string kClean = "a,b,c\n1,2,3\n4,5,6\n7,8,9\n"; // 4 lines
// The second line has two fields, the others three, so its loads are logged as corrupted with 3
// records.
const std::string kNotClean = "a,b,c\n1,2\n1,2,3\n"; // 3 lines

struct LogRow {
    QString text;
    int state;
    bool operator==(const LogRow&) const = default;
};

// Gives googletest a readable {text, state} for a mismatching LogRow.
void PrintTo(const LogRow& row, std::ostream* os)
{
    *os << "{" << row.text.toStdString() << ", " << row.state << "}";
}

class Input : public WindowTest
{
protected:
    // Every Log row in order, read from data column 0 with its colour state.
    std::vector<LogRow> log() const
    {
        std::vector<LogRow> out;
        for (int r = 0; r < w->sgLog->rowcount(); ++r)
            out.push_back({ w->sgLog->cell(0, r), w->sgLog->rowcolorstate(r) });
        return out;
    }

    static LogRow opened(const QString& p) { return { "Open input file: " + p, 1 }; }
    static LogRow good(const QString& p, int records)
    {
        return { "Successful file open: " + p + " " + QString::number(records) + " records", 0 };
    }
    // Corrupted entries use state 2, which the test names call red.
    static LogRow corrupted(const QString& p, int records)
    {
        return { "Corrupted input file: " + p + " " + QString::number(records) + " records", 2 };
    }
    // The blank row placed between two loads' entries: null text, state -1.
    static LogRow separator() { return { QString(), -1 }; }

    // Clicks the header switch as a user would; each click reloads the input file.
    void toggleHeaders() { w->beInputHeaders->box()->click(); }

    // Steps 2, 3, 4, the messages panel and the input path display.
    std::vector<bool> panels() const
    {
        return { w->swStep2->visible(), w->swStep3->visible(), w->swStep4->visible(), w->swMessages->visible(),
            w->sdInputFile->visible() };
    }

    // Forces every panel and display visible, so a following load must hide them itself for the
    // checks to pass.
    void showEverything()
    {
        for (tk::twidget* widget : std::initializer_list<tk::twidget*> { w->swStep2, w->swStep3, w->swStep4,
                 w->sdInputFile, w->sdOutputFile, w->lblDateFormat, w->lbDateFormat })
            widget->setvisible(true);
    }
};

TEST_F(Input, FirstCleanFileLogsOpenAndSuccessAndShowsStepTwo)
{
    const QString p = inputBytes(kClean);
    EXPECT_EQ(log(), (std::vector<LogRow> { opened(p), good(p, 4) }));
    EXPECT_EQ(panels(), (std::vector<bool> { true, false, false, false, true }));
    EXPECT_EQ(w->sdInputFile->value(), p);
    EXPECT_TRUE(w->beInputHeaders->value());
    EXPECT_TRUE(w->lblFieldNames->visible());
    EXPECT_TRUE(w->beInputHeaders->visible());
}

TEST_F(Input, EntriesAreSeparatedByABlankRowAndNeverTrimmed)
{
    const QString a = writeFile("a.csv", kClean);
    // b is kNotClean, so its entry carries the corrupted row.
    const QString b = writeFile("b.csv", kNotClean);
    input(a);
    input(b);
    input(a);
    input(a);
    // Four loads give 11 rows: each load after the first adds a separator, and no earlier entry is
    // ever dropped.
    EXPECT_EQ(log(),
        (std::vector<LogRow> { opened(a), good(a, 4), separator(), opened(b), corrupted(b, 3), separator(), opened(a),
            good(a, 4), separator(), opened(a), good(a, 4) }));
}

TEST_F(Input, ClearEmptiesTheLogAndTheNextEntryStartsAtRowZero)
{
    const QString p = writeFile("a.csv", kClean);
    input(p);
    input(p);
    click(w->btnLogClear);
    EXPECT_EQ(w->sgLog->rowcount(), 0);
    input(p);
    // After a clear the next entry starts at row 0 with no separator.
    EXPECT_EQ(log(), (std::vector<LogRow> { opened(p), good(p, 4) }));
}

TEST_F(Input, UserAddedRowsMoveTheNextEntry)
{
    w->sgLog->setrowcount(1); // an empty row added through the grid's own row command
    const QString p = inputBytes(kClean);
    // The user's blank row 0 stays, and the separator follows it at row 1, so two blank rows
    // precede the entry.
    EXPECT_EQ(log(), (std::vector<LogRow> { separator(), separator(), opened(p), good(p, 4) }));

    w->sgLog->setrowcount(w->sgLog->rowcount() + 2);
    input(p);
    // 4 rows plus 2 user rows make 6; separator, open and success take rows 6 to 8.
    EXPECT_EQ(w->sgLog->rowcount(), 9);
    EXPECT_EQ(log()[7], opened(p));
    EXPECT_EQ(log()[8], good(p, 4));

    click(w->btnLogClear);
    EXPECT_EQ(w->sgLog->rowcount(), 0) << "user-added rows go too";
}

TEST_F(Input, FileThatIsNotCleanIsLoggedRedAndShowsTheMessages)
{
    const QString p = inputBytes(kNotClean);
    EXPECT_EQ(log(), (std::vector<LogRow> { opened(p), corrupted(p, 3) }));
    // For a file that is not clean only the messages panel is shown; step 2 and the path display
    // stay hidden.
    EXPECT_EQ(panels(), (std::vector<bool> { false, false, false, true, false }));
    EXPECT_EQ(column(w->sgMessages, 0).at(0), "Records contain different number of fields");
}

TEST_F(Input, FileThatCannotBeOpenedIsLoggedRedWithZeroRecords)
{
    const QString p = path("missing.csv");
    input(p);
    EXPECT_EQ(dialogs.messages, std::vector<QString> { "CSV file open failed" });
    EXPECT_EQ(log(), (std::vector<LogRow> { opened(p), corrupted(p, 0) }));
    EXPECT_EQ(panels(), (std::vector<bool> { false, false, false, true, false }));
    EXPECT_EQ(w->sgMessages->rowcount(), 0) << "the panel lists what the grid held before";
}

TEST_F(Input, CancelledDialogChangesNothing)
{
    const QString p = inputBytes(kClean);
    const auto logBefore = log();
    const auto panelsBefore = panels();
    // The queued cancel answers the file dialog opened by the click below.
    dialogs.queueCancel();
    click(w->btnInput);
    EXPECT_EQ(log(), logBefore);
    EXPECT_EQ(panels(), panelsBefore);

    // The path last accepted is still the one that the switch reloads.
    toggleHeaders();
    EXPECT_EQ(w->sdInputFile->value(), p);
    // The reload reads p with the header now off, so all 4 lines are records and cell (0, 0) holds
    // the header's "a".
    EXPECT_EQ(IRECORDS, 4);
    EXPECT_EQ(w->sgCSV->cell(0, 0), "a");
}

TEST_F(Input, NewFileHidesTheLaterStepsAndThePathDisplays)
{
    inputBytes(kClean, "first.csv");
    showEverything();
    inputBytes(kClean, "second.csv");
    // A new clean file shows step 2 and the path display again and hides the rest.
    EXPECT_EQ(panels(), (std::vector<bool> { true, false, false, false, true }));
    EXPECT_FALSE(w->sdOutputFile->visible());
    EXPECT_FALSE(w->lblDateFormat->visible());
    EXPECT_FALSE(w->lbDateFormat->visible());

    showEverything();
    inputBytes(kNotClean, "third.csv");
    EXPECT_EQ(panels(), (std::vector<bool> { false, false, false, true, false }));
    EXPECT_FALSE(w->sdOutputFile->visible());
}

TEST_F(Input, MessagesPanelStaysAsItWasForACleanFile)
{
    inputBytes(kNotClean, "bad.csv");
    ASSERT_TRUE(w->swMessages->visible());
    inputBytes(kClean, "good.csv");
    EXPECT_TRUE(w->swMessages->visible());
    // A clean load leaves the messages panel visible while showing step 2.
    EXPECT_TRUE(w->swStep2->visible());
}

TEST_F(Input, SwitchOffReloadsWithoutHeaderAndLeavesTheLogAlone)
{
    inputBytes(kClean);
    w->swStep3->setvisible(true);
    w->swStep4->setvisible(true);
    const auto logBefore = log();

    toggleHeaders();
    EXPECT_FALSE(w->beInputHeaders->value());
    // No fixed row means no header; the output header switch also goes off and the column mode
    // returns to all columns.
    EXPECT_EQ(w->sgCSV->fixrowcount(), 0);
    EXPECT_EQ(w->sgCSV->cell(0, 0), "a") << "the first line is the first data record";
    EXPECT_EQ(IRECORDS, 4);
    EXPECT_TRUE(BFILEISCLEAN);
    EXPECT_TRUE(w->rbColumnsAll->value());
    EXPECT_FALSE(w->beOutputHeaders->value());
    EXPECT_EQ(panels(), (std::vector<bool> { true, false, false, false, true }));
    EXPECT_EQ(log(), logBefore);

    toggleHeaders();
    EXPECT_TRUE(w->beInputHeaders->value());
    EXPECT_EQ(w->sgCSV->fixrowcount(), 1);
    // Switched back on, the first line becomes the header caption again and data starts at "1".
    EXPECT_EQ(w->sgCSV->fixrow(-1).captions[0], "a");
    EXPECT_EQ(w->sgCSV->cell(0, 0), "1");
    EXPECT_TRUE(w->beOutputHeaders->value());
    EXPECT_EQ(log(), logBefore);
}

TEST_F(Input, SwitchReloadThatIsNotCleanKeepsStepTwoAndTheColumnMode)
{
    // With commas the lines split into 2 and 2 fields, so the file is clean; with semicolons they
    // split into 2 and 1, so the reload below is not.
    inputBytes("a;b,c\n1,2\n");
    ASSERT_TRUE(BFILEISCLEAN);
    w->rbColumnsSelect->box()->click();
    ASSERT_TRUE(w->rbColumnsSelect->value());

    w->lbDelimiterIn->setvalue(QString::fromStdString(SSEMICOLON));
    toggleHeaders();

    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_TRUE(w->rbColumnsSelect->value());
    EXPECT_FALSE(w->rbColumnsAll->value());
    EXPECT_TRUE(w->swStep2->visible());
    EXPECT_FALSE(w->swMessages->visible());
    // The messages grid is filled although its panel stays hidden, and the Log keeps only the
    // first load's 2 rows.
    EXPECT_EQ(column(w->sgMessages, 0).at(0), "Records contain different number of fields");
    EXPECT_EQ(w->sgLog->rowcount(), 2);
}

TEST_F(Input, ChoosingAFileTurnsTheSwitchOnWithoutReloadingTheEarlierFile)
{
    const QString first = inputBytes(kClean, "first.csv");
    toggleHeaders();
    ASSERT_FALSE(w->beOutputHeaders->value());
    // Removing the first file makes any reload of it fail with a dialog, which the check below
    // rules out.
    std::filesystem::remove(first.toStdString());

    const QString second = inputBytes(kNotClean, "second.csv");
    EXPECT_TRUE(dialogs.messages.empty()) << "the earlier file was not opened again";
    EXPECT_TRUE(w->beInputHeaders->value());
    EXPECT_FALSE(w->beOutputHeaders->value());
    // The switch comes back on for the new file, so its first line is the header; the output
    // switch stays off.
    EXPECT_EQ(w->sgCSV->fixrowcount(), 1);
    EXPECT_EQ(w->sgCSV->fixrow(-1).captions[0], "a");
    EXPECT_EQ(log().back(), corrupted(second, 3));
}

TEST_F(Input, SwitchReloadOfAVanishedFileFailsQuietlyInTheLog)
{
    const QString p = inputBytes(kClean);
    w->swStep3->setvisible(true);
    std::filesystem::remove(p.toStdString());

    toggleHeaders();
    // The reload's failure shows the dialog but adds no Log row; the Log keeps its 2 rows.
    EXPECT_EQ(dialogs.messages, std::vector<QString> { "CSV file open failed" });
    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_EQ(IRECORDS, 0);
    EXPECT_FALSE(w->beOutputHeaders->value());
    EXPECT_EQ(panels(), (std::vector<bool> { true, false, false, false, true }));
    EXPECT_EQ(w->sgLog->rowcount(), 2);
}

TEST_F(Input, ReadErrorEndsTheInputStepAfterTheOpenRow)
{
    const QString clean = inputBytes(kClean);
    ASSERT_TRUE(BFILEISCLEAN);
    const QString folder = QString::fromStdString(dir.string());
    // A folder path is accepted by the open step, so only the open row is logged.
    input(folder); // opens, then its first read fails

    EXPECT_EQ(dialogs.exceptions, std::vector<QString> { "Access denied" });
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(BLOADING);
    // The read error resets the record count and fields but keeps the earlier clean verdict; all
    // panels end hidden.
    EXPECT_TRUE(BFILEISCLEAN) << "the verdict of the earlier load stays";
    EXPECT_EQ(IRECORDS, 0);
    EXPECT_EQ(w->wgFields->rowcount(), 0);
    EXPECT_EQ(w->sgCSV->rowcount(), 2);
    EXPECT_EQ(w->sdInputFile->value(), folder);
    EXPECT_EQ(log(), (std::vector<LogRow> { opened(clean), good(clean, 4), separator(), opened(folder) }));
    EXPECT_EQ(panels(), (std::vector<bool> { false, false, false, false, false }));

    // The load is over: the switch reloads again.
    toggleHeaders();
    // A second exception shows the switch ran a new load, so the failed one left BLOADING off.
    EXPECT_EQ(dialogs.exceptions.size(), 2u);
    EXPECT_FALSE(BLOADING);
}

TEST_F(Input, ReadErrorDuringTheSwitchReloadLeavesTheOutputSwitch)
{
    const QString p = inputBytes(kClean);
    w->beOutputHeaders->setvalue(true);
    w->swStep4->setvisible(true);
    std::filesystem::remove(p.toStdString());
    // The input path now names a folder, so the reload opens it and then fails on reading.
    std::filesystem::create_directory(p.toStdString());

    toggleHeaders();
    EXPECT_EQ(dialogs.exceptions, std::vector<QString> { "Access denied" });
    // The output switch keeps its value, while step 4 is hidden.
    EXPECT_TRUE(w->beOutputHeaders->value());
    EXPECT_FALSE(w->swStep4->visible());
    EXPECT_FALSE(BLOADING);
}

} // namespace
