/*
 * Runs logic::Conversion end to end on input files made by the enginetest helpers and checks the
 * bytes written, the line count, the refused-date message and the error it keeps. A conversion is
 * built from settings and a column map, then run() is given an open input and output.
 * rethrowError(), lines() and refused() are read only after that. mapOf builds the map the way a
 * selection row would, and convert wraps the whole sequence, so an error kept by the run leaves
 * convert as an exception. Golden cases compare with stored output files, and the rest cover the
 * header switches, empty lines, errors mid-run, refused dates and large count starts.
 */
#include "engine_files.h"
#include "logic/columnmap.h"
#include "logic/conversion.h"
#include "logic/countstart.h"
#include "rtl/stringlist.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{

using enginetest::dataBytes;
using enginetest::InputFile;
using logic::columnmode;

// The map that Next builds from the selection row.
logic::ColumnMap mapOf(const std::vector<std::string>& cells, columnmode mode, std::int32_t maxcolumns)
{
    logic::ColumnMap map;
    map.reset(cells.size());
    for (std::size_t i = 0; i < cells.size(); ++i) {
        const auto message = logic::checkSelectionCell(static_cast<std::int32_t>(i), cells[i], mode, maxcolumns, map);
        // A message from any cell marks the test failed, but the map is still returned and used.
        if (message)
            ADD_FAILURE() << *message;
    }
    return map;
}

struct Converted {
    std::string output;
    std::int64_t lines;
    std::string refused;
};

Converted convert(const std::string& bytes, const logic::ConversionSettings& settings, const logic::ColumnMap& map)
{
    InputFile input(bytes);
    rtl::TextFile output;
    const std::string out = input.dir.file("output.csv");
    // A nonzero result means the output could not be opened; throwing stops the test before any
    // run.
    if (output.openReplaceBytes(out) != 0)
        throw std::runtime_error("cannot create " + out);
    logic::Conversion conversion(settings, map);
    conversion.run(input.file, output);
    // Rethrowing here turns an error kept by the run into an exception from convert, which
    // HomeBankWithColumnOneUnassignedAsksForIndexMinusOne catches.
    conversion.rethrowError();
    // An empty refused list gives an empty string, so cases without refused dates expect "".
    return { rtltest::readBytes(out), conversion.lines(),
        conversion.refused().empty() ? std::string() : conversion.refused().message() };
}

logic::ConversionSettings csv(std::int32_t columns, char outputDelimiter = ',', bool outputHeaders = true)
{
    logic::ConversionSettings s;
    // Every test input starts with a header record, and outputHeaders decides whether it is
    // converted.
    s.inputHeaders = true;
    s.outputHeaders = outputHeaders;
    s.outputDelimiter = outputDelimiter;
    s.columns = columns;
    return s;
}

logic::ConversionSettings homeBank()
{
    // Eight columns and no output headers, with a month-first date order.
    logic::ConversionSettings s = csv(8, ',', false);
    s.homeBank = true;
    s.dateOrder = u"mm/dd/yy";
    return s;
}

struct GoldenCase {
    const char* name;
    const char* input;
    const char* expected;
    logic::ConversionSettings settings;
    std::vector<std::string> cells;
    columnmode mode;
    std::int64_t lines;
    const char* refused;
};

// Each golden output is the exact bytes the window writes for its input on the same road.
const GoldenCase kGoldenCases[] = {
    { "all_with_the_header_record", "records.csv", "records.all.csv", csv(4), { "1", "2", "3", "4" }, columnmode::all,
        5, "" },
    { "tab_without_the_header_record", "records.csv", "records.tab.csv", csv(4, '\t', false), { "1", "2", "3", "4" },
        columnmode::all, 4, "" },
    { "select_with_a_fixed_text", "records.csv", "records.select.csv", csv(4), { "2", "", "3/Fixed, \"text\"", "1" },
        columnmode::select, 5, "" },
    { "home_bank_with_a_refused_date", "homebank.csv", "homebank.out.csv", homeBank(),
        { "1", "", "", "4", "", "", "", "", "6" }, columnmode::homebank, 3, "Invalid date separator on record 4" },
};

