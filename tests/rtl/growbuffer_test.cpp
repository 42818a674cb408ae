#include "rtl/growbuffer.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>

namespace
{

// Every value the buffer held before a growth is there after it: from a small block into one of many megabytes,
// and from there into larger ones.
TEST(GrowBuffer, KeepsItsValuesWhileGrowingFromKilobytesToManyMegabytes)
{
    rtl::GrowBuffer<std::uint32_t> buffer;
    std::size_t filled = 0;
    for (std::size_t count = 100; count <= (std::size_t(48) << 20) / sizeof(std::uint32_t); count *= 3) {
        buffer.reserve(count);
        ASSERT_GE(buffer.capacity(), count);
        for (std::size_t i = 0; i < filled; ++i)
            ASSERT_EQ(buffer.data()[i], static_cast<std::uint32_t>(i * 2654435761u)) << "at " << i << " of " << count;
        for (std::size_t i = filled; i < count; ++i)
            buffer.data()[i] = static_cast<std::uint32_t>(i * 2654435761u);
        filled = count;
    }
}

TEST(GrowBuffer, SwapExchangesASmallAndALargeBlock)
{
    rtl::GrowBuffer<char> small;
    rtl::GrowBuffer<char> large;
    small.reserve(10);
    large.reserve(std::size_t(8) << 20);
    small.data()[0] = 's';
    large.data()[0] = 'l';
    large.data()[(std::size_t(8) << 20) - 1] = 'e';
    small.swap(large);
    EXPECT_EQ(small.data()[0], 'l');
    EXPECT_EQ(small.data()[(std::size_t(8) << 20) - 1], 'e');
    EXPECT_EQ(large.data()[0], 's');
    // Each grows on from what it now holds.
    large.reserve(std::size_t(4) << 20);
    small.reserve(std::size_t(32) << 20);
    EXPECT_EQ(large.data()[0], 's');
    EXPECT_EQ(small.data()[0], 'l');
    EXPECT_EQ(small.data()[(std::size_t(8) << 20) - 1], 'e');
}

} // namespace
