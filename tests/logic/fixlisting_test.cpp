/*
 * Tests FixListing, which reads the first line of a file and then hands back, one by one, the
 * records whose field count differs from a given column count. It updates the caller's line
 * counter as it reads, so each listed record can be paired with its line number. nextDiffering
 * returns null when the file ends.
 */
#include "engine_files.h"
#include "logic/countstart.h"
#include "logic/fixlisting.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using enginetest::fields;
using enginetest::InputFile;
using Strings = std::vector<std::string>;

// line is the counter's value just after the record was returned.
struct Listed {
    std::int64_t line;
    Strings fields;
    bool operator==(const Listed&) const = default;
};

struct Listing {
    Strings first;
    std::vector<Listed> listed;
    std::int64_t lines = 0;
};

// out.lines is passed by reference, so the value recorded after each nextDiffering is the listed
// record's line number.
Listing list(const std::string& bytes, std::int32_t headerColumns, char delimiter = ',')
{
    InputFile input(bytes);
    Listing out;
    logic::FixListing listing(input.file, delimiter, out.lines);
    out.first = fields(listing.firstLine());
    while (const rtl::TStringList* record = listing.nextDiffering(headerColumns))
        out.listed.push_back({ out.lines, fields(*record) });
    return out;
}

TEST(FixListingEngine, ListsTheLinesWhoseFieldCountDiffersWithTheirNumbers)
{
    const Listing l = list("a,b,c\n1,2,3\n4,5\n6,7,8,9\n10,11,12\n", 3);
    EXPECT_EQ(l.first, (Strings { "a", "b", "c" }));
    EXPECT_EQ(l.listed, (std::vector<Listed> { { 3, { "4", "5" } }, { 4, { "6", "7", "8", "9" } } }));
    EXPECT_EQ(l.lines, 5);
}

TEST(FixListingEngine, FirstLineIsNeverListedEvenWhenItDiffers)
{
    // The first line has 2 fields and the rest have 3. The first line is never compared, so
    // nothing is listed.
    const Listing l = list("a,b\n1,2,3\n1,2,3\n", 3);
    EXPECT_EQ(l.first, (Strings { "a", "b" }));
    EXPECT_TRUE(l.listed.empty());
}

TEST(FixListingEngine, EmptyLinesAreListedWithNoFieldsTheLastOneToo)
{
    const Listing l = list("a,b\n\n1,2\n\n", 2);
    EXPECT_EQ(l.listed, (std::vector<Listed> { { 2, {} }, { 4, {} } }));
    EXPECT_EQ(l.lines, 4);
}

TEST(FixListingEngine, EmptyFileReadsOneEmptyFirstLine)
{
    const Listing l = list("", 0);
    EXPECT_TRUE(l.first.empty());
    EXPECT_TRUE(l.listed.empty());
    EXPECT_EQ(l.lines, 1);
}

TEST(FixListingEngine, SplitsByTheDelimiterItIsGiven)
{
    const Listing l = list("a,b\n1,2\n3\t4\n", 1, '\t');
    EXPECT_EQ(l.first, (Strings { "a,b" }));
    EXPECT_EQ(l.listed, (std::vector<Listed> { { 3, { "3", "4" } } }));
}

TEST(FixListingEngine, LineNumberNamesTheLineAReadErrorEndsOn)
{
    rtltest::TempDir dir;
    rtl::TextFile folder;
    ASSERT_EQ(folder.openReadBytes(dir.path()), 0);
    // The counter starts at 7 so that the test shows it is reset.
    std::int64_t lines = 7;
    logic::FixListing listing(folder, ',', lines);
    EXPECT_THROW(listing.firstLine(), rtl::EInOutError);
    EXPECT_EQ(lines, 0) << "the count starts again and no line was read";
}

class ListingFromLargeCount : public ::testing::TestWithParam<std::int64_t>
{
};

TEST_P(ListingFromLargeCount, NumbersLinesPastThirtyTwoBits)
{
    const std::int64_t start = GetParam();
    const logic::CountStart before(start);
    const Listing l = list("a\n1\n1,2\n1\n1,2,3\n", 1);
    EXPECT_EQ(l.listed, (std::vector<Listed> { { start + 3, { "1", "2" } }, { start + 5, { "1", "2", "3" } } }));
    EXPECT_EQ(l.lines, start + 5);
}

INSTANTIATE_TEST_SUITE_P(
    Starts, ListingFromLargeCount, ::testing::ValuesIn(enginetest::kCountStarts), enginetest::countStartName);

} // namespace
