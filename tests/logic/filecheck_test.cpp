/*
 * Tests FileCheck, which reads an opened TextFile once, closes it, and keeps the header, the first
 * record, a table of field counts and the number of lines read. The table-driven cases vary the
 * bytes and the header switch. Single tests cover the delimiter, lines longer than the read
 * buffer, a read error, and counts that start near 2^31 and 2^32 through CountStart. Errors met
 * while reading are kept and raised only by rethrowError.
 */
#include "engine_files.h"
#include "logic/countstart.h"
#include "logic/filecheck.h"
#include "rtl/textfile.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace
{

using enginetest::fields;
using enginetest::InputFile;
using Strings = std::vector<std::string>;
using Counts = std::vector<std::pair<std::int32_t, std::int64_t>>;

// Flattens the rows to pairs so that gtest compares and prints the whole table at once.
Counts countsOf(const logic::FileCheck& check)
{
    Counts out;
    for (const auto& row : check.counts().rows())
        out.emplace_back(row.fields, row.records);
    return out;
}

// header is expected empty when headers is false. counts lists fields per line against records, in
// order of first appearance. lines counts every line read.
struct CheckCase {
    const char* name;
    std::string bytes;
    bool headers;
    Strings header;
    Strings first;
    Counts counts;
    std::int64_t lines;
};

// The header line is counted in the table with its own width: the first case has 4 lines of 5
// fields. A trailing empty line adds to lines but not to counts, while an empty line between
// records counts as a record of 0 fields.
const CheckCase kCheckCases[] = {
    { "header_and_three_records_of_its_width", "a,b,c,d,e\n1,2,3,4,5\n6,7,8,9,0\n1,1,1,1,1\n", true,
        { "a", "b", "c", "d", "e" }, { "1", "2", "3", "4", "5" }, { { 5, 4 } }, 4 },
    { "counts_in_order_of_first_appearance", "a,b,c\n1,2\n1,2,3,4\n1,2\n1,2,3\n", true, { "a", "b", "c" }, { "1", "2" },
        { { 3, 2 }, { 2, 2 }, { 4, 1 } }, 5 },
    { "switch_off_first_line_is_the_first_record", "1,2,3,4\n1,2,3,4,5\n1,2,3,4,5\n", false, {}, { "1", "2", "3", "4" },
        { { 4, 1 }, { 5, 2 } }, 3 },
    { "header_line_alone", "a,b\n", true, { "a", "b" }, {}, { { 2, 1 } }, 1 },
    { "empty_file", "", true, {}, {}, {}, 0 },
    { "empty_file_switch_off", "", false, {}, {}, {}, 0 },
    { "empty_last_line_is_read_but_no_record", "a,b\n1,2\n3,4\n\n", true, { "a", "b" }, { "1", "2" }, { { 2, 3 } }, 4 },
    { "single_empty_line_after_header_is_a_record", "a,b\n\n", true, { "a", "b" }, {}, { { 2, 1 }, { 0, 1 } }, 2 },
    { "empty_line_between_records_has_no_fields", "a,b\n1,2\n\n3,4\n", true, { "a", "b" }, { "1", "2" },
        { { 2, 3 }, { 0, 1 } }, 4 },
    { "empty_first_line_with_the_switch_on", "\n1,2,3\n", true, {}, { "1", "2", "3" }, { { 0, 1 }, { 3, 1 } }, 2 },
    { "every_line_end", "a,b\r\n1,2\r3,4\n5,6", true, { "a", "b" }, { "1", "2" }, { { 2, 4 } }, 4 },
    { "quoted_fields_are_split_not_shown", "\"\"\"Name\"\"\",\"x,y\"\n1,2\n", true, { "\"Name\"", "x,y" }, { "1", "2" },
        { { 2, 2 } }, 2 },
};

class Check : public ::testing::TestWithParam<CheckCase>
{
};

TEST_P(Check, ReadsThePreviewRecordsCountsAndLines)
{
    const CheckCase& c = GetParam();
    InputFile input(c.bytes);
    logic::FileCheck check(',');
    check.read(input.file, c.headers);
    // read keeps errors instead of throwing, so this call must not throw when nothing failed.
    EXPECT_NO_THROW(check.rethrowError());
    EXPECT_EQ(check.headerDone(), c.headers);
    // Expected true even for the empty file and the lone header line, so it does not mean a record
    // was found.
    EXPECT_TRUE(check.firstRecordDone());
    EXPECT_EQ(fields(check.header()), c.header);
    EXPECT_EQ(fields(check.firstRecord()), c.first);
    EXPECT_EQ(countsOf(check), c.counts);
    EXPECT_EQ(check.lines(), c.lines);
    EXPECT_FALSE(input.file.isOpen()) << "the check closes what it read";
}

INSTANTIATE_TEST_SUITE_P(
    Files, Check, ::testing::ValuesIn(kCheckCases), [](const auto& info) { return std::string(info.param.name); });

TEST(CheckEngine, SplitsByTheDelimiterItIsGiven)
{
    // The header splits at the semicolon and keeps "b,c" whole. The header and the record each
    // have 2 fields, so the table is {2, 2}.
    InputFile input("a;b,c\n1;2\n");
    logic::FileCheck check(';');
    check.read(input.file, true);
    EXPECT_EQ(fields(check.header()), (Strings { "a", "b,c" }));
    EXPECT_EQ(countsOf(check), (Counts { { 2, 2 } }));
}

// A buffer of a few bytes makes every line span several loads, as a long line does in a real file.
TEST(CheckEngine, RecordsThatSpanBufferLoadsKeepTheirFields)
{
    // A buffer of 4 bytes makes each line span several loads.
    InputFile input("alpha,beta,gamma\r\ndelta,epsilon,zeta\r\neta,theta\r\n", 4);
    logic::FileCheck check(',');
    check.read(input.file, true);
    EXPECT_EQ(fields(check.header()), (Strings { "alpha", "beta", "gamma" }));
    EXPECT_EQ(fields(check.firstRecord()), (Strings { "delta", "epsilon", "zeta" }));
    EXPECT_EQ(countsOf(check), (Counts { { 3, 2 }, { 2, 1 } }));
}

// A folder opens for reading but cannot be read: the error is kept, not thrown, until it is asked for.
TEST(CheckEngine, ReadErrorIsKeptWithWhatWasReadBeforeIt)
{
    // A folder opens for reading but fails when read.
    rtltest::TempDir dir;
    rtl::TextFile folder;
    ASSERT_EQ(folder.openReadBytes(dir.path()), 0);
    logic::FileCheck check(',');
    check.read(folder, true);
    // Nothing read before the error, so nothing is counted.
    EXPECT_FALSE(check.headerDone());
    EXPECT_FALSE(check.firstRecordDone());
    EXPECT_EQ(check.lines(), 0);
    EXPECT_TRUE(check.counts().rows().empty());
    EXPECT_THROW(check.rethrowError(), rtl::EInOutError);
}

class CheckFromLargeCount : public ::testing::TestWithParam<std::int64_t>
{
};

// The lines before the file count as lines of the first line's field count, read with or without a header.
TEST_P(CheckFromLargeCount, CountsLinesAndRecordsPastThirtyTwoBits)
{
    const std::int64_t start = GetParam();
    // For as long as it lives, CountStart sets where the line and record counts begin.
    const logic::CountStart before(start);
    for (const bool headers : { true, false }) {
        // 5 lines in all ("a", "1", "1", "1,2" and a trailing empty one). The first three have 1
        // field, so that row is start + 3, the one two-field line is 1, and lines is start + 5,
        // with or without a header.
        InputFile input("a\n1\n1\n1,2\n\n");
        logic::FileCheck check(',');
        check.read(input.file, headers);
        EXPECT_EQ(check.lines(), start + 5) << headers;
        EXPECT_EQ(countsOf(check), (Counts { { 1, start + 3 }, { 2, 1 } })) << headers;
    }
}

// The starts sit just below 2^31 and 2^32, so a small file pushes the counts past 32-bit limits.
INSTANTIATE_TEST_SUITE_P(
    Starts, CheckFromLargeCount, ::testing::ValuesIn(enginetest::kCountStarts), enginetest::countStartName);

} // namespace
