/*
 * Tests how the conversion writes output lines. appendColumns writes the record fields that a
 * ColumnMap picks, each followed by the delimiter, and endLine finishes the line. A field is
 * enclosed in quotes only when it holds a quote, a comma or the output delimiter, and its quotes
 * are doubled. Most checks run at every scan level that logictest::scanLevels gives, with the
 * ref:: functions from the fuzz reference supplying expected forms. Other tests cover
 * appendFixedText, the plain-line shortcut from unquotedFieldsArePlain, copiesColumns and
 * writeColumns into a buffer at an offset.
 */
#include "../../fuzz/reference.h"
#include "logic/outputline.h"
#include "scan_levels.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace
{

using ::testing::StrEq;
using ::testing::ThrowsMessage;

struct FieldCase {
    const char* name;
    std::string_view field;
    char delimiter;
    std::string_view written;
};

// A comma is enclosed whatever the delimiter. Any other character is enclosed only when it is the
// delimiter: ';' with ',' stays bare.
const FieldCase kFieldCases[] = {
    { "plain_unchanged", "abc", ',', "abc" },
    { "empty_is_nothing", "", ',', "" },
    { "comma_enclosed", "x,y", ',', "\"x,y\"" },
    { "quote_doubled_and_enclosed", "x\"y", ',', "\"x\"\"y\"" },
    { "lone_quote_becomes_four", "\"", ',', "\"\"\"\"" },
    { "several_quotes_each_doubled", "\"a\"b\"", ',', "\"\"\"a\"\"b\"\"\"" },
    { "quote_and_comma", "a,\"b", ',', "\"a,\"\"b\"" },
    { "blanks_kept", " a ", ',', " a " },
    { "comma_enclosed_whatever_the_delimiter", "x,y", ';', "\"x,y\"" },
    { "semicolon_delimiter_enclosed", "x;y", ';', "\"x;y\"" },
    { "colon_delimiter_enclosed", "10:00", ':', "\"10:00\"" },
    { "tab_delimiter_enclosed", "a\tb", '\t', "\"a\tb\"" },
    { "other_delimiter_left_alone", "a;b", ',', "a;b" },
    { "tab_left_alone_with_comma_delimiter", "a\tb", ',', "a\tb" },
    { "quote_with_delimiter_doubled_once", "a;\"", ';', "\"a;\"\"\"" },
    { "nul_byte_copied", std::string_view("a\0b", 3), ',', std::string_view("a\0b", 3) },
};

// The field as the conversion writes it: one column of a record, appended to a line begun earlier, at every
// scan level and from every form a record can hold it in. The record is split from the field written in the
// input's quoted form (with the split noting or not noting what the field holds) and, where the field allows,
// written as it is, and it is split with the output's delimiter and with the comma.
void expectWritten(std::string_view field, char delimiter, std::string_view written)
{
    // One entry: column 1, the record's only field, with no fixed text.
    const logic::ColumnMap map { { 1 }, { "" } };
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        // Each field is split both with the output's delimiter and with a comma, so the written
        // form cannot depend on how it was read.
        for (const char input : { delimiter, ',' }) {
            // The quoted input form is always tried. The bare form is added only when it splits
            // back to the same single field: it must not be empty, must not start with a quote and
            // must not hold the input delimiter.
            std::vector<std::string> lines { ref::quotedForm(field) };
            if (!field.empty() && field.front() != '"' && field.find(input) == std::string_view::npos)
                lines.emplace_back(field);
            for (const std::string& line : lines) {
                // FindSpecial makes the split note what each field holds. Both settings must give
                // the same output.
                for (const bool findSpecial : { false, true }) {
                    SCOPED_TRACE("split with '" + std::string(1, input) + "' from [" + line + "]"
                        + (findSpecial ? " noting specials" : ""));
                    rtl::TStringList record;
                    record.Delimiter = input;
                    record.FindSpecial = findSpecial;
                    record.setDelimitedText(line);
                    // Every form must split to exactly one field, or the comparison below would be
                    // meaningless.
                    ASSERT_EQ(record.Count(), 1);
                    std::string out = "pre|";
                    logic::appendColumns(out, record, map, 0, 1, delimiter);
                    // The expected forms carry no delimiter after the column, so endLine is
                    // applied before comparing.
                    logic::endLine(out);
                    EXPECT_EQ(out, "pre|" + std::string(written));
                }
            }
        }
    }
}

class FieldEncoding : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(FieldEncoding, QuotesOnlyWhatWouldBreakTheLine)
{
    const FieldCase& c = GetParam();
    expectWritten(c.field, c.delimiter, c.written);
}

