/*
 * Tests what loading a delimited file leaves behind: the preview grid, the table of field counts,
 * the clean flag, the record and header counts, and the report shown for a file whose records
 * differ in length. The Load fixture wraps the user's steps (Input, the headers switch) and reads
 * widget state back as plain vectors, so each test can compare against literal expectations. A
 * table of LoadCase rows drives one parameterised test. The single tests cover report layout and
 * reuse, reloading after a wider file, failed opens, character conversion, very long fields, and
 * when the delimiter and column-mode handlers take effect.
 */
#include "rtl/charset.h"
#include "window_fixture.h"

#include <QCoreApplication>
#include <string>
#include <utility>
#include <vector>

namespace
{

using Counts = std::vector<std::pair<int, int>>; // fields, records

class Load : public WindowTest
{
protected:
    // What a user does to load a file without a header record: Input, then the switch off.
    QString loadWithoutHeaders(std::string_view bytes)
    {
        // Input loads the file with the switch as it stands; the click below loads the same file
        // again with headers off, so the state checked afterwards comes from that second load.
        QString p = inputBytes(bytes);
        toggleHeaders();
        // This assumes the switch starts on; if it were already off, the click would turn it on
        // and this check fails.
        EXPECT_FALSE(w->beInputHeaders->value());
        return p;
    }

    void toggleHeaders() { w->beInputHeaders->box()->click(); }

    // One pair per row of the field-count grid, in grid order; the no-headers case with lines of
    // 4, 5, 5 and 4 fields shows that order is first appearance, giving {4,2},{5,2}.
    Counts counts() const
    {
        Counts out;
        for (int r = 0; r < w->wgFields->rowcount(); ++r)
            out.emplace_back(w->ieFields->gridvalue(r), w->ieRecords->gridvalue(r));
        return out;
    }

    // Reads data columns only, fixed columns excluded; row 0 is the first record and, after a
    // clean load, row 1 is the selection row that column mode All numbers 1, 2, 3 and so on.
    std::vector<QString> previewRow(int row) const
    {
        std::vector<QString> out;
        for (int c = 0; c < w->sgCSV->datacolcount(); ++c)
            out.push_back(w->sgCSV->cell(c, row));
        return out;
    }