class Golden : public ::testing::TestWithParam<GoldenCase>
{
};

TEST_P(Golden, WritesTheExactBytesOfTheGoldenOutput)
{
    const GoldenCase& c = GetParam();
    // The expected line counts include the header record when it is converted: 5 for records.csv
    // with output headers, 4 without.
    const logic::ColumnMap map = mapOf(c.cells, c.mode, c.settings.columns);
    const Converted got = convert(dataBytes(c.input), c.settings, map);
    EXPECT_EQ(got.output, dataBytes(c.expected));
    EXPECT_EQ(got.lines, c.lines);
    EXPECT_EQ(got.refused, c.refused);
}

INSTANTIATE_TEST_SUITE_P(Conversions, Golden, ::testing::ValuesIn(kGoldenCases),
    [](const auto& info) { return std::string(info.param.name); });

struct HeaderCase {
    const char* name;
    bool inputHeaders;
    bool outputHeaders;
    bool homeBank;
    const char* output;
};

const HeaderCase kHeaderCases[] = {
    { "input_switch_off_converts_every_line", false, false, false, "h\na\nb\n" },
    { "output_switch_off_drops_the_first_line", true, false, false, "a\nb\n" },
    { "both_switches_on_convert_the_header_record", true, true, false, "h\na\nb\n" },
    { "home_bank_drops_the_first_line_whatever_the_output_switch", true, true, true, "a\nb\n" },
};

class HeaderRule : public ::testing::TestWithParam<HeaderCase>
{
};

TEST_P(HeaderRule, DropsTheFirstLineOnlyWhereTheOutputGetsNoHeaderRecord)
{
    const HeaderCase& c = GetParam();
    // Only the header rule varies: one column, a ';' delimiter and a one-entry map reduce each
    // output line to its first field.
    logic::ConversionSettings s = csv(1, ';', c.outputHeaders);
    s.inputHeaders = c.inputHeaders;
    s.homeBank = c.homeBank;
    // Of a one-column Home Bank line only the date is left, its ";" taken off with the last delimiter.
    s.dateOrder = u"dd/mm/yy";
    // The expected outputs show the first line dropped only when input headers are on and either
    // output headers are off or homeBank is set.
    const Converted got = convert("h\na\nb\n", s, logic::ColumnMap { { 1 }, { "" } });
    EXPECT_EQ(got.output, c.output);
}

INSTANTIATE_TEST_SUITE_P(Switches, HeaderRule, ::testing::ValuesIn(kHeaderCases),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConversionEngine, EmptyLinesGiveNoOutputLineAndAreNotCounted)
{
    // Empty lines are skipped before counting, but " " is a record, so once the header is dropped
    // 2 lines remain.
    const Converted got = convert("h\n\n \n\nc\n", csv(1, ',', false), logic::ColumnMap { { 1 }, { "" } });
    EXPECT_EQ(got.output, " \nc\n") << "a line of blanks is a record";
    EXPECT_EQ(got.lines, 2);
}

// The run ends at the error with the lines before it counted. An output that could be replaced keeps what it
// held; one written in place (it has a second name, which a new file would not carry) keeps what reached it.
TEST(ConversionEngine, FieldPastTheRecordEndsTheRunWithTheLinesBeforeIt)
{
    for (const bool inPlace : { false, true }) {
        SCOPED_TRACE(inPlace ? "written in place" : "replaced");
        // The third line has three fields, but the map asks for input column 5.
        InputFile input("h\n1,2,3,4,5\n1,2,3\n6,7,8,9,0\n");
        const std::string out = input.dir.file("output.csv");
        rtltest::writeBytes(out, "old\n");
        if (inPlace) {
            ASSERT_EQ(::link(out.c_str(), input.dir.file("second name").c_str()), 0);
        }
        rtl::TextFile output;
        ASSERT_EQ(output.openReplaceBytes(out), 0);
        const logic::ConversionSettings s = csv(1, ',', false);
        // Output column 1 takes input column 5, which is list index 4, hence "List index (4) out
        // of bounds".
        const logic::ColumnMap map { { 5 }, { "" } };
        logic::Conversion conversion(s, map);
        conversion.run(input.file, output);
        // run() closes both files also when it stops at an error.
        EXPECT_FALSE(input.file.isOpen());
        EXPECT_FALSE(output.isOpen());
        try {
            conversion.rethrowError();
            FAIL() << "no list error";
        } catch (const rtl::EStringListError& e) {
            EXPECT_STREQ(e.what(), "List index (4) out of bounds");
        }
        // Only "1,2,3,4,5" was converted before the error, giving the single line "5".
        EXPECT_EQ(conversion.lines(), 1);
        EXPECT_EQ(rtltest::readBytes(out), inPlace ? "5\n" : "old\n");
    }
}

