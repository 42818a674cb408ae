#include "convert_road.h"

#include <filesystem>

namespace
{

const std::string kNineHeader = "Date,b,c,Who,e,f,g,h,Amount\n";
const std::string kRest = "\"\",\"\",Shop,\"\",1,\"\",\"\"\n";

std::string nineColumns(const std::string& date)
{
    return date + ",2,3,Shop,5,6,7,8,1\n";
}

class ConvertDates : public ConvertRoad
{
};

// A reader finds every column of the line again, whatever follows the year in the date field.
TEST_F(ConvertDates, DateThatWouldRunIntoTheNextColumnIsQuoted)
{
    const QString out = prepareHomeBank(kNineHeader + nineColumns("12/31/2020; 10:00")
        + nineColumns("\"12/31/2020 \"\"x\"\"\"") + nineColumns("\"12/31/2020, 10:00\"") + nineColumns("1/2/21 10:00"));
    convert();
    EXPECT_EQ(lastMessage(), QStringLiteral("Converted 4 records"));
    EXPECT_EQ(readFile(out),
        "\"31-12-2020; 10:00\";" + kRest + "\"31-12-2020 \"\"x\"\"\";" + kRest + "\"31-12-2020, 10:00\";" + kRest
            + "2-1-21 10:00;" + kRest);
}

TEST_F(ConvertDates, RefusedDatesAreToldBeforeTheErrorThatEndsTheConversion)
{
    const QString out = prepareHomeBank(kNineHeader + nineColumns("12/31/2020") + nineColumns("12/31/2020"));
    // Line 4 has no fourth field, and its date "a" is refused before that is found.
    writeFile("input.csv", kNineHeader + nineColumns("2020") + nineColumns("12/31/2020") + "a,b,c\n");
    convert();
    using shown = tk::scriptedmodal::shown;
    ASSERT_EQ(dialogs.all.size(), 2u);
    EXPECT_EQ(dialogs.all[0].what, shown::message);
    EXPECT_EQ(dialogs.all[0].text.toStdString(), "Invalid date separator on record 2, 4");
    EXPECT_EQ(dialogs.all[1].what, shown::exception);
    EXPECT_EQ(dialogs.all[1].text.toStdString(), "List index (3) out of bounds");
    EXPECT_FALSE(std::filesystem::exists(out.toStdString()));
    EXPECT_TRUE(w->swStep4->visible());
}

} // namespace