    std::vector<QString> messages() const { return column(w->sgMessages, 0); }
};

// Builds QStrings from UTF-8 literals so expected lists compare directly with widget text.
std::vector<QString> texts(std::initializer_list<const char*> items)
{
    std::vector<QString> out;
    for (const char* s : items)
        out.push_back(QString::fromUtf8(s));
    return out;
}

struct LoadCase {
    const char* name;
    std::string bytes;
    bool headers;
    bool clean;
    // Lines read, header and a trailing empty line included: "h,i\n1,2\n3,4\n\n" gives 4, while
    // counts holds only {2,3} because that last empty line makes no record.
    int records;
    int headerColumns;
    // Rows expected in the field-count grid; an empty line inside the file is a record of 0 fields
    // and gets its own row.
    Counts counts;
    std::vector<QString> captions; // checked with the switch on
    std::vector<QString> row0; // also gives the number of data columns
};

class LoadCases : public Load, public ::testing::WithParamInterface<LoadCase>
{
};

TEST_P(LoadCases, LeavesPreviewCountsAndVerdict)
{
    const LoadCase& c = GetParam();
    if (c.headers)
        inputBytes(c.bytes);
    else
        loadWithoutHeaders(c.bytes);

    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_TRUE(dialogs.exceptions.empty());
    // Every case must leave no dialog at all, clean or not; a file with differing records is
    // reported in the messages grid, not by a dialog.
    EXPECT_EQ(BFILEISCLEAN, c.clean);
    EXPECT_FALSE(BLOADING);
    EXPECT_EQ(IRECORDS, c.records);
    EXPECT_EQ(IHEADERCOLUMNS, c.headerColumns);
    EXPECT_EQ(counts(), c.counts);
    // Two preview rows in every case, even for an empty file: the first record, then the selection
    // row.
    EXPECT_EQ(w->sgCSV->rowcount(), 2);
    EXPECT_EQ(previewRow(0), c.row0);
    if (c.headers) {
        EXPECT_EQ(w->sgCSV->fixrowcount(), 1);
        EXPECT_EQ(captions(), c.captions);
        for (int col = 0; col < w->sgCSV->datacolcount(); ++col) {
            const unsigned opts = w->sgCSV->datacol(col).options1;
            // Both auto-width options must be set on every data column, checked one column at a
            // time so a failure names the column.
            EXPECT_TRUE((opts & tk::co1_autocolwidth) && (opts & tk::co1_autoheaderwidth)) << "column " << col;
        }
    } else {
        EXPECT_EQ(w->sgCSV->fixrowcount(), 0);
    }
    if (c.clean) {
        EXPECT_TRUE(w->rbColumnsAll->value());
        std::vector<QString> numbers;
        for (int i = 1; i <= w->sgCSV->datacolcount(); ++i)
            numbers.push_back(QString::number(i));
        EXPECT_EQ(previewRow(1), numbers) << "the column mode All numbers the selection row";
    } else {
        // The report has one line per distinct field count plus five fixed lines: the title, the
        // header line, two blank lines and the closing advice; two counts give 7 lines.
        EXPECT_EQ(messages().size(), c.counts.size() + 5);
    }
}

const LoadCase kLoadCases[] = {
    { "header_and_three_records", "a,b,c,d,e\n1,2,3,4,5\n6,7,8,9,10\n11,12,13,14,15\n", true, true, 4, 5, { { 5, 4 } },
        texts({ "a", "b", "c", "d", "e" }), texts({ "1", "2", "3", "4", "5" }) },
    { "header_line_alone", "a,b,c\n", true, true, 1, 3, { { 3, 1 } }, texts({ "a", "b", "c" }), texts({ "", "", "" }) },
    { "header_without_line_end", "a,b", true, true, 1, 2, { { 2, 1 } }, texts({ "a", "b" }), texts({ "", "" }) },
    { "empty_file_with_headers", "", true, true, 0, 0, {}, {}, {} },
    { "empty_file_without_headers", "", false, true, 0, 0, {}, {}, {} },
    { "empty_last_line_is_counted_but_no_record", "h,i\n1,2\n3,4\n\n", true, true, 4, 2, { { 2, 3 } },
        texts({ "h", "i" }), texts({ "1", "2" }) },
    { "crlf_empty_last_line", "h,i\r\n1,2\r\n\r\n", true, true, 3, 2, { { 2, 2 } }, texts({ "h", "i" }),
        texts({ "1", "2" }) },
    { "header_then_single_empty_line", "h,i\n\n", true, false, 2, 2, { { 2, 1 }, { 0, 1 } }, texts({ "h", "i" }),
        texts({ "", "" }) },
    { "empty_line_inside_is_a_record_of_no_fields", "h,i\n1,2\n\n3,4\n", true, false, 4, 2, { { 2, 3 }, { 0, 1 } },
        texts({ "h", "i" }), texts({ "1", "2" }) },
    { "empty_first_line_with_headers", "\n1,2,3\n4,5,6\n", true, false, 3, 3, { { 0, 1 }, { 3, 2 } }, {},
        texts({ "1", "2", "3" }) },
    { "first_record_longer_than_header", "a,b\n1,2,3,4\n5,6\n", true, false, 3, 2, { { 2, 2 }, { 4, 1 } },
        texts({ "a", "b" }), texts({ "1", "2", "3", "4" }) },
    { "first_record_shorter_than_header", "a,b,c,d\n1,2\n", true, false, 2, 4, { { 4, 1 }, { 2, 1 } },
        texts({ "a", "b", "c", "d" }), texts({ "1", "2", "", "" }) },
    { "without_headers_first_line_is_a_record", "a,b,c\n1,2,3\n", false, true, 2, 3, { { 3, 2 } }, {},
        texts({ "a", "b", "c" }) },
    { "without_headers_counts_in_order_of_first_appearance", "1,2,3,4\n1,2,3,4,5\n1,2,3,4,5\n1,2,3,4\n", false, false,
        4, 4, { { 4, 2 }, { 5, 2 } }, {}, texts({ "1", "2", "3", "4" }) },
    { "without_headers_empty_first_line", "\n1,2\n", false, false, 2, 0, { { 0, 1 }, { 2, 1 } }, {}, {} },
    { "quote_rule_on_captions_and_cells", "\"\"\"Name\"\"\",\"\"\"Name\",\"\"\"\", \"x\",\n\"\"\"v\"\"\",\"\",b,c,d\n",
        true, true, 2, 5, { { 5, 2 } }, texts({ "Name", "Nam", "", " \"x\"", "" }), texts({ "v", "", "b", "c", "d" }) },
    { "empty_header_field_clears_the_stored_caption", ",b\n1,2\n", true, true, 2, 2, { { 2, 2 } }, texts({ "", "b" }),
        texts({ "1", "2" }) },
};

// Each instance is named after its case so a failure names the file shape.
INSTANTIATE_TEST_SUITE_P(Files, LoadCases, ::testing::ValuesIn(kLoadCases),
    [](const ::testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

// The header record counts among the records of its length: 10 data lines of 5 fields plus the
// header give "11 records contain 5 fields".
TEST_F(Load, ReportListsEveryFieldCountWithTheHeaderAmongTheFirst)
{
    std::string bytes = "a,b,c,d,e\n";
    for (int i = 0; i < 10; ++i)
        bytes += "1,2,3,4,5\n";
    bytes += "1,2,3,4\n1,2,3,4\n";
    inputBytes(bytes);

    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_EQ(messages(),
        texts({ "Records contain different number of fields", "Header record contains 5 fields", "",
            "11 records contain 5 fields", "2 records contain 4 fields", "", "Correct the file before converting" }));
}

TEST_F(Load, ReportWithoutHeadersNamesTheFirstRecordsCount)
{
    // Without headers the first record stands in the header line of the report, so its 4 fields
    // are named there.
    loadWithoutHeaders("1,2,3,4\n1,2,3,4,5\n1,2,3\n");
    EXPECT_EQ(messages(),
        texts({ "Records contain different number of fields", "Header record contains 4 fields", "",
            "1 records contain 4 fields", "1 records contain 5 fields", "1 records contain 3 fields", "",
            "Correct the file before converting" }));
}

TEST_F(Load, ReportWithEmptyFirstLineNamesZeroFields)
{
    inputBytes("\n1,2,3\n");
    // An empty first line sets the column count to 0 and the report names 0 fields.
    EXPECT_EQ(w->ieMaxColumns->value(), 0);
    EXPECT_EQ(messages()[1], "Header record contains 0 fields");
}

TEST_F(Load, SecondReportCutsTheGridToThreeRowsAndNeverWritesRowTwo)
{
    // Four lines of 1, 2, 3 and 4 fields give four counts, hence 4 + 5 = 9 report lines.
    inputBytes("a\n1,2\n1,2,3\n1,2,3,4\n", "first.csv");
    ASSERT_EQ(messages().size(), 9u);
    // Marks row 2, one of the blank lines, to show that the next report leaves it as it is instead
    // of rewriting it.
    w->sgMessages->setcell(0, 2, "kept");

    // Two counts give a 7-line report; the grid shrinks from 9 rows and "kept" survives in row 2.
    inputBytes("a,b\n1\n", "second.csv");
    EXPECT_EQ(messages(),
        texts({ "Records contain different number of fields", "Header record contains 2 fields", "kept",
            "1 records contain 2 fields", "1 records contain 1 fields", "", "Correct the file before converting" }));
}

TEST_F(Load, CleanFileLeavesAnEarlierReportAlone)
{
    inputBytes("a\n1,2\n", "bad.csv");
    const auto before = messages();
    // A clean load writes no report, so the earlier one stays exactly as it was.
    inputBytes("a,b\n1,2\n", "good.csv");
    EXPECT_TRUE(BFILEISCLEAN);
    EXPECT_EQ(messages(), before);
}

TEST_F(Load, NarrowFileAfterAWideOneHasItsOwnColumnCount)
{
    inputBytes("a,b,c,d,e,f,g,h\n1,2,3,4,5,6,7,8\n", "wide.csv");
    ASSERT_EQ(w->sgCSV->datacolcount(), 8);
    inputBytes("x,y,z\n1,2,3\n", "narrow.csv");
    EXPECT_EQ(w->sgCSV->datacolcount(), 3);
    EXPECT_EQ(captions(), texts({ "x", "y", "z" }));
    EXPECT_EQ(previewRow(0), texts({ "1", "2", "3" }));
}

TEST_F(Load, NarrowReloadWithoutHeadersAfterAWideFileHasItsOwnColumnCount)
{
    inputBytes("a,b,c,d,e,f,g,h\n1,2,3,4,5,6,7,8\n", "input.csv");
    ASSERT_EQ(w->sgCSV->datacolcount(), 8);
    // Overwrites the loaded path in place; the switch click reloads from that path, so the new
    // bytes are read with the first line as a record.
    writeFile("input.csv", "x,y,z\n1,2,3\n");
    toggleHeaders();
    EXPECT_EQ(w->sgCSV->datacolcount(), 3);
    EXPECT_EQ(previewRow(0), texts({ "x", "y", "z" }));
}

} // namespace

namespace
{

TEST_F(Load, FailedOpenAfterACleanLoadChangesOnlyPathCountAndVerdict)
{
    inputBytes("a,b,c\n1,2,3\n");
    // A load whose records differ writes a report; the clean reload after it leaves that report in
    // place, giving something that must survive the failed open.
    inputBytes("x\n1,2\n", "bad.csv"); // leaves a report to keep
    inputBytes("a,b,c\n1,2,3\n");
    ASSERT_TRUE(BFILEISCLEAN);
    const auto reportBefore = messages();
    const auto countsBefore = counts();
    const int maxColumnsBefore = w->ieMaxColumns->value();
    dialogs.clear();

    const QString missing = path("missing.csv");
    // The open fails: only the path shown, the record count and the clean flag change, while
    // captions, preview, counts, column limit and report keep the last clean load.
    input(missing);

    EXPECT_EQ(dialogs.messages, std::vector<QString> { "CSV file open failed" });
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_FALSE(BLOADING);
    EXPECT_EQ(IRECORDS, 0);
    EXPECT_EQ(IHEADERCOLUMNS, 3);
    EXPECT_EQ(w->sdInputFile->value(), missing);
    EXPECT_EQ(captions(), texts({ "a", "b", "c" }));
    EXPECT_EQ(previewRow(0), texts({ "1", "2", "3" }));
    EXPECT_EQ(counts(), countsBefore);
    EXPECT_EQ(w->ieMaxColumns->value(), maxColumnsBefore);
    EXPECT_EQ(messages(), reportBefore);
}

TEST_F(Load, FieldBytesBecomeWidgetText)
{
    // Field bytes are turned into widget text through the process's character set, so these UTF-8
    // expectations hold only when that set is UTF-8.
    if (!rtl::charsetIsUtf8())
        GTEST_SKIP() << "the process's character set is not UTF-8";
    inputBytes("Gr\xc3\xb6\xc3\x9f"
               "e,b\n\xc3\xa9,2\n");
    EXPECT_EQ(captions(), (std::vector<QString> { QStringLiteral("Gr\u00f6\u00dfe"), QStringLiteral("b") }));
    EXPECT_EQ(previewRow(0)[0], QStringLiteral("\u00e9"));
}

// A field too long to be made into widget text just to be drawn is still whole wherever the program or the
// user reads it; what is drawn is its start, converted as the whole is.
TEST_F(Load, LongFieldsAreWholeInCaptionAndCellAndDrawnFromTheirStart)
{
    if (!rtl::charsetIsUtf8())
        GTEST_SKIP() << "the process's character set is not UTF-8";
    std::string word = "Gr\xc3\xb6\xc3\x9f"
                       "e ";
    std::string header = "\"\"\"";
    QString wantCaption;
    // 20000 repetitions make a caption far longer than the shown prefix, so truncation on display
    // can be seen.
    for (int i = 0; i < 20000; ++i) {
        header += word;
        wantCaption += QStringLiteral(u"Gr\u00f6\u00dfe ");
    }
    // A malformed byte, then the doubled quotes that the quote rule takes off with the enclosing ones.
    header += "\xff\"\"\"";
    // The malformed byte comes out as a question mark in the caption.
    wantCaption += QStringLiteral("?");
    std::string first;
    QString wantCell;
    for (int i = 0; i < 50000; ++i) {
        first += "\xc3\xa9";
        wantCell += QChar(0xe9);
    }
    inputBytes(header + ",b\n" + first + ",2\n");
    ASSERT_TRUE(BFILEISCLEAN);
    EXPECT_EQ(captions(), (std::vector<QString> { wantCaption, QStringLiteral("b") }));
    EXPECT_EQ(previewRow(0), (std::vector<QString> { wantCell, QStringLiteral("2") }));
    // Lets the queued refresh run so the model holds the new text before it is read.
    QCoreApplication::processEvents(); // the preview's queued refresh
    const QAbstractItemModel* model = w->sgCSV->view()->model();
    // Model indexes include fixed rows and columns: the caption is in the last fixed row, row - 1,
    // and the first record is in the row after it.
    const int col = w->sgCSV->fixcolcount();
    const int row = w->sgCSV->fixrowcount();
    // Display text is the first shownchars characters plus an ellipsis, while the edit role below
    // gives the whole field.
    EXPECT_EQ(model->index(row - 1, col).data(Qt::DisplayRole).toString(),
        wantCaption.left(tk::tstringgrid::shownchars) + QChar(0x2026));
    EXPECT_EQ(model->index(row, col).data(Qt::DisplayRole).toString(),
        wantCell.left(tk::tstringgrid::shownchars) + QChar(0x2026));
    EXPECT_EQ(model->index(row, col).data(Qt::EditRole).toString(), wantCell);
}

TEST_F(Load, PathLongerThan255UnitsFailsToOpen)
{
    const std::string longName(300, 'n');
    // A 300-character name passes the 255 limit, so the open fails and no record is counted.
    input(path(longName));
    EXPECT_EQ(dialogs.messages, std::vector<QString> { "CSV file open failed" });
    EXPECT_EQ(IRECORDS, 0);
}

TEST_F(Load, ColumnModeHandlersRunWhileTheLoadIsStillOn)
{
    std::vector<bool> loading;
    const tk::tnotifyevent original = w->rbColumnsAll->onchange;
    // Wraps the existing handler so it still runs, recording the loading flag at each call:
    // exactly one call, made while the load is on.
    w->rbColumnsAll->onchange = [&](QObject* sender) {
        loading.push_back(BLOADING);
        original(sender);
    };
    inputBytes("a,b\n1,2\n");
    EXPECT_EQ(loading, std::vector<bool> { true });
    EXPECT_FALSE(BLOADING);
}

TEST_F(Load, HeaderCountSetsTheColumnCountAndACleanFileRenumbersIt)
{
    // The record of 3 fields makes the file not clean, so the column count keeps the header's 2.
    inputBytes("a,b\n1,2,3\n");
    EXPECT_EQ(w->ieMaxColumns->value(), 2) << "a file that is not clean keeps the header's count";
    inputBytes("a,b,c,d\n1,2,3,4\n");
    EXPECT_EQ(w->ieMaxColumns->value(), 4);
}

TEST_F(Load, InputDelimiterIsReadWhenTheFileIsLoaded)
{
    const QString p = writeFile("input.csv", "a\tb,c\n1\t2,3\n");
    // The delimiter is a tab for this load, so "b,c" stays one field.
    w->lbDelimiterIn->setvalue(QString::fromStdString(STAB));
    input(p);
    EXPECT_EQ(captions(), texts({ "a", "b,c" }));
    EXPECT_TRUE(BFILEISCLEAN);

    // Changing the delimiter alone does nothing until the switch reloads.
    w->lbDelimiterIn->setvalue(QString::fromStdString(SCOMMA));
    EXPECT_EQ(captions(), texts({ "a", "b,c" }));
    // Reloads with the comma now in force and headers off, so the first line splits at the comma
    // instead.
    toggleHeaders();
    EXPECT_EQ(previewRow(0), texts({ "a\tb", "c" }));
}

} // namespace
