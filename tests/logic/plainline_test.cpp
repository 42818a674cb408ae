#include "logic/outputline.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace
{

// The conversion asks the split whether a line held a quote and then checks only the delimiters; together
// they must answer as the whole check does.
TEST(PlainLine, QuoteFreeCheckAgreesWithTheWholeCheck)
{
    std::mt19937 rng(99);
    const char alphabet[] = { ',', ';', '\t', '|', 'a', ' ', '"' };
    const char delimiters[] = { ',', ';', '\t', '|' };
    for (int round = 0; round < 5000; ++round) {
        std::string line;
        const std::size_t n = rng() % 12;
        for (std::size_t i = 0; i < n; ++i)
            line.push_back(alphabet[rng() % std::size(alphabet)]);
        const char in = delimiters[rng() % std::size(delimiters)];
        const char out = delimiters[rng() % std::size(delimiters)];
        const bool quoted = line.find('"') != std::string::npos;
        EXPECT_EQ(logic::fieldsArePlain(line, in, out), !quoted && logic::unquotedFieldsArePlain(line, in, out))
            << "[" << line << "] in '" << in << "' out '" << out << "'";
    }
}

} // namespace
