/*
 * Tests the Fix listing. After Input finds an unclean file, pressing the messages panel's Close
 * reads the file again and fills sgRecords with each line whose field count differs from the count
 * the check found for the header. Each listed row has its line number and field count in the two
 * fixed columns, an Action column, and then the fields. The fixture loads bytes and presses Close,
 * reads the grid back as a table, checks which tabs are shown, and counts the descriptors still
 * open on the input. The cases cover quoting, line ends, the character set, and files changed,
 * emptied, deleted or unreadable between the check and the press.
 */
#include "rtl/charset.h"
#include "window_fixture.h"

#include <QAbstractItemModel>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using Table = std::vector<std::vector<std::string>>;

class FixListing : public WindowTest
{
protected:
    // Loads the bytes through Input and presses the messages panel's Close.
    QString listBytes(std::string_view bytes, const std::string& name = "input.csv")
    {
        // EXPECT rather than ASSERT, so a clean file is reported while the test goes on; the
        // dialogs are cleared so only what Close does is seen.
        QString p = inputBytes(bytes, name);
        EXPECT_TRUE(w->swMessages->visible()) << "the file was expected not to be clean";
        dialogs.clear();
        click(w->btnClose);
        return p;
    }

    // What sgRecords shows, row by row: the header row, the label row, then each data row; in each row the
    // fixed column -2, the fixed column -1, then the data columns.
    Table listing() const
    {
        // Fixed row -2 gives the header row and -1 gives the label row. Only datacolcount captions
        // are read, so any further entries in a caption list never show up here.
        tk::tstringgrid* g = w->sgRecords;
        Table out;
        for (int fixrow : { -2, -1 }) {
            std::vector<std::string> row { fixcorner(fixrow, -2), fixcorner(fixrow, -1) };
            for (int c = 0; c < g->datacolcount(); ++c)
                row.push_back(g->fixrow(fixrow).captions[c].toStdString());
            out.push_back(row);
        }
        for (int r = 0; r < g->rowcount(); ++r) {
            std::vector<std::string> row { g->fixcol(-2).captions[r].toStdString(),
                g->fixcol(-1).captions[r].toStdString() };
            for (int c = 0; c < g->datacolcount(); ++c)
                row.push_back(g->cell(c, r).toStdString());
            out.push_back(row);
        }
        return out;
    }

    std::string fixcorner(int fixrow, int fixcol) const
    {
        tk::tfixrow& row = w->sgRecords->fixrow(fixrow);
        // A corner the list does not reach shows empty.
        if (-fixcol - 1 >= row.captionsfix.count())
            return {};
        // Fixed column -1 maps to corner index 0 and -2 to index 1, so a corner list of one entry
        // gives empty for column -2.
        return w->sgRecords->fixcaption(fixrow, fixcol).toStdString();
    }

    // Page 0 is CSV, 1 is Fix and 2 is Log, which stays shown. The page's invisible flag and the
    // tab bar's visibility and index are both checked, so they must agree.
    void expectTabs(bool csvShown, bool fixShown, int active) const
    {
        EXPECT_EQ(w->tpgCSV->invisible(), !csvShown);
        EXPECT_EQ(w->tpgFix->invisible(), !fixShown);
        EXPECT_FALSE(w->tpgLog->invisible());
        EXPECT_EQ(w->tbwCSV->activepageindex(), active);
        EXPECT_EQ(w->tbwCSV->tabs()->isTabVisible(0), csvShown);
        EXPECT_EQ(w->tbwCSV->tabs()->isTabVisible(1), fixShown);
        EXPECT_TRUE(w->tbwCSV->tabs()->isTabVisible(2));
        EXPECT_EQ(w->tbwCSV->tabs()->currentIndex(), active);
    }

    // How many of this process's descriptors are open on the file.
    static int openDescriptors(const QString& file)
    {
        // The target is made absolute because /proc/self/fd links hold absolute paths.
        // weakly_canonical also works after the file is gone.
        const auto target = std::filesystem::weakly_canonical(file.toStdString());
        int n = 0;
        std::error_code ec;
        // With an error code, a missing /proc gives zero rather than a throw. The per-link code
        // lets a descriptor that closes during the loop, such as the iterator's own, read as an
        // empty path that matches nothing.
        for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
            std::error_code linkError;
            if (std::filesystem::read_symlink(fd.path(), linkError) == target)
                ++n;
        }
        return n;
    }
};

const std::string kFiveLines = "a,b,c\n1,2,3\n4,5\n6,7,8,9\n10,11,12\n";

