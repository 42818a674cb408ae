/*
 * Tests TStringList, which splits one delimited line into fields that are read back through Count
 * and operator[]. Delimiter sets the separator, setDelimitedText replaces every field with those
 * of the new line, and quotedForm with FindSpecial reports whether a quoted field held a quote or
 * the delimiter. A table of lines checks the splitting rules, a few fixed tests check bounds and
 * ownership, and 20000 random lines are held against referenceSplit, a step-by-step splitter.
 */
#include "rtl/stringlist.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using rtl::TStringList;

namespace
{

// The delimiter is set before the line is given, because the split happens inside
// setDelimitedText.
std::vector<std::string> split(std::string_view line, char delimiter = ',')
{
    TStringList list;
    list.Delimiter = delimiter;
    list.setDelimitedText(line);
    std::vector<std::string> fields;
    for (int i = 0; i < list.Count(); ++i)
        fields.emplace_back(list[i]);
    return fields;
}

struct SplitCase {
    const char* name;
    std::string line;
    std::vector<std::string> fields;
    // Comma by default, so most cases in the table leave it out.
    char delimiter = ',';
};

// A quote starts a quoted field only as a field's first byte, and a doubled quote inside stands
// for one quote. Any text after the closing quote starts a new field even without a delimiter:
// "\"ab\"cd,e" gives ab, cd, e. An unclosed quote takes the rest of the line. An empty line gives
// no field, while a trailing delimiter adds one empty field.
const SplitCase kSplitCases[] = {
    { "bare", "a,b,c", { "a", "b", "c" } },
    { "empty_line_gives_no_field", "", {} },
    { "one_blank", " ", { " " } },
    { "empty_middle", "a,,b", { "a", "", "b" } },
    { "leading_delimiter", ",a", { "", "a" } },
    { "trailing_delimiter", "a,", { "a", "" } },
    { "only_delimiter", ",", { "", "" } },
    { "two_trailing_delimiters", "a,,", { "a", "", "" } },
    { "blanks_are_data", " a ,b", { " a ", "b" } },
    { "quoted", "\"a\",b", { "a", "b" } },
    { "quoted_delimiter", "\"a,b\",c", { "a,b", "c" } },
    { "doubled_quote", "\"a\"\"b\"", { "a\"b" } },
    { "empty_quoted", "\"\"", { "" } },
    { "only_doubled_quote", "\"\"\"\"", { "\"" } },
    { "text_after_closing_quote", "\"ab\"cd,e", { "ab", "cd", "e" } },
    { "blank_after_closing_quote", "\"a\" ,b", { "a", " ", "b" } },
    { "quote_after_blank_is_data", " \"a\",b", { " \"a\"", "b" } },
    { "quote_inside_is_data", "ab\"c,d", { "ab\"c", "d" } },
    { "unterminated_quote", "\"abc", { "abc" } },
    { "unterminated_quote_takes_delimiters", "\"ab,c", { "ab,c" } },
    { "doubled_quote_then_end", "\"a\"\"", { "a\"" } },
    { "lone_quote_at_end", "a,\"", { "a", "" } },
    { "quoted_then_delimiter_at_end", "\"a\",", { "a", "" } },
    { "closing_quote_then_two_delimiters", "\"a\",,b", { "a", "", "b" } },
    { "several_doubled_quotes", "\"\"\"a\"\"\"\"b\"\"\",c", { "\"a\"\"b\"", "c" } },
    { "tab_delimiter", "a\t b", { "a", " b" }, '\t' },
    { "comma_is_data_with_tab", "a,b\tc", { "a,b", "c" }, '\t' },
    { "semicolon_delimiter", "1;\"x;y\";", { "1", "x;y", "" }, ';' },
    { "byte_order_mark_keeps_quotes", "\xEF\xBB\xBF\"a\",b", { "\xEF\xBB\xBF\"a\"", "b" } },
    { "nul_is_data", std::string("a\0b,c", 5), { std::string("a\0b", 3), "c" } },
};

class Splitting : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(Splitting, GivesTheFields)
{
    const auto& c = GetParam();
    EXPECT_EQ(split(c.line, c.delimiter), c.fields);
}

// Each case's name becomes its test name, so it may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Splitting, ::testing::ValuesIn(kSplitCases), [](const auto& info) { return std::string(info.param.name); });

TEST(StringList, QuotedFieldNeverSpansLines)
{
    TStringList list;
    // The quote left open at the end of this line is not carried into the next call.
    list.setDelimitedText("a,\"b");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1], "b");
    list.setDelimitedText("c\",d");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "c\"");
    EXPECT_EQ(list[1], "d");
}

