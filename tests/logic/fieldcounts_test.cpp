#include "logic/fieldcounts.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace
{

using Rows = std::vector<std::pair<std::int32_t, std::int64_t>>;

Rows rowsOf(const logic::FieldCounts& counts)
{
    Rows out;
    for (const auto& row : counts.rows())
        out.emplace_back(row.fields, row.records);
    return out;
}

// The table as the load describes it: look through the rows for the count, else append one.
Rows byLinearSearch(const std::vector<std::int32_t>& sequence)
{
    Rows out;
    for (const std::int32_t fields : sequence) {
        auto it = std::find_if(out.begin(), out.end(), [&](const auto& row) { return row.first == fields; });
        if (it != out.end())
            ++it->second;
        else
            out.emplace_back(fields, 1);
    }
    return out;
}

TEST(FieldCounts, ManyRecordsAtOnceJoinTheirRowPastThirtyTwoBits)
{
    const std::int64_t big = std::int64_t(1) << 32;
    logic::FieldCounts counts;
    counts.enter(3, big - 1);
    counts.enter(3);
    counts.enter(2);
    counts.enter(3, big);
    counts.enter(5000, big + 7);
    EXPECT_EQ(rowsOf(counts), (Rows { { 3, 2 * big }, { 2, 1 }, { 5000, big + 7 } }));
}

TEST(FieldCounts, RowsKeepTheOrderOfFirstAppearance)
{
    logic::FieldCounts counts;
    for (const std::int32_t fields : { 5, 5, 4, 5, 0, 4, 9000, 5 })
        counts.enter(fields);
    EXPECT_EQ(rowsOf(counts), (Rows { { 5, 4 }, { 4, 2 }, { 0, 1 }, { 9000, 1 } }));
}

// Counts on both sides of the directly indexed range, far apart and alternating, so that neither the last hit
// nor a row's position can stand in for the lookup.
TEST(FieldCounts, AgreesWithALinearSearchOverSmallAndLargeCounts)
{
    std::mt19937 rng(99);
    const std::int32_t pool[] = { 0, 1, 2, 3, 63, 64, 65, 4095, 4096, 4097, 70000, 2147483647 };
    std::vector<std::int32_t> sequence;
    for (int i = 0; i < 5000; ++i) {
        const std::uint32_t pick = rng() % 3;
        sequence.push_back(pick == 0 ? pool[rng() % std::size(pool)] : static_cast<std::int32_t>(rng() % 9000));
    }
    logic::FieldCounts counts;
    for (const std::int32_t fields : sequence)
        counts.enter(fields);
    EXPECT_EQ(rowsOf(counts), byLinearSearch(sequence));
}

} // namespace
