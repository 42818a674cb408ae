#include "../../fuzz/reference.h"
#include "logic/outputline.h"
#include "scan_levels.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <numeric>
#include <random>
#include <string>
#include <vector>

namespace
{

// The conversion asks the split whether a line held a quote and then checks only the delimiters; together
// they must say "plain" exactly when no field split from the line needs encoding and the line holds no quote
// (a quote may stand for quoting or be data; either way the fields are looked at).
TEST(PlainLine, QuoteFreeCheckAgreesWithTheFieldsOfTheLine)
{
    std::mt19937 rng(99);
    const char alphabet[] = { ',', ';', '\t', '|', 'a', ' ', '"' };
    const char delimiters[] = { ',', ';', '\t', '|' };
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        rtl::TStringList record;
        for (int round = 0; round < 5000; ++round) {
            std::string line;
            const std::size_t n = rng() % 12;
            for (std::size_t i = 0; i < n; ++i)
                line.push_back(alphabet[rng() % std::size(alphabet)]);
            const char in = delimiters[rng() % std::size(delimiters)];
            const char out = delimiters[rng() % std::size(delimiters)];
            record.Delimiter = in;
            record.setDelimitedText(line);
            bool asIs = line.find('"') == std::string::npos;
            for (const std::string& field : ref::split(line, in))
                asIs = asIs && ref::outputField(field, out) == field;
            EXPECT_EQ(!record.holdsQuote() && logic::unquotedFieldsArePlain(line, in, out), asIs)
                << "[" << line << "] in '" << in << "' out '" << out << "'";
        }
    }
}

// Record fields are encoded with steps that read past each field; the line must be what encoding each field
// on its own gives, whatever the fields' lengths and where their quotes and delimiters fall.
TEST(PlainLine, RecordColumnsEncodeAsEachFieldAlone)
{
    std::mt19937 rng(2024);
    const char alphabet[] = { 'a', 'b', ',', ';', '"', ' ', 'z' };
    rtl::TStringList record;
    const std::vector<rtl::ScanLevel> levels = logictest::scanLevels();
    for (int round = 0; round < 3000; ++round) {
        const char delimiter = round % 2 ? ';' : ',';
        record.Delimiter = delimiter;
        std::string input;
        const int fields = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < fields; ++f) {
            if (f)
                input.push_back(delimiter);
            const std::size_t n = rng() % 80;
            const bool quoted = rng() % 2;
            if (quoted)
                input.push_back('"');
            for (std::size_t i = 0; i < n; ++i) {
                const char c = alphabet[rng() % std::size(alphabet)];
                if (c == '"' && quoted)
                    input += "\"\"";
                else if (c != delimiter || quoted)
                    input.push_back(c);
            }
            if (quoted)
                input.push_back('"');
        }
        for (const rtl::ScanLevel level : levels) {
            const logictest::AtScanLevel at(level);
            record.setDelimitedText(input);
            std::vector<std::int32_t> columns(static_cast<std::size_t>(record.Count()));
            std::iota(columns.begin(), columns.end(), 1);
            std::reverse(columns.begin(), columns.end());
            const std::vector<std::string> texts(columns.size());
            const logic::ColumnMap map { columns, texts };
            std::string line = "x";
            logic::appendColumns(line, record, map, 0, record.Count(), ';');
            std::string expected = "x";
            for (const std::int32_t c : columns)
                expected += ref::outputField(record[c - 1], ';') + ';';
            EXPECT_EQ(line, expected) << input;
        }
    }
}

} // namespace