// The widest listed line has 4 fields, giving Field 1 to Field 4. Data column 0 is Action, so the
// header row's names start one column later and the last one is empty.
const Table kFiveLinesListing = {
    { "", "3", "", "a", "b", "c", "" },
    { "Record", "Fields", "Action", "Field 1", "Field 2", "Field 3", "Field 4" },
    { "3", "2", "", "4", "5", "", "" },
    { "4", "4", "", "6", "7", "8", "9" },
};

TEST_F(FixListing, ListsEveryLineWhoseFieldCountDiffersFromTheHeader)
{
    listBytes(kFiveLines);
    EXPECT_EQ(listing(), kFiveLinesListing);
    // IRECORDS counts every line read, 5, not just the two listed.
    EXPECT_EQ(IRECORDS, 5);
    EXPECT_TRUE(dialogs.all.empty());
}

TEST_F(FixListing, TheViewShowsTheListingWithTheFixedRowsAndColumnsOutside)
{
    listBytes(kFiveLines);
    w->sgRecords->refresh();
    const QAbstractItemModel* model = w->sgRecords->view()->model();
    // The view's model includes the fixed rows and columns as ordinary cells, so it yields the
    // same table as listing().
    Table shown(static_cast<std::size_t>(model->rowCount()));
    for (int r = 0; r < model->rowCount(); ++r)
        for (int c = 0; c < model->columnCount(); ++c)
            shown[static_cast<std::size_t>(r)].push_back(model->index(r, c).data().toString().toStdString());
    EXPECT_EQ(shown, kFiveLinesListing);
}

TEST_F(FixListing, HeaderSwitchOffGivesTheSameListing)
{
    inputBytes(kFiveLines);
    // Switching the header off after the check does not change which count lines are compared
    // against.
    w->beInputHeaders->setvalue(false);
    ASSERT_FALSE(w->beInputHeaders->value());
    click(w->btnClose);
    EXPECT_EQ(listing(), kFiveLinesListing);
    EXPECT_TRUE(dialogs.exceptions.empty());
}

TEST_F(FixListing, CaptionListsHaveTheirOwnCounts)
{
    listBytes(kFiveLines);
    tk::tstringgrid* g = w->sgRecords;
    // Five data columns: Action plus Field 1 to Field 4. Fixed row -2 holds three more captions
    // than that, and those are empty.
    EXPECT_EQ(g->datacolcount(), 5);
    EXPECT_EQ(g->fixcolcount(), 2);
    EXPECT_EQ(g->fixrowcount(), 2);
    EXPECT_EQ(g->fixrow(-1).captions.count(), 5);
    ASSERT_EQ(g->fixrow(-2).captions.count(), 8);
    for (int c = 5; c < 8; ++c)
        EXPECT_EQ(g->fixrow(-2).captions[c], QString()) << c;
    EXPECT_EQ(g->fixcol(-2).captions.count(), 2);
    EXPECT_EQ(g->fixcol(-1).captions.count(), 2);
    // Rebuilt fixed columns take the grid's default width, not the stored width of the line-number column.
    EXPECT_EQ(g->fixcol(-2).width, 0);
    for (int c = 0; c < g->datacolcount(); ++c) {
        // Every data column sizes itself to its contents and to its header.
        EXPECT_TRUE(g->datacol(c).options1 & tk::co1_autocolwidth) << c;
        EXPECT_TRUE(g->datacol(c).options1 & tk::co1_autoheaderwidth) << c;
    }
}

TEST_F(FixListing, EmptyLinesAreListedWithNoFields)
{
    // The empty middle line makes the file unclean; the empty last line is listed as well.
    listBytes("a,b\n1,2\n\n3,4\n\n");
    EXPECT_EQ(listing(),
        (Table {
            { "", "2", "", "a", "b" },
            { "Record", "Fields", "Action", "Field 1", "Field 2" },
            { "3", "0", "", "", "" },
            { "5", "0", "", "", "" },
        }));
    EXPECT_EQ(IRECORDS, 5);
}

TEST_F(FixListing, FieldsAreShownByTheQuoteRule)
{
    // Three quotes around a text split to the text between single quotes; four quotes split to one quote.
    listBytes("\"\"\"Name\"\"\",b\n1,2\n\"\"\"abc\"\"\",,\"\"\"\",x\n\"\"\"\"\n");
    EXPECT_EQ(listing(),
        (Table {
            { "", "2", "", "Name", "b", "", "" },
            { "Record", "Fields", "Action", "Field 1", "Field 2", "Field 3", "Field 4" },
            { "3", "4", "", "abc", "", "", "x" },
            { "4", "1", "", "", "", "", "" },
        }));
}

