#include "../../fuzz/reference.h"
#include "rtl/bytescan.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"
#include "tempdir.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace
{

using rtl::ScanLevel;

// Puts the process back on the best scan whatever a test chose.
class ScanLevels : public ::testing::TestWithParam<ScanLevel>
{
protected:
    void SetUp() override
    {
        if (rtl::setScanLevel(GetParam()) != GetParam())
            GTEST_SKIP() << "this processor lacks the instructions";
    }
    void TearDown() override { rtl::setScanLevel(rtl::bestScanLevel()); }
};

std::vector<std::string> fieldsOf(rtl::TStringList& list, std::string_view line, bool buffered = false)
{
    if (buffered)
        list.setBufferedText(line);
    else
        list.setDelimitedText(line);
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.emplace_back(list[i]);
    return out;
}

std::vector<std::string> splitWith(ScanLevel level, std::string_view line, char delimiter)
{
    rtl::setScanLevel(level);
    rtl::TStringList list;
    list.Delimiter = delimiter;
    return fieldsOf(list, line);
}

// Lines built mostly of delimiters, quotes and line-end bytes, of lengths around the 16-, 32- and 64-byte
// steps, so that fields, quotes and doubled quotes fall on every block edge.
std::string randomLine(std::mt19937& rng, char delimiter)
{
    static const std::size_t kLengths[] = { 1, 15, 16, 17, 31, 32, 33, 63, 64, 65, 95, 96, 97, 127, 128, 129, 200 };
    const std::size_t n = kLengths[rng() % std::size(kLengths)] + rng() % 3;
    const char alphabet[] = { delimiter, '"', '"', 'a', 'b', ',', ' ', '\t' };
    std::string line;
    for (std::size_t i = 0; i < n; ++i)
        line.push_back(alphabet[rng() % std::size(alphabet)]);
    return line;
}

// Lines of whole fields as exports write them: quoted ones holding delimiters and doubled quotes, some long
// enough to cross several 64-byte blocks, and bare ones. One line in three then gets a byte put in, changed or
// taken out, which mostly breaks the quoting (a quote inside a bare field, bytes after a closing quote, a quote
// never closed).
std::string fieldsLine(std::mt19937& rng, char delimiter)
{
    const char content[] = { 'a', 'b', ' ', delimiter, ',', '"' };
    std::string line;
    const std::size_t fields = 1 + rng() % 24;
    for (std::size_t f = 0; f < fields; ++f) {
        if (f)
            line.push_back(delimiter);
        const unsigned kind = rng() % 4;
        if (kind == 0) {
            for (std::size_t k = rng() % 12; k > 0; --k)
                line.push_back(static_cast<char>('a' + rng() % 3));
            continue;
        }
        const std::size_t length = kind == 3 ? 40 + rng() % 120 : rng() % 16;
        line.push_back('"');
        for (std::size_t k = 0; k < length; ++k) {
            const char c = content[rng() % std::size(content)];
            line.push_back(c);
            if (c == '"')
                line.push_back('"');
        }
        line.push_back('"');
    }
    if (rng() % 3 == 0 && !line.empty()) {
        const std::size_t at = rng() % line.size();
        switch (rng() % 3) {
        case 0:
            line.insert(line.begin() + static_cast<std::ptrdiff_t>(at), rng() % 2 ? '"' : 'x');
            break;
        case 1:
            line[at] = rng() % 2 ? '"' : delimiter;
            break;
        default:
            line.erase(at, 1);
        }
    }
    return line;
}

// Every level against the splitting steps themselves, on lines that keep to the quoted form and lines that
// break it at every position of a block.
TEST_P(ScanLevels, SplitsQuotedFieldsAsTheStepsDo)
{
    std::mt19937 rng(2026);
    rtl::TStringList copied;
    rtl::TStringList inPlace;
    for (const char delimiter : { ',', ';', '\t', '"' }) {
        copied.Delimiter = delimiter;
        inPlace.Delimiter = delimiter;
        for (int round = 0; round < 1500; ++round) {
            const std::string line = fieldsLine(rng, delimiter);
            const auto expected = ref::split(line, delimiter);
            EXPECT_EQ(fieldsOf(copied, line), expected) << "delimiter '" << delimiter << "' line [" << line << "]";
            const std::string buffer = line + std::string(rtl::kReadAhead, '"');
            EXPECT_EQ(fieldsOf(inPlace, std::string_view(buffer.data(), line.size()), true), expected)
                << "delimiter '" << delimiter << "' line [" << line << "]";
        }
    }
}

// The count without the split: the field count of the steps for a line without a quote, -1 for any other.
TEST_P(ScanLevels, CountsTheFieldsOfUnquotedLinesAsTheStepsDo)
{
    std::mt19937 rng(31337);
    rtl::TStringList list;
    for (const char delimiter : { ',', ';', '\t' }) {
        list.Delimiter = delimiter;
        for (int round = 0; round < 600; ++round) {
            std::string line = randomLine(rng, delimiter);
            if (round % 2 == 0)
                std::replace(line.begin(), line.end(), '"', 'q');
            const std::string buffer = line + std::string(rtl::kReadAhead, delimiter);
            const long long expected
                = line.find('"') != std::string::npos ? -1 : static_cast<long long>(ref::split(line, delimiter).size());
            EXPECT_EQ(list.unquotedFieldCount(std::string_view(buffer.data(), line.size())), expected)
                << "line [" << line << "]";
        }
    }
    EXPECT_EQ(list.unquotedFieldCount(""), 0);
}

TEST_P(ScanLevels, SplitsRandomLinesAsTheStepsDo)
{
    std::mt19937 rng(12345);
    for (const char delimiter : { ',', ';', ':', '\t', '|', ' ', '"', 'a' }) {
        for (int round = 0; round < 400; ++round) {
            const std::string line = randomLine(rng, delimiter);
            const auto expected = ref::split(line, delimiter);
            EXPECT_EQ(splitWith(GetParam(), line, delimiter), expected)
                << "delimiter '" << delimiter << "' line [" << line << "]";
            rtl::TStringList list;
            list.Delimiter = delimiter;
            list.setDelimitedText(line);
            EXPECT_EQ(list.holdsQuote(), line.find('"') != std::string::npos) << line;
        }
    }
}

TEST_P(ScanLevels, SplitsALineReadInPlaceAsACopiedOne)
{
    std::mt19937 rng(4242);
    rtl::TStringList inPlace;
    for (const char delimiter : { ',', ';', '\t', '"' }) {
        inPlace.Delimiter = delimiter;
        for (int round = 0; round < 400; ++round) {
            const std::string line = randomLine(rng, delimiter);
            // The bytes after the line are read and must change nothing.
            std::string buffer = line + randomLine(rng, delimiter) + std::string(rtl::kReadAhead, delimiter);
            const auto expected = ref::split(line, delimiter);
            EXPECT_EQ(fieldsOf(inPlace, std::string_view(buffer.data(), line.size()), true), expected)
                << "delimiter '" << delimiter << "' line [" << line << "]";
        }
    }
}

TEST_P(ScanLevels, FieldsEndOnEveryBytePositionOfLongLines)
{
    rtl::TStringList list;
    for (std::size_t cut = 0; cut < 140; ++cut) {
        std::string line(140, 'x');
        line[cut] = ',';
        const auto fields = fieldsOf(list, line);
        ASSERT_EQ(fields.size(), 2u) << cut;
        EXPECT_EQ(fields[0].size(), cut);
        EXPECT_EQ(fields[1].size(), 139 - cut);
        // A quoted field whose closing quote sits at the cut.
        std::string quoted = "\"" + std::string(cut, 'y') + "\",z";
        const auto q = fieldsOf(list, quoted);
        ASSERT_EQ(q.size(), 2u) << cut;
        EXPECT_EQ(q[0], std::string(cut, 'y'));
        EXPECT_EQ(q[1], "z");
    }
}

// Each way of leaving the quoted form, and the doubled quote that keeps it, with the quote that matters on
// every byte position of the first blocks, behind fields that keep the form.
TEST_P(ScanLevels, QuotingOnEveryBytePositionSplitsAsTheStepsDo)
{
    const std::string shapes[] = {
        "\"ab\"cd,e", // bytes after a closing quote
        "ab\"c,d", // a quote inside a bare field
        "\"ab,c", // a quote never closed
        "\"a\"\"b\",c", // a doubled quote
        "\"a\"\"\"\",\"\"", // doubled quotes before the closing one, then an empty quoted field
        "\"\"\"", // a quote never closed after a doubled one
        " \"a\",b", // a quote after a blank
    };
    rtl::TStringList list;
    for (std::size_t lead = 0; lead < 140; ++lead) {
        for (const std::string& shape : shapes) {
            // A quoted field of lead - 3 bytes and its delimiter, or bare bytes where that does not fit.
            std::string line = lead >= 3 ? "\"" + std::string(lead - 3, 'y') + "\"," : std::string(lead, 'y');
            line += shape;
            EXPECT_EQ(fieldsOf(list, line), ref::split(line, ',')) << "line [" << line << "]";
        }
    }
}

TEST_P(ScanLevels, ReadsTheSameLinesAsThePlainScan)
{
    rtltest::TempDir dir;
    std::mt19937 rng(777);
    std::string data;
    const char alphabet[] = { '\n', '\r', '\r', 'a', ',', '"' };
    for (int i = 0; i < 20000; ++i)
        data.push_back(alphabet[rng() % std::size(alphabet)]);
    const std::string path = dir.path() + "/lines.csv";
    rtltest::writeBytes(path, data);

    auto readAll = [&](ScanLevel level, std::size_t buffer) {
        rtl::setScanLevel(level);
        rtl::TextFile file(buffer);
        EXPECT_EQ(file.openReadBytes(path), 0);
        std::vector<std::string> lines;
        rtl::TStringList inPlace;
        rtl::TStringList copied;
        while (!file.eof()) {
            const std::string_view line = file.readLine();
            lines.emplace_back(line);
            // Each line is also split where the reader holds it, read-ahead bytes and all.
            EXPECT_EQ(fieldsOf(inPlace, line, true), fieldsOf(copied, lines.back()));
        }
        return lines;
    };
    for (const std::size_t buffer : { std::size_t(7), std::size_t(64), std::size_t(100), std::size_t(4096) })
        EXPECT_EQ(readAll(GetParam(), buffer), readAll(ScanLevel::Plain, buffer)) << buffer;
}

INSTANTIATE_TEST_SUITE_P(Levels, ScanLevels, ::testing::Values(ScanLevel::Plain, ScanLevel::Sse2, ScanLevel::Avx2),
    [](const ::testing::TestParamInfo<ScanLevel>& info) {
        switch (info.param) {
        case ScanLevel::Plain:
            return std::string("Plain");
        case ScanLevel::Sse2:
            return std::string("Sse2");
        default:
            return std::string("Avx2");
        }
    });

} // namespace