TEST(StringList, NewLineReplacesAllFields)
{
    TStringList list;
    list.setDelimitedText("a,b,c,d");
    list.setDelimitedText("x");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], "x");
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

TEST(StringList, IndexOutsideTheRecordRaisesListError)
{
    TStringList list;
    list.setDelimitedText("a,b,c");
    // Each index falls outside 0..2: one past the end, negative, and 2^40, which is beyond any
    // int. The message must show the index exactly as given, e.g. "List index (1099511627776) out
    // of bounds".
    for (long long index : { 3LL, -1LL, 1LL << 40 }) {
        try {
            (void)list[index];
            FAIL() << "index " << index << " raised nothing";
        } catch (const rtl::EStringListError& e) {
            EXPECT_EQ(std::string(e.what()), "List index (" + std::to_string(index) + ") out of bounds");
        }
    }
    // An empty line leaves no fields, so even index 0 is out of bounds.
    list.setDelimitedText("");
    EXPECT_THROW((void)list[0], rtl::EStringListError);
}

TEST(StringList, FieldsOutliveTheCallersLineBuffer)
{
    TStringList list;
    std::string line = "\"q,1\",plain";
    list.setDelimitedText(line);
    // The caller's buffer is overwritten after the split, so the fields must not point into it.
    line.assign(line.size(), '#');
    EXPECT_EQ(list[0], "q,1");
    EXPECT_EQ(list[1], "plain");
}

// Wherever in the line's 64-byte blocks a quoted field starts, holds its quote or delimiter, and ends.
TEST(StringList, QuotedFormTellsWhetherTheFieldHoldsTheQuoteOrTheDelimiter)
{
    struct Case {
        std::string line;
        std::vector<bool> special;
        char delimiter = ',';
    };
    // A pad of 70 bytes is longer than one 64-byte block, so it pushes quotes and delimiters
    // across block boundaries.
    const std::string pad(70, 'a');
    const Case cases[] = {
        { "\"a\",\"b,c\",\"d\"\"e\",\"f;g\",h", { false, true, true, false, false } },
        { "\"f;g\";\"a,b\"", { true, false }, ';' }, { "\"\",\"\"\"\"", { false, true } },
        { "\"" + pad + ",\",\"" + pad + "\"", { true, false } },
        { "\"," + pad + "\",\"" + pad + "\"", { true, false } }, { "\"" + pad + "\"\"\"", { true } },
        { "\"" + pad + "\"", { false } }, { "x,\"" + pad + pad + ",\"", { false, true } },
        { pad + ",\"" + pad + "\",\"a,b\"", { false, false, true } },
        { "\"ab,c", { false } }, // unclosed: not in the quoted form
    };
    TStringList list;
    // FindSpecial is set once, before any of the lines is split.
    list.FindSpecial = true;
    for (const Case& c : cases) {
        list.Delimiter = c.delimiter;
        list.setDelimitedText(c.line);
        ASSERT_EQ(list.Count(), static_cast<int>(c.special.size())) << c.line;
        for (int i = 0; i < list.Count(); ++i) {
            // The flag starts as the opposite of the expected answer, so a call that leaves it
            // untouched fails the check.
            bool special = !c.special[static_cast<std::size_t>(i)];
            (void)list.quotedForm(i, special);
            EXPECT_EQ(special, c.special[static_cast<std::size_t>(i)]) << c.line << " field " << i;
        }
    }
}