TEST_F(FixListing, FieldsReachTheGridInTheProcessCharacterSet)
{
    // Field index 1 is the header's first name, since index 0 is the Action column. The expected
    // text comes from rtl::toUnicode, so it follows whatever the process character set is.
    listBytes("na\xc3\xafve,b\n1\n");
    const std::u16string expected = rtl::toUnicode("na\xc3\xafve");
    EXPECT_EQ(w->sgRecords->fixrow(-2).captions[1], QString::fromStdU16String(expected));
}

TEST_F(FixListing, SecondListingReplacesTheFirstEntirely)
{
    listBytes("w,x,y,z\n1\n2,3\n4,5,6\n7,8,9,10\n", "first.csv");
    ASSERT_EQ(w->sgRecords->rowcount(), 3);
    click(w->btnFixClose);

    listBytes("u,v\n1,2,3\n4,5\n", "second.csv");
    EXPECT_EQ(listing(),
        (Table {
            { "", "2", "", "u", "v", "" },
            { "Record", "Fields", "Action", "Field 1", "Field 2", "Field 3" },
            { "2", "3", "", "1", "2", "3" },
        }));
    // As in the first file, fixed row -2 holds three more captions than the four data columns.
    EXPECT_EQ(w->sgRecords->fixrow(-2).captions.count(), 7);
    EXPECT_EQ(w->sgRecords->fixcol(-2).captions.count(), 1);
    EXPECT_EQ(w->sgRecords->fixcol(-1).captions.count(), 1);
}

TEST_F(FixListing, EmptiesThePreviewGrid)
{
    inputBytes(kFiveLines);
    // The preview held 2 rows before Close; the listing empties it.
    ASSERT_EQ(w->sgCSV->rowcount(), 2);
    click(w->btnClose);
    EXPECT_EQ(w->sgCSV->rowcount(), 0);
}

// A line-end case: the bytes, the lines IRECORDS should count, and the line numbers expected in
// the listing.
struct LineEndCase {
    const char* name;
    std::string bytes;
    int records;
    std::vector<std::string> listedLines;
};

void PrintTo(const LineEndCase& c, std::ostream* os)
{
    *os << c.name;
}

class FixLineEnds : public FixListing, public ::testing::WithParamInterface<LineEndCase>
{
};

TEST_P(FixLineEnds, CountsEveryLineReadAndNumbersTheListedOnes)
{
    listBytes(GetParam().bytes);
    EXPECT_EQ(IRECORDS, GetParam().records);
    std::vector<std::string> listed;
    for (int r = 0; r < w->sgRecords->rowcount(); ++r)
        listed.push_back(w->sgRecords->fixcol(-2).captions[r].toStdString());
    EXPECT_EQ(listed, GetParam().listedLines);
}

INSTANTIATE_TEST_SUITE_P(LineEnds, FixLineEnds,
    ::testing::Values(LineEndCase { "lf", "a,b\n1\n2,3\n4\n", 4, { "2", "4" } },
        LineEndCase { "crlf", "a,b\r\n1\r\n2,3\r\n4\r\n", 4, { "2", "4" } },
        LineEndCase { "lone_cr", "a,b\r1\r2,3\r4", 4, { "2", "4" } },
        LineEndCase { "lf_then_cr_encloses_an_empty_line", "a,b\n1\n\r2,3", 4, { "2", "3" } },
        LineEndCase { "no_final_terminator", "a,b\n2,3\n1", 3, { "3" } }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixListing, AFileEmptiedSinceTheCheckReadsOneEmptyLine)
{
    inputBytes(kFiveLines);
    writeFile("input.csv", "");
    click(w->btnClose);
    EXPECT_EQ(IRECORDS, 1);
    EXPECT_EQ(w->sgRecords->rowcount(), 0);
    EXPECT_EQ(listing()[0], (std::vector<std::string> { "", "3", "", "", "", "", "" }));
    EXPECT_TRUE(dialogs.exceptions.empty());
}

TEST_F(FixListing, DelimiterIsReadAtThePress)
{
    inputBytes("a,b\n1,2\n3\n1\tx,y\n");
    w->lbDelimiterIn->setvalue(QStringLiteral("Tab"));
    click(w->btnClose);
    // Only the last line holds a tab; every other line has one field, as the header now does.
    EXPECT_EQ(listing(),
        (Table {
            { "", "2", "", "a,b", "" },
            { "Record", "Fields", "Action", "Field 1", "Field 2" },
            { "2", "1", "", "1,2", "" },
            { "3", "1", "", "3", "" },
        }));
}

TEST_F(FixListing, DeletedFileLeavesThePreviousListing)
{
    listBytes(kFiveLines, "first.csv");
    click(w->btnFixClose);
    const QString second = inputBytes("p,q\n1\n", "second.csv");
    ASSERT_TRUE(w->swMessages->visible());
    const std::int64_t records = IRECORDS;
    std::filesystem::remove(second.toStdString());
    dialogs.clear();

    click(w->btnClose);
    // Opening the deleted file fails with a message only. The earlier listing, the preview rows
    // and IRECORDS all stay as they were, and the Fix tab is still shown.
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("CSV file open failed") }));
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(listing(), kFiveLinesListing);
    EXPECT_FALSE(w->swMessages->visible());
    expectTabs(false, true, 1);
    EXPECT_EQ(w->sgCSV->rowcount(), 2);
    EXPECT_EQ(IRECORDS, records);

    click(w->btnFixClose);
    expectTabs(true, false, 0);
}