INSTANTIATE_TEST_SUITE_P(Fields, FieldEncoding, ::testing::ValuesIn(kFieldCases),
    [](const ::testing::TestParamInfo<FieldCase>& info) { return std::string(info.param.name); });

// Fixed text is always enclosed, with its quotes doubled.
TEST(FixedText, QuotesInsideAreDoubled)
{
    std::string line;
    logic::appendFixedText(line, "say \"hi\", ok");
    EXPECT_EQ(line, "\"say \"\"hi\"\", ok\"");
}

TEST(FixedText, EmptyTextIsAnEmptyQuotedField)
{
    std::string line;
    logic::appendFixedText(line, "");
    EXPECT_EQ(line, "\"\"");
}

// setDelimitedText replaces the list's fields, so one list can be split again and again.
void split(rtl::TStringList& list, std::string_view line, char delimiter = ',')
{
    list.Delimiter = delimiter;
    list.setDelimitedText(line);
}

// first is the map entry at which writing starts. Entries before it belong to the caller.
std::string build(const rtl::TStringList& rec, const std::vector<std::int32_t>& columns,
    const std::vector<std::string>& texts, std::int32_t count, char delimiter, std::int32_t first = 0)
{
    std::string line;
    logic::appendColumns(line, rec, logic::ColumnMap { columns, texts }, first, count, delimiter);
    logic::endLine(line);
    return line;
}

// One record written by one column map: what each kind of entry writes, and where the columns start and stop.
struct LineCase {
    const char* name;
    std::string_view record; // split at commas
    std::vector<std::int32_t> columns;
    std::vector<std::string> texts;
    // Index of the first map entry written.
    std::int32_t first;
    std::int32_t count;
    char delimiter;
    std::string_view written;
};

// A positive entry is a 1-based field, 0 writes "\"\"", and a negative entry writes the text at
// its own position, enclosed. In the last case, first 1 and count 4 write entries 2, 0 and 3 as x,
// "\"\"" and y.
const LineCase kLineCases[] = {
    { "each_kind_of_entry", "a,b,c", { -3, 1, 0 }, { "X", "", "" }, 0, 3, ',', "\"X\",a,\"\"" },
    { "semicolons_and_a_field_encoded", "a,\"b,c\",d", { 1, 2, 3 }, { "", "", "" }, 0, 3, ';', "a;\"b,c\";d" },
    { "tabs_and_a_field_encoded", "a,\"b,c\",d", { 1, 2, 3 }, { "", "", "" }, 0, 3, '\t', "a\t\"b,c\"\td" },
    // Enclosed, the field cannot widen the line by a column.
    { "field_holding_the_output_delimiter", "a,\"b;c\",d", { 1, 2, 3 }, { "", "", "" }, 0, 3, ';', "a;\"b;c\";d" },
    { "count_below_the_map_leaves_the_rest_out", "a,b,c", { 1, 2, 3 }, { "", "", "" }, 0, 2, ',', "a,b" },
    { "count_above_the_map_writes_unassigned_columns", "a,b", { 2, 1 }, { "", "" }, 0, 4, ',', "b,a,\"\",\"\"" },
    { "zero_columns_give_an_empty_line", "a,b", { 1, 2 }, { "", "" }, 0, 0, ',', "" },
    // The first column is the caller's (the date column of the Home Bank target).
    { "starting_after_the_first_column", "d,x,y", { 1, 2, 0, 3 }, { "", "", "", "" }, 1, 4, ',', "x,\"\",y" },
};

// gtest prints a failing case by its name instead of its raw bytes.
void PrintTo(const LineCase& c, std::ostream* os)
{
    *os << c.name;
}

class MappedLine : public ::testing::TestWithParam<LineCase>
{
};

TEST_P(MappedLine, WritesTheMappedColumns)
{
    const LineCase& c = GetParam();
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        rtl::TStringList rec;
        split(rec, c.record);
        EXPECT_EQ(build(rec, c.columns, c.texts, c.count, c.delimiter, c.first), c.written);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, MappedLine, ::testing::ValuesIn(kLineCases),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

// Quoted input fields are written from the line's own bytes where they can be: each must come out as its field
// encodes, whether it needs its quotes, needs them only for the output's delimiter, or needs none, and whether
// or not it was read before.
TEST(OutputLine, QuotedFieldsComeOutAsTheirFieldsEncode)
{
    // Ten fields: ones that need their quotes, ones quoted needlessly, one that needs quotes only
    // for ';', a bare one, two long ones, and a last one whose quote is never closed.
    const std::string line = "\"a\"\"b\",\"x,y\",\"plain\",\"\",7,\"p;q\",\"\"\"\"\"\",\"" + std::string(70, 'z')
        + ",\"\"\"\"," + "\"" + std::string(70, 'w') + "\",\"open";
    rtl::TStringList rec;
    split(rec, line);
    const int n = rec.Count();
    ASSERT_EQ(n, 10);
    std::vector<std::int32_t> columns;
    for (int k = 1; k <= n; ++k)
        columns.push_back(k);
    const std::vector<std::string> texts(static_cast<std::size_t>(n));
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        for (const char delimiter : { ',', ';', '\t' }) {
            for (const bool readFirst : { false, true }) {
                // The expected text is built from the fields as read from this split.
                split(rec, line);
                std::string expected;
                for (int k = 0; k < n; ++k)
                    expected += ref::outputField(rec[k], delimiter) + delimiter;
                logic::endLine(expected);
                // Without readFirst the record is split again, so appendColumns meets fields that
                // were never read.
                if (!readFirst)
                    split(rec, line);
                EXPECT_EQ(build(rec, columns, texts, n, delimiter), expected) << "delimiter " << int(delimiter);
            }
        }
    }
}