TEST(ConversionEngine, HomeBankWithColumnOneUnassignedAsksForIndexMinusOne)
{
    logic::ConversionSettings s = homeBank();
    s.columns = 2;
    try {
        // Output column 1 holds input column 0, so the engine asks for index 0 - 1 = -1, and the
        // error leaves through convert's rethrowError.
        convert("h\n12/31/2020,x\n", s, logic::ColumnMap { { 0, 2 }, { "", "" } });
        FAIL() << "no list error";
    } catch (const rtl::EStringListError& e) {
        EXPECT_STREQ(e.what(), "List index (-1) out of bounds");
    }
}

TEST(ConversionEngine, RefusedDatesNameTheFirstTenLinesAndCountTheRest)
{
    std::string bytes = "h\n";
    // "20201231" has no date separator, so all 13 data lines are refused. The header is record 1,
    // so they are records 2 to 14: ten named and 3 counted.
    for (int i = 0; i < 13; ++i)
        bytes += "20201231,x\n";
    logic::ConversionSettings s = homeBank();
    s.columns = 2;
    const Converted got = convert(bytes, s, logic::ColumnMap { { 1, 2 }, { "", "" } });
    EXPECT_EQ(got.refused, "Invalid date separator on record 2, 3, 4, 5, 6, 7, 8, 9, 10, 11 and 3 more");
    // Refused lines are still written and counted.
    EXPECT_EQ(got.lines, 13);
    EXPECT_EQ(got.output.substr(0, 2), "x\n") << "a refused date leaves column 1 empty, without \";\"";
}

TEST(ConversionEngine, DatesRefusedBeforeAnErrorAreStillTold)
{
    // The second data line has one field while column 2 is mapped, which ends the run after the
    // first line's date was refused.
    InputFile input("h\n20201231,x\n12/31/2020\n");
    rtl::TextFile output;
    ASSERT_EQ(output.openReplaceBytes(input.dir.file("output.csv")), 0);
    logic::ConversionSettings s = homeBank();
    s.columns = 2;
    const logic::ColumnMap map { { 1, 2 }, { "", "" } };
    logic::Conversion conversion(s, map);
    conversion.run(input.file, output);
    EXPECT_EQ(conversion.refused().message(), "Invalid date separator on record 2");
    EXPECT_THROW(conversion.rethrowError(), rtl::EStringListError);
}

class ConversionFromLargeCount : public ::testing::TestWithParam<std::int64_t>
{
};

TEST_P(ConversionFromLargeCount, CountsWrittenLinesAndNamesRefusedDatesPastThirtyTwoBits)
{
    const std::int64_t start = GetParam();
    // The expected values are offset by start. With start 0 there are three written lines, and the
    // refused records are 2 and 4, the first and third data lines.
    const logic::CountStart before(start);
    logic::ConversionSettings s = homeBank();
    s.columns = 2;
    const Converted got
        = convert("h\n20201231,x\n12/31/2020,y\n20201231,z\n", s, logic::ColumnMap { { 1, 2 }, { "", "" } });
    EXPECT_EQ(got.lines, start + 3);
    EXPECT_EQ(got.refused,
        "Invalid date separator on record " + std::to_string(start + 2) + ", " + std::to_string(start + 4));
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ConversionFromLargeCount, ::testing::ValuesIn(enginetest::kCountStarts), enginetest::countStartName);

} // namespace