// A case: the bytes written after the check, the exception text expected (empty for none), the
// listing kept and the lines counted.
struct TooManyFieldsCase {
    const char* name;
    std::string rewritten;
    const char* error;
    Table kept;
    int records;
};

void PrintTo(const TooManyFieldsCase& c, std::ostream* os)
{
    *os << c.name;
}

class FixTooManyFields : public FixListing, public ::testing::WithParamInterface<TooManyFieldsCase>
{
};

TEST_P(FixTooManyFields, EndsTheListingWithTheListErrorAndKeepsWhatWasListed)
{
    // The check finds room for two fields per line; the file then changes before Close is pressed.
    const QString p = inputBytes("a,b\n1,2\n3\n");
    writeFile("input.csv", GetParam().rewritten);
    dialogs.clear();
    click(w->btnClose);
    std::vector<QString> errors;
    // An empty error text means no exception box is expected.
    if (*GetParam().error)
        errors.push_back(QString::fromUtf8(GetParam().error));
    EXPECT_EQ(dialogs.exceptions, errors);
    EXPECT_EQ(listing(), GetParam().kept);
    EXPECT_EQ(IRECORDS, GetParam().records);
    // The input's descriptor is closed even when the listing ends in an error.
    EXPECT_EQ(openDescriptors(p), 0);
    expectTabs(false, true, 1);
}

INSTANTIATE_TEST_SUITE_P(Rewritten, FixTooManyFields,
    ::testing::Values(TooManyFieldsCase { "listed_line", "a,b\n1\n1,2,3\n4\n", "List index (3) out of bounds",
                          {
                              { "", "2", "", "a", "b" },
                              { "Record", "Fields", "Action", "Field 1", "Field 2" },
                              { "2", "1", "", "1", "" },
                              { "3", "3", "", "1", "2" },
                          },
                          3 },
        TooManyFieldsCase { "first_line", "a,b,c,d,e,f\n1\n", "List index (6) out of bounds",
            {
                { "", "2", "", "a", "b" },
                { "Record", "Fields", "Action", "Field 1", "Field 2" },
            },
            1 },
        // Empty fields past the room are skipped, so they fit.
        TooManyFieldsCase { "empty_fields_fit", "a,b\n1,2,,,\n", "",
            {
                { "", "2", "", "a", "b" },
                { "Record", "Fields", "Action", "Field 1", "Field 2" },
                { "2", "5", "", "1", "2" },
            },
            2 }),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FixListing, ReadErrorEndsTheListingInTheExceptionBox)
{
    const QString p = inputBytes(kFiveLines);
    std::filesystem::remove(p.toStdString());
    // A directory in place of the file makes the read fail; this ends in the exception box, and no
    // descriptor is left open.
    std::filesystem::create_directory(p.toStdString());
    click(w->btnClose);
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { QStringLiteral("Access denied") }));
    expectTabs(false, true, 1);
    EXPECT_FALSE(w->swMessages->visible());
    EXPECT_EQ(openDescriptors(p), 0);
}

TEST_F(FixListing, TabsAtStartUp)
{
    // At start-up both the CSV and Fix tabs are shown, and CSV is active.
    expectTabs(true, true, 0);
}

TEST_F(FixListing, CloseShowsTheFixTabInPlaceOfTheCsvTab)
{
    listBytes(kFiveLines);
    EXPECT_FALSE(w->swMessages->visible());
    expectTabs(false, true, 1);
}

TEST_F(FixListing, FixCloseBringsBackTheCsvTabAndKeepsTheListing)
{
    listBytes(kFiveLines);
    click(w->btnFixClose);
    expectTabs(true, false, 0);
    EXPECT_EQ(listing(), kFiveLinesListing);
}

TEST_F(FixListing, FixCloseBeforeAnyListing)
{
    // Fix is made active with no listing behind it; Fix Close still hides it and goes back to page
    // 0.
    w->tbwCSV->setactivepageindex(1);
    click(w->btnFixClose);
    expectTabs(true, false, 0);
}

} // namespace
