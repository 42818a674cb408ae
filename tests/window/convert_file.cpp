/*
 * Walks the window through whole conversions and checks the output bytes and the message boxes for
 * each way the switches can be set. The cases cover the All and Select column maps, the input and
 * output header switches, and the output delimiter chosen from the list or typed by name. They
 * also cover fixed text fields, a column count below or above the map, and the Home Bank preset
 * with its date rewriting. Parameterised suites hold one row per case, and each instance is named
 * after its row. The last tests pin the refusals: an unknown target, the Home Bank target outside
 * its mode, a missing input and an output that cannot be opened.
 */
#include "convert_road.h"

#include <algorithm>
#include <filesystem>
#include <functional>

namespace
{

const std::string kNineHeader = "Date,b,c,Who,e,f,g,h,Amount\n";

// The fields follow kNineHeader: the date first, the payee fourth and the amount ninth.
std::string nineColumns(const std::string& date, const std::string& who, const std::string& amount)
{
    return date + ",2,3," + who + ",5,6,7,8," + amount + "\n";
}

class Convert : public ConvertRoad
{
protected:
    // Output and Convert after the column step, for the records alone: Output switches the header on again
    // for a file with field names, so it is turned off. Gives the output's bytes.
    std::string convertRecords()
    {
        const QString out = path("output.csv");
        chooseOutput(out);
        toggle(w->beOutputHeaders);
        convert();
        return readFile(out);
    }
};

TEST_F(Convert, AllModeCopiesEveryRecordAndReports)
{
    EXPECT_EQ(convertAll("h1,h2,h3\na,b,c\nd,e,f\n"), "a,b,c\nd,e,f\n");
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 2 records"));
    EXPECT_TRUE(dialogs.exceptions.empty());
}

TEST_F(Convert, SuccessEmptiesTheInputPathAndHidesStepsTwoToFour)
{
    const QString out = prepare("h1,h2\na,b\n");
    convert();
    EXPECT_EQ(w->sdInputFile->value(), QString());
    EXPECT_FALSE(w->swStep2->visible());
    EXPECT_FALSE(w->swStep3->visible());
    EXPECT_FALSE(w->swStep4->visible());
    EXPECT_TRUE(w->swStep1->visible());
    EXPECT_EQ(w->sdOutputFile->value(), out);
    // The two-column file's map stays {1, 2} after the successful conversion.
    EXPECT_EQ(ICOLUMNS, (std::vector<std::int32_t> { 1, 2 }));
}

TEST_F(Convert, SingleRecordStillSaysRecords)
{
    convertAll("h\nx\n");
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 1 records"));
}

TEST_F(Convert, EmptyInputGivesAnEmptyOutput)
{
    const QString out = path("output.csv");
    writeFile("output.csv", "old content\n");
    // An empty file never gets past the load, so the file is emptied after Output.
    const QString in = inputBytes("h1,h2\na,b\n");
    next();
    chooseOutput(out);
    writeFile("input.csv", "");
    convert();
    EXPECT_EQ(readFile(out), "");
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 0 records"));
    // The old output is emptied in place of being removed.
    EXPECT_TRUE(std::filesystem::exists(out.toStdString()));
    (void)in;
}

TEST_F(Convert, FileHoldingOnlyADroppedHeaderGivesAnEmptyOutput)
{
    EXPECT_EQ(convertAll("h1,h2\n"), "");
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 0 records"));
}

TEST_F(Convert, EmptyLinesGiveNoLineAndBlankLinesAreRecords)
{
    const QString out = prepare("h1\na\n");
    // The header is dropped, and both "" and "\r\n" give no line. " " is a record, and the last
    // line "b" gets a newline, so three records are written.
    writeFile("input.csv", "h1\n\na\n\r\n \nb");
    convert();
    EXPECT_EQ(readFile(out), "a\n \nb\n");
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 3 records"));
}

struct HeaderCase {
    const char* name;
    bool inputHeaders;
    bool homeBank;
    // The switch is forced to this value after chooseOutput, which may have turned it on.
    bool outputHeaders; // as left in step 4
    std::string file;
    std::string written;
    // The number shown in the "Converted N records" box.
    int count;
};

const std::string kHeaderFile = "h1,h2\na,b\nc,d\n";
const std::string kHomeFile = kNineHeader + nineColumns("12/31/2020", "Shop", "-1");
const std::string kHomeLine = "31-12-2020;\"\",\"\",Shop,\"\",-1,\"\",\"\"\n";

class HeaderRule : public ConvertRoad, public ::testing::WithParamInterface<HeaderCase>
{
};

TEST_P(HeaderRule, FirstLineIsDroppedOnlyWhenTheSwitchesSaySo)
{
    const HeaderCase& c = GetParam();
    inputBytes(c.file);
    if (!c.inputHeaders)
        toggle(w->beInputHeaders);
    if (c.homeBank)
        toggle(w->rbColumnsHomeBank);
    // Clearing the boxes here makes lastMessage in the ASSERT report what Next said.
    dialogs.clear();
    next();
    ASSERT_TRUE(w->swStep3->visible()) << lastMessage().toStdString();
    const QString out = path("output.csv");
    chooseOutput(out);
    // The switch is toggled only when it differs from the row, because toggling flips it.
    if (w->beOutputHeaders->value() != c.outputHeaders)
        toggle(w->beOutputHeaders);
    convert();
    EXPECT_EQ(readFile(out), c.written);
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted %1 records").arg(c.count));
}

// With field names on, output headers off drop the first line, while output headers on write it
// back as a record and count it (3). Home Bank drops the header whichever way the output switch is
// set.
const HeaderCase kHeaderCases[] = {
    { "no_field_names_output_off", false, false, false, kHeaderFile, "h1,h2\na,b\nc,d\n", 3 },
    { "no_field_names_output_on", false, false, true, kHeaderFile, "h1,h2\na,b\nc,d\n", 3 },
    { "field_names_output_off", true, false, false, kHeaderFile, "a,b\nc,d\n", 2 },
    { "field_names_output_on_header_is_a_record", true, false, true, kHeaderFile, "h1,h2\na,b\nc,d\n", 3 },
    { "home_bank_output_off", true, true, false, kHomeFile, kHomeLine, 1 },
    { "home_bank_output_on_still_drops", true, true, true, kHomeFile, kHomeLine, 1 },
    // Home Bank without field names keeps the All map; every line is converted, the header's date refused.
    { "home_bank_without_field_names", false, true, false, "d,b,c\n12/31/2020,x,y\n", "b,c\n31-12-2020;x,y\n", 2 },
};

INSTANTIATE_TEST_SUITE_P(Switches, HeaderRule, ::testing::ValuesIn(kHeaderCases),
    [](const ::testing::TestParamInfo<HeaderCase>& info) { return std::string(info.param.name); });

TEST_F(Convert, HeaderAndTenRecordsCountElevenWithBothSwitchesOn)
{
    std::string file = "h1,h2\n";
    for (int i = 0; i < 10; ++i)
        file += "a" + std::to_string(i) + ",b\n";
    const QString out = prepare(file, true);
    ASSERT_TRUE(w->beOutputHeaders->value());
    convert();
    // The output matches the input byte for byte, since the header is written back as the first of
    // the 11 records.
    EXPECT_EQ(readFile(out), file);
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 11 records"));
}

TEST_F(Convert, FieldsAreEncodedForTheOutput)
{
    // x,y  x"y  "  empty  and a field that held the delimiter inside quotes
    EXPECT_EQ(convertAll("a,b,c,d,e\n\"x,y\",\"x\"\"y\",\"\"\"\",,\"p;q\"\n"), "\"x,y\",\"x\"\"y\",\"\"\"\",,p;q\n");
}

// The output delimiter as the user sets it, straight or through the Tab target; a field that would break the
// line is enclosed whatever the delimiter.
struct DelimiterCase {
    // The name is used for the test name and by PrintTo. `choose` runs after prepare and before
    // convert.
    const char* name;
    std::string input;
    std::function<void(tmainfo&)> choose;
    std::string written;
};

void chooseSemicolon(tmainfo& f)
{
    // Semi Colon is looked up by its position in the dropdown's list, so the test does not depend
    // on a fixed index.
    f.lbDelimiterOut->userchoose(f.lbDelimiterOut->dropdown().cols().indexOf(QStringLiteral("Semi Colon")));
}

const DelimiterCase kDelimiterCases[] = {
    { "semicolon_encloses_the_comma_field", "h1,h2,h3\na,\"b,c\",d\n", chooseSemicolon, "a;\"b,c\";d\n" },
    { "tab_target_joins_with_tabs", "h1,h2,h3\na,\"b,c\",d\n",
        [](tmainfo& f) {
            // Choosing index 2 of the target list must also set the output delimiter to Tab, which
            // the ASSERT checks.
            f.lbConvertTo->userchoose(2);
            ASSERT_EQ(f.lbDelimiterOut->value(), QStringLiteral("Tab"));
        },
        "a\t\"b,c\"\td\n" },
    { "field_holding_the_output_delimiter_is_enclosed", "h1,h2,h3\na,\"b;c\",\"10:00\"\n", chooseSemicolon,
        "a;\"b;c\";10:00\n" },
};

// Without this PrintTo, gtest would fall back to dumping the struct's bytes, which a std::function
// member makes unreadable.
void PrintTo(const DelimiterCase& c, std::ostream* os)
{
    *os << c.name;
}

class OutputDelimiter : public ConvertRoad, public ::testing::WithParamInterface<DelimiterCase>
{
};

TEST_P(OutputDelimiter, JoinsTheColumnsAndEnclosesWhatWouldBreakTheLine)
{
    const QString out = prepare(GetParam().input);
    GetParam().choose(*w);
    convert();
    EXPECT_EQ(readFile(out), GetParam().written);
}

INSTANTIATE_TEST_SUITE_P(Chosen, OutputDelimiter, ::testing::ValuesIn(kDelimiterCases),
    [](const ::testing::TestParamInfo<DelimiterCase>& info) { return std::string(info.param.name); });

struct TypedDelimiter {
    const char* name;
    QString typed;
    std::string written;
};

class OutputDelimiterByName : public ConvertRoad, public ::testing::WithParamInterface<TypedDelimiter>
{
};

TEST_P(OutputDelimiterByName, OnlyTheFourNamesChooseADelimiter)
{
    const QString out = prepare("h1,h2\na,b\n");
    // usertype returns true for any text. Only an exact name changes the delimiter, as the table
    // shows.
    ASSERT_TRUE(w->lbDelimiterOut->usertype(GetParam().typed));
    convert();
    EXPECT_EQ(readFile(out), GetParam().written);
}

// Only "Colon", "Semi Colon", "Tab" and "Comma" as typed here take effect. ";" itself, lower case,
// a trailing blank or empty text all leave the comma.
const TypedDelimiter kTypedDelimiters[] = {
    { "colon", "Colon", "a:b\n" },
    { "semi_colon", "Semi Colon", "a;b\n" },
    { "tab", "Tab", "a\tb\n" },
    { "comma", "Comma", "a,b\n" },
    { "the_character_itself", ";", "a,b\n" },
    { "other_case", "semi colon", "a,b\n" },
    { "blank_after", "Tab ", "a,b\n" },
    { "empty", "", "a,b\n" },
};

INSTANTIATE_TEST_SUITE_P(Typed, OutputDelimiterByName, ::testing::ValuesIn(kTypedDelimiters),
    [](const ::testing::TestParamInfo<TypedDelimiter>& info) { return std::string(info.param.name); });

TEST_F(Convert, SelectModeWritesFixedTextFieldAndUnassignedColumns)
{
    inputBytes("h1,h2,h3\na,b,c\n");
    // Input column one goes to output two and column two is unassigned; column three supplies the
    // fixed text X for output one. Output three has no source and is written as "".
    selectCells({ "2", "", "1/X" });
    next();
    ASSERT_TRUE(w->swStep3->visible()) << lastMessage().toStdString();
    EXPECT_EQ(convertRecords(), "\"X\",a,\"\"\n");
}

TEST_F(Convert, FixedTextHoldingQuotesAndCommasStaysOneField)
{
    inputBytes("h1,h2\na,b\n");
    selectCells({ "1/say \"hi\", ok", "2" });
    next();
    ASSERT_TRUE(w->swStep3->visible()) << lastMessage().toStdString();
    // The quotes inside the fixed text are doubled, and the whole text is enclosed, so its comma
    // does not split the field.
    EXPECT_EQ(convertRecords(), "\"say \"\"hi\"\", ok\",b\n");
}

TEST_F(Convert, CountBelowTheMappedColumnsLeavesTheRestOut)
{
    inputBytes("h1,h2,h3\na,b,c\n");
    selectCells({ "1", "2", "3" });
    // With a count of 2, mapped column three is left out of each line.
    ASSERT_TRUE(w->ieMaxColumns->entertext(QStringLiteral("2")));
    next();
    EXPECT_EQ(convertRecords(), "a,b\n");
}

// A count above the map's length (left by a reload that found the file not clean) writes the missing
// columns as unassigned, never reading past the map.
TEST_F(Convert, CountAboveTheMapWritesUnassignedColumns)
{
    const QString out = prepare("h1,h2\na,b\n");
    w->ieMaxColumns->setvalue(4);
    convert();
    // A map of length 2 with a count of 4 writes a,b and then "" for columns three and four.
    EXPECT_EQ(readFile(out), "a,b,\"\",\"\"\n");
}

// The Home Bank preset: the eight-column layout with the date rewritten in the order chosen before Next, under
// the Home Bank target or the CSV one; an order that is not one of the list's starts with column two and
// shows no box of its own.
struct HomeBankCase {
    // beforeNext runs with Home Bank mode chosen and before Next; afterOutput runs after
    // chooseOutput and before Convert.
    const char* name;
    std::string records;
    std::function<void(tmainfo&)> beforeNext;
    std::function<void(tmainfo&)> afterOutput;
    std::string written;
};

// A no-op for rows that need no step at that point.
void leave(tmainfo&) { }

// The written layout has eight columns: the rewritten date, a semicolon, then seven comma-joined
// fields with the payee third and the amount fifth. For example, 12/31/2020 under the default
// order becomes 31-12-2020.
const HomeBankCase kHomeBankCases[] = {
    { "eight_column_layout", nineColumns("12/31/2020", "Shop", "-12.50") + nineColumns("1/2/21", "Cafe", "3"), leave,
        leave,
        "31-12-2020;\"\",\"\",Shop,\"\",-12.50,\"\",\"\"\n"
        "2-1-21;\"\",\"\",Cafe,\"\",3,\"\",\"\"\n" },
    { "date_order_chosen", nineColumns("2020/12/31", "Shop", "1"),
        [](tmainfo& f) {
            // Index 2 of the date order list is yy/mm/dd, which the ASSERT confirms, so 2020/12/31
            // reads as year, month, day.
            f.lbDateFormat->userchoose(2);
            ASSERT_EQ(f.lbDateFormat->value(), QStringLiteral("yy/mm/dd"));
        },
        leave, "31-12-2020;\"\",\"\",Shop,\"\",1,\"\",\"\"\n" },
    { "csv_target_still_rewrites_the_date", nineColumns("12/31/2020", "Shop", "1"), leave,
        [](tmainfo& f) { f.lbConvertTo->userchoose(0); }, "31-12-2020;\"\",\"\",Shop,\"\",1,\"\",\"\"\n" },
    { "unknown_date_order_starts_with_column_two", nineColumns("12/31/2020", "Shop", "1"),
        [](tmainfo& f) { f.lbDateFormat->usertype(QStringLiteral("MM/DD/YY")); }, leave,
        "\"\",\"\",Shop,\"\",1,\"\",\"\"\n" },
};

void PrintTo(const HomeBankCase& c, std::ostream* os)
{
    *os << c.name;
}

class HomeBankConvert : public ConvertRoad, public ::testing::WithParamInterface<HomeBankCase>
{
};

TEST_P(HomeBankConvert, WritesTheEightColumnsAndReportsOnlyTheCount)
{
    const HomeBankCase& c = GetParam();
    inputBytes(kNineHeader + c.records);
    toggle(w->rbColumnsHomeBank);
    c.beforeNext(*w);
    next();
    const QString out = path("output.csv");
    chooseOutput(out);
    c.afterOutput(*w);
    // Boxes from the earlier steps are cleared, so only the conversion's boxes are compared.
    dialogs.clear();
    convert();
    EXPECT_EQ(readFile(out), c.written);
    // Every data line ends in '\n' and the header is dropped, so the newline count equals the
    // expected record count.
    const auto records = std::count(c.records.begin(), c.records.end(), '\n');
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("Converted %1 records").arg(records) }));
}