// Column 5 is index 4 of a three-field record, and the list's own error passes through unchanged.
TEST(OutputLine, FieldPastTheRecordThrowsTheListError)
{
    rtl::TStringList rec;
    split(rec, "a,b,c");
    std::string line;
    const std::vector<std::int32_t> columns { 5 };
    EXPECT_THAT(
        [&] {
            logic::appendColumns(line, rec, logic::ColumnMap { columns, {} }, 0, 1, ',');
        },
        ThrowsMessage<rtl::EStringListError>(StrEq("List index (4) out of bounds")));
}

TEST(OutputLine, ReusedLineStopsAllocatingOnceWarm)
{
    rtl::TStringList rec;
    split(rec, "alpha,\"be\"\"ta\",gamma,\"d,e\"");
    const std::vector<std::int32_t> columns { 1, 2, 3, 4, 0, -1 };
    const std::vector<std::string> texts { "", "", "", "", "", "fix" };
    std::string line;
    // clear keeps the capacity, so an unchanged data pointer after 100 rounds shows that no
    // reallocation happened.
    line.reserve(256);
    const char* storage = line.data();
    for (int i = 0; i < 100; ++i) {
        line.clear();
        logic::appendColumns(line, rec, logic::ColumnMap { columns, texts }, 0, 6, ',');
        logic::endLine(line);
    }
    EXPECT_EQ(line, "alpha,\"be\"\"ta\",gamma,\"d,e\",\"\",\"fix\"");
    EXPECT_EQ(line.data(), storage);
}

} // namespace

namespace
{

// in is the delimiter the line is split with, out the one it is written with.
struct PlainCase {
    const char* name;
    std::string_view line;
    char in;
    char out;
    bool plain;
};

const PlainCase kPlainCases[] = {
    { "same_delimiter_no_quote", "a,b,c", ',', ',', true },
    { "quote_anywhere", "a,b\"c", ',', ',', false },
    { "comma_in_a_semicolon_file", "a,b;c", ';', ',', false },
    { "semicolon_in_a_comma_file_written_with_semicolons", "a;b,c", ',', ';', false },
    { "semicolon_in_a_comma_file_written_with_commas", "a;b,c", ',', ',', true },
    { "tab_file_to_tabs", "a\tb c", '\t', '\t', true },
    { "tab_file_to_colons_without_colon", "a\tb", '\t', ':', true },
    { "tab_file_to_colons_with_colon", "a\t10:00", '\t', ':', false },
    { "empty_line", "", ',', ';', true },
};

class PlainLine : public ::testing::TestWithParam<PlainCase>
{
};

// Skipping the look at each field must never change what is written. A line is plain as the conversion finds
// it: the split saw no quote, and the delimiters allow it.
TEST_P(PlainLine, PlainLinesNeedNoEncodingAndSkippingItChangesNothing)
{
    const PlainCase& c = GetParam();
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        rtl::TStringList rec;
        rec.Delimiter = c.in;
        rec.setDelimitedText(c.line);
        // A line is plain only when the split saw no quote and unquotedFieldsArePlain finds no
        // comma and no output delimiter that would need enclosing.
        const bool plain = !rec.holdsQuote() && logic::unquotedFieldsArePlain(c.line, c.in, c.out);
        EXPECT_EQ(plain, c.plain);
        std::vector<std::int32_t> columns;
        for (int i = 1; i <= rec.Count(); ++i)
            columns.push_back(i);
        const std::vector<std::string> texts(columns.size());
        const logic::ColumnMap map { columns, texts };
        const auto count = static_cast<std::int32_t>(columns.size());
        std::string looked;
        // false makes appendColumns look at each field. The second call passes the computed flag
        // and must write the same bytes.
        logic::appendColumns(looked, rec, map, 0, count, c.out, false);
        std::string skipped;
        logic::appendColumns(skipped, rec, map, 0, count, c.out, plain);
        EXPECT_EQ(skipped, looked);
    }
}

