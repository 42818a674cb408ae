#include <cstdio>
#include <gtest/gtest.h>

// Brief output leaves out the seed of a shuffled run; a failure that depends on the order needs it to be
// run again in that order.
namespace
{

class SeedOnFailure : public testing::EmptyTestEventListener
{
    void OnTestIterationEnd(const testing::UnitTest& unit, int) override
    {
        if (GTEST_FLAG_GET(shuffle) && unit.Failed())
            std::printf(
                "Shuffled: run again in this order with --gtest_shuffle --gtest_random_seed=%d\n", unit.random_seed());
    }
};

// Listeners may be added before the test framework reads its flags; it owns and deletes them.
const bool added = (testing::UnitTest::GetInstance()->listeners().Append(new SeedOnFailure), true);

} // namespace
