#include "reliability_support.h"

#include <QFile>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace
{

namespace fs = std::filesystem;

const char* const kLatin1 = "en_US.ISO-8859-1";

bool latin1IsInUse()
{
    return !rtl::charsetIsUtf8() && rtl::toUnicode("\xe9") == u"\u00e9";
}

std::string contents(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The path as the file dialog lists it: Qt reads each folder entry through its own file-name encoding,
// whatever the locale says about file contents.
QString listed(const fs::path& file)
{
    return QFile::decodeName(QByteArray::fromStdString(file.string()));
}

struct DialogName {
    const char* name;
    const char* locale;
    std::string file; // the name's bytes as the folder holds them
    std::string decoy; // the same name in the locale's own set, a different file; empty when it has none
    std::string output; // the bytes of the output's name
};

void PrintTo(const DialogName& c, std::ostream* os)
{
    *os << c.name;
}

class DialogNames : public ReliabilityTest, public ::testing::WithParamInterface<DialogName>
{
};

TEST_P(DialogNames, FileChosenInTheDialogIsTheFileOpenedAndWritten)
{
    const DialogName& c = GetParam();
    writeFile(c.file, "real,file\n1,2\n");
    if (!c.decoy.empty())
        writeFile(c.decoy, "decoy\n");
    ScopedLocale locale(c.locale);
    if (std::string(c.locale) == kLatin1 && !latin1IsInUse())
        GTEST_SKIP() << "no Latin-1 character set here (" << rtl::processCharset() << ")";

    const QString in = listed(dir / c.file);
    input(in);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().toStdString();
    ASSERT_TRUE(BFILEISCLEAN);
    EXPECT_EQ(captions(), (std::vector<QString> { QStringLiteral("real"), QStringLiteral("file") }));
    EXPECT_EQ(column(w->sgLog, 0),
        (std::vector<QString> {
            QStringLiteral("Open input file: ") + in, QStringLiteral("Successful file open: ") + in + " 2 records" }));

    next();
    const QString out = listed(dir / c.output);
    chooseOutput(out);
    EXPECT_EQ(w->sdOutputFile->value(), out);
    convert();
    EXPECT_TRUE(converted());
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(contents(dir / c.output), "real,file\n1,2\n");
    EXPECT_EQ(contents(dir / c.file), "real,file\n1,2\n");
    if (!c.decoy.empty()) {
        EXPECT_EQ(contents(dir / c.decoy), "decoy\n");
    }
}

const DialogName kDialogNames[] = {
    { "utf8_name_under_latin1", kLatin1, "caf\xc3\xa9.csv", "caf\xe9.csv", "r\xc3\xa9sultat.csv" },
    { "name_latin1_cannot_hold_under_latin1", kLatin1, "\xe2\x82\xac-\xd0\xb6.csv", "", "\xe2\x82\xac-out.csv" },
    { "utf8_name_under_c", "C", "caf\xc3\xa9.csv", "", "r\xc3\xa9sultat.csv" },
    { "utf8_name_under_utf8", "C.UTF-8", "caf\xc3\xa9.csv", "", "r\xc3\xa9sultat.csv" },
};

INSTANTIATE_TEST_SUITE_P(
    Paths, DialogNames, ::testing::ValuesIn(kDialogNames), [](const auto& info) { return info.param.name; });

class DialogPaths : public ReliabilityTest
{
protected:
    void SetUp() override
    {
        ReliabilityTest::SetUp();
        latin1.emplace(kLatin1);
    }
    void TearDown() override
    {
        latin1.reset();
        ReliabilityTest::TearDown();
    }
    std::optional<ScopedLocale> latin1;
};

// The Fix listing reads the file again by the dialog's path.
TEST_F(DialogPaths, FixListingReadsTheFileChosenUnderALatin1Locale)
{
    if (!latin1IsInUse())
        GTEST_SKIP() << "no Latin-1 character set here";
    writeFile("caf\xc3\xa9.csv", "a,b\n1\n2,3\n");
    writeFile("caf\xe9.csv", "decoy\n");
    input(listed(dir / "caf\xc3\xa9.csv"));
    ASSERT_FALSE(BFILEISCLEAN);
    ASSERT_TRUE(w->swMessages->visible());
    dialogs.clear();
    click(w->btnClose);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front().toStdString();
    ASSERT_EQ(w->sgRecords->rowcount(), 1);
    EXPECT_EQ(w->sgRecords->fixcol(-2).captions[0], QStringLiteral("2"));
    EXPECT_EQ(w->sgRecords->cell(1, 0), QStringLiteral("1"));
}

// Qt lists a name whose bytes are not UTF-8 with U+FFFD in their place; such a path cannot tell the file
// chosen from one whose name holds that character, so it opens neither.
TEST_F(DialogPaths, NameTheDialogCouldNotDecodeOpensNoOtherFile)
{
    writeFile("caf\xe9.csv", "chosen\n");
    writeFile("caf\xef\xbf\xbd.csv", "other\n");
    const QString shown = listed(dir / "caf\xe9.csv");
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    input(shown);
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("CSV file open failed") }));
    EXPECT_FALSE(BFILEISCLEAN);
    EXPECT_EQ(IRECORDS, 0);
}

// Another spelling of the input, through a link with a name of its own, is still the input.
TEST_F(DialogPaths, LinkToTheInputIsRefusedAsOutputUnderALatin1Locale)
{
    if (!latin1IsInUse())
        GTEST_SKIP() << "no Latin-1 character set here";
    writeFile("caf\xc3\xa9.csv", "a,b\n1,2\n");
    fs::create_symlink(dir / "caf\xc3\xa9.csv", dir / "lien-\xc3\xa9.csv");
    input(listed(dir / "caf\xc3\xa9.csv"));
    ASSERT_TRUE(BFILEISCLEAN);
    next();
    dialogs.clear();
    chooseOutput(listed(dir / "lien-\xc3\xa9.csv"));
    EXPECT_EQ(dialogs.messages,
        (std::vector<QString> { QStringLiteral("CSV input file and output file cannot be the same") }));
    EXPECT_FALSE(w->swStep4->visible());
    EXPECT_EQ(contents(dir / "caf\xc3\xa9.csv"), "a,b\n1,2\n");
}

} // namespace
