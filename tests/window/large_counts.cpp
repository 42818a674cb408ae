#include "convert_road.h"
#include "logic/countstart.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{

struct LargeCountCase {
    const char* name;
    std::int64_t start; // lines counted before each file is read
    const char* lines; // in the Log
    const char* oneField; // records of one field, in the report
    const char* listed; // number of the line of two fields, in the listing
    const char* converted;
};

// The file read is a header, two lines of one field and one of two. Counted from 2147483746, these are the
// counts of a file of a header, 2^31 + 100 lines of one field and a last line of two fields.
const LargeCountCase kLargeCounts[] = {
    { "past_2_31", 2147483746, "2147483750", "2147483749", "2147483750", "2147483748" },
    { "past_2_32", 4294967294, "4294967298", "4294967297", "4294967298", "4294967296" },
};

void PrintTo(const LargeCountCase& c, std::ostream* os)
{
    *os << c.name;
}

class LargeCounts : public ConvertRoad, public ::testing::WithParamInterface<LargeCountCase>
{
};

std::vector<std::string> texts(const std::vector<QString>& column)
{
    std::vector<std::string> out;
    for (const QString& text : column)
        out.push_back(text.toStdString());
    return out;
}

TEST_P(LargeCounts, EveryTextTheUserReadsShowsTheExactCount)
{
    const LargeCountCase& c = GetParam();
    const logic::CountStart before(c.start);
    const QString input = inputBytes("a\n1\n1\n1,2\n");
    ASSERT_TRUE(w->swMessages->visible());
    EXPECT_EQ(column(w->sgLog, 0).back().toStdString(),
        "Corrupted input file: " + input.toStdString() + " " + c.lines + " records");
    EXPECT_EQ(texts(column(w->sgMessages, 0)),
        (std::vector<std::string> { "Records contain different number of fields", "Header record contains 1 fields", "",
            std::string(c.oneField) + " records contain 1 fields", "1 records contain 2 fields", "",
            "Correct the file before converting" }));

    click(w->btnClose);
    ASSERT_EQ(w->sgRecords->rowcount(), 1);
    EXPECT_EQ(w->sgRecords->fixcol(-2).captions[0].toStdString(), c.listed);
    EXPECT_EQ(w->sgRecords->fixcol(-1).captions[0].toStdString(), "2");
    click(w->btnFixClose);

    // Without the header record in the output, the two lines of one field are written.
    prepare("a\n1\n1\n");
    dialogs.clear();
    convert();
    EXPECT_EQ(
        texts(dialogs.messages), (std::vector<std::string> { std::string("Converted ") + c.converted + " records" }));
}

INSTANTIATE_TEST_SUITE_P(Counts, LargeCounts, ::testing::ValuesIn(kLargeCounts),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
