#include "check.h"
#include "logic/columnmap.h"
#include "reference.h"

#include <vector>

// A whole Next: a map of N entries, a column count and a mode, then one cell per input column, each tested by
// the real code and by the case tables; messages and the map must agree after every cell.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::size_t n = in.byte() % 24;
    const auto maxcolumns = static_cast<std::int32_t>(static_cast<signed char>(in.byte()));
    const unsigned char m = in.byte() % 3;
    const auto mode = m == 0 ? logic::columnmode::all
        : m == 1             ? logic::columnmode::select
                             : logic::columnmode::homebank;
    const auto refMode = m == 0 ? ref::mode::all : m == 1 ? ref::mode::select : ref::mode::homebank;

    logic::ColumnMap map { { 7, 7 }, { "stale" } };
    map.reset(n);
    FUZZ_CHECK(map.columns == std::vector<std::int32_t>(n, 0), "reset icolumns");
    FUZZ_CHECK(map.texts == std::vector<std::string>(n), "reset scolumns");
    std::vector<std::int32_t> refI(n, 0);
    std::vector<std::string> refS(n);

    for (std::int32_t i = 0; !in.empty() && i < 64; ++i) {
        const std::string_view cell = in.until('\n');
        const auto got = logic::checkSelectionCell(i, cell, mode, maxcolumns, map);
        const auto expected = ref::cell(i, cell, refMode, maxcolumns, refI, refS);
        FUZZ_CHECK(got.has_value() == expected.has_value(), "accepted");
        if (got)
            FUZZ_CHECK(*got == *expected, "message");
        FUZZ_CHECK(map.columns == refI, "icolumns");
        FUZZ_CHECK(map.texts == refS, "scolumns");
    }
    return 0;
}