INSTANTIATE_TEST_SUITE_P(Lines, PlainLine, ::testing::ValuesIn(kPlainCases),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return std::string(info.param.name); });

TEST(FieldEncoding, LongFieldsAreEncodedLikeShortOnes)
{
    const std::string body(100, 'x');
    // Fields of 201 bytes and more must follow the same rules as short ones.
    expectWritten(body + ";" + body, ';', "\"" + body + ";" + body + "\"");
    expectWritten(body + "\"" + body + "\"", ',', "\"" + body + "\"\"" + body + "\"\"\"");
    expectWritten(body + "," + body, '\t', "\"" + body + "," + body + "\"");
    expectWritten(body, ',', body);
}

} // namespace

namespace
{

TEST(CopiesColumns, OnlyColumnsInTheirOwnOrderCopy)
{
    const std::vector<std::string> texts(4);
    const std::vector<std::int32_t> identity { 1, 2, 3, 4 };
    // True only when the map's first count entries are 1 to count in order. Asking for more
    // columns than the map holds, swapping two, or a fixed text all give false.
    EXPECT_TRUE(logic::copiesColumns({ identity, texts }, 4));
    EXPECT_TRUE(logic::copiesColumns({ identity, texts }, 2));
    EXPECT_FALSE(logic::copiesColumns({ identity, texts }, 5));
    const std::vector<std::int32_t> swapped { 2, 1, 3, 4 };
    EXPECT_FALSE(logic::copiesColumns({ swapped, texts }, 4));
    const std::vector<std::int32_t> fixed { 1, -2, 3, 4 };
    EXPECT_FALSE(logic::copiesColumns({ fixed, texts }, 4));
}

// What the conversion relies on when it writes a plain line as it stands.
TEST(CopiesColumns, PlainLineMappedOntoItselfIsItsOwnOutput)
{
    // Blanks, empty fields and a semicolon under comma output all stay as they are.
    const std::string_view lines[] = { "a,b,c", "a,,c", ",b,", " a , b ,c\t", "x;y,z,w" };
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        for (std::string_view text : lines) {
            rtl::TStringList rec;
            split(rec, text);
            ASSERT_TRUE(!rec.holdsQuote() && logic::unquotedFieldsArePlain(text, ',', ','));
            std::vector<std::int32_t> columns;
            for (int i = 1; i <= rec.Count(); ++i)
                columns.push_back(i);
            const std::vector<std::string> texts(columns.size());
            EXPECT_EQ(build(rec, columns, texts, rec.Count(), ','), text);
        }
    }
}

} // namespace

// Written in one pass into a buffer too small for the line, after bytes already there, from a record whose split
// noted which quoted fields need their quotes: the same as each field encoded on its own.
TEST(WriteColumns, GrowsTheBufferAndWritesWhatEachFieldEncodesTo)
{
    const std::string longer(80, 'y');
    const std::vector<std::string> fields
        = { "a", "b,c", "d\"e", "", longer, longer + ",", "\"" + longer, "plain", "x;y" };
    std::string line;
    for (const std::string& field : fields)
        line += ref::quotedForm(field) + ",";
    line += "tail";
    rtl::TStringList rec;
    // The split notes which quoted fields need their quotes.
    rec.FindSpecial = true;
    rec.setDelimitedText(line);
    ASSERT_EQ(rec.Count(), static_cast<int>(fields.size()) + 1);
    std::vector<std::int32_t> columns;
    for (int i = 1; i <= rec.Count(); ++i)
        columns.push_back(i);
    const logic::ColumnMap map { columns, std::vector<std::string>(columns.size()) };
    for (const rtl::ScanLevel level : logictest::scanLevels()) {
        const logictest::AtScanLevel at(level);
        for (const char delimiter : { ',', ';' }) {
            std::string expected = "prefix";
            for (const std::string& field : fields)
                expected += ref::outputField(field, delimiter) + delimiter;
            expected += std::string("tail") + delimiter;
            std::string buffer = "prefix";
            // Writing starts at offset 6, just after "prefix". The returned end bounds what was
            // written, and the buffer may be longer than that, so only up to end is compared.
            const std::size_t end
                = logic::writeColumns(buffer, 6, rec, map, 0, static_cast<std::int32_t>(columns.size()), delimiter);
            ASSERT_GE(buffer.size(), end);
            EXPECT_EQ(buffer.substr(0, end), expected) << delimiter;
        }
    }
}