INSTANTIATE_TEST_SUITE_P(Cases, HomeBankConvert, ::testing::ValuesIn(kHomeBankCases),
    [](const ::testing::TestParamInfo<HomeBankCase>& info) { return std::string(info.param.name); });

TEST_F(Convert, HomeBankTargetOutsideTheHomeBankModeIsRefused)
{
    const QString out = prepare("h1,h2\na,b\n");
    // The Home Bank target is chosen while the All column mode is still set.
    w->lbConvertTo->userchoose(IHOMEBANKINDEX);
    convert();
    EXPECT_EQ(lastMessage(), QStringLiteral("You must select the output columns for HomeBank"));
    EXPECT_FALSE(std::filesystem::exists(out.toStdString()));
    EXPECT_TRUE(w->swStep4->visible());
}

TEST_F(Convert, UnknownTargetIsRefused)
{
    const QString out = prepare("h1,h2\na,b\n");
    // The value is not in the target list, so the conversion cannot match it to any target.
    w->lbConvertTo->setvalue(QStringLiteral("Excel"));
    dialogs.clear();
    convert();
    // Exactly one box is shown, and no output file is created.
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(lastMessage(), QStringLiteral("Unknown selection, try again."));
    EXPECT_FALSE(std::filesystem::exists(out.toStdString()));
}