TEST(StringList, SplittingOneOfItsOwnFieldsWorks)
{
    TStringList list;
    list.setDelimitedText("\"x,\"\"y\"\"\",z");
    // The argument is one of list's own fields, x,"y", which this same call replaces; it must
    // split into x and y.
    list.setDelimitedText(list[0]);
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list[0], "x");
    EXPECT_EQ(list[1], "y");
}

} // namespace

namespace
{

// The splitting steps exactly as written, one position at a time, to hold the fast splitter against.
std::vector<std::string> referenceSplit(const std::string& line, char d, char q)
{
    std::vector<std::string> fields;
    const std::size_t n = line.size();
    std::size_t i = 1; // positions count from 1
    bool first = true;
    auto at = [&](std::size_t pos) { return line[pos - 1]; };
    // An empty line never enters the loop and gives no field.
    while (i <= n) {
        // On the first field a leading delimiter is not skipped: the bare branch reads an empty
        // field in front of it, e.g. ",a" gives "", a.
        if (!first && at(i) == d)
            i += 1;
        // A delimiter as the last byte leaves one more empty field: "a," gives a, "".
        if (i > n) {
            fields.emplace_back();
            break;
        }
        if (at(i) == q) {
            std::size_t j = i + 1;
            std::string field;
            while (j <= n) {
                if (at(j) == q && j + 1 <= n && at(j + 1) == q) {
                    field.push_back(q);
                    j += 2;
                } else if (at(j) == q) {
                    break;
                } else {
                    field.push_back(at(j));
                    j += 1;
                }
            }
            fields.push_back(field);
            // This steps past the closing quote. When the quote is unclosed, j is n + 1 and the
            // loop ends. Any byte after the closing quote other than the delimiter starts the next
            // field.
            i = j + 1;
        } else {
            std::size_t j = i;
            while (j <= n && at(j) != d)
                ++j;
            fields.push_back(line.substr(i - 1, j - i));
            // i stays on the delimiter, and the next round skips it.
            i = j;
        }
        first = false;
    }
    return fields;
}

// Random lines over a small alphabet put delimiters and quotes at every offset of the 16-byte blocks.
TEST(StringList, AgreesWithTheStepByStepSplitOnRandomLines)
{
    // A fixed seed makes every run test the same lines, so a failure can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Only the high bits are returned, since the low bits of a power-of-two linear
        // congruential generator repeat with short periods.
        return seed >> 16;
    };
    // The comma appears twice, so it is drawn twice as often as the other bytes.
    const char alphabet[] = { 'a', 'b', ',', ',', '"', ' ', ';', '\t' };
    TStringList list;
    for (int round = 0; round < 20000; ++round) {
        // The delimiter cycles through tab, semicolon and comma, and the two not in use stay plain
        // data.
        const char d = round % 3 == 0 ? '\t' : round % 3 == 1 ? ';' : ',';
        list.Delimiter = d;
        std::string line;
        const std::size_t len = next() % 200;
        const bool fewQuotes = round % 2 == 0;
        for (std::size_t k = 0; k < len; ++k) {
            char c = alphabet[next() % sizeof alphabet];
            // On even rounds 7 in 8 quotes become 'x', which gives long quoted fields; odd rounds
            // keep every quote.
            if (fewQuotes && c == '"' && next() % 8 != 0)
                c = 'x';
            line.push_back(c);
        }
        list.setDelimitedText(line);
        const auto expected = referenceSplit(line, d, '"');
        std::vector<std::string> got;
        for (int f = 0; f < list.Count(); ++f)
            got.emplace_back(list[f]);
        // The first mismatch stops the test, and the message prints the line and the delimiter's
        // code.
        ASSERT_EQ(got, expected) << "line [" << line << "] delimiter " << int(d);
    }
}

} // namespace