TEST_F(Convert, MissingInputIsReportedAndTheOutputUntouched)
{
    const QString out = writeFile("output.csv", "keep\n");
    const QString in = inputBytes("h1,h2\na,b\n");
    next();
    chooseOutput(out);
    // The input is removed only after step 4 accepted it, so only the open at Convert finds it
    // missing.
    std::filesystem::remove(in.toStdString());
    convert();
    EXPECT_EQ(lastMessage(), QStringLiteral("Input csv file open failed for: ") + in);
    EXPECT_EQ(readFile(out), "keep\n");
    // The input path is kept and the window stays on step 4, as after any other failure.
    EXPECT_EQ(w->sdInputFile->value(), in);
    EXPECT_TRUE(w->swStep4->visible());
}

TEST_F(Convert, OutputThatCannotBeOpenedIsReported)
{
    inputBytes("h1,h2\na,b\n");
    next();
    // The folder "missing" does not exist, so opening the output fails without an exception.
    const QString out = path("missing/output.csv");
    chooseOutput(out);
    convert();
    EXPECT_EQ(lastMessage(), QStringLiteral("Output csv file open failed for: ") + out);
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_TRUE(w->swStep4->visible());
    EXPECT_FALSE(w->sdInputFile->value().isEmpty());
}

TEST_F(Convert, OutputPathNamingAFolderIsReported)
{
    inputBytes("h1,h2\na,b\n");
    next();
    std::filesystem::create_directory(dir / "folder");
    const QString out = path("folder");
    chooseOutput(out);
    convert();
    EXPECT_EQ(lastMessage(), QStringLiteral("Output csv file open failed for: ") + out);
    // The folder named as output is still a folder after the attempt.
    EXPECT_TRUE(std::filesystem::is_directory(out.toStdString()));
}

} // namespace
