/*
 * Tests that unusual input passes through loading and conversion without a fault: NUL and Ctrl-Z
 * bytes, a byte order mark, malformed UTF-8, Latin-1 under a Latin-1 locale, files of nothing but
 * line ends, random binary data, a 200 MiB line, and paths that are too long or cannot be encoded.
 * Most tests load bytes, check the record count, the clean flag and the captions or cells, then
 * call convertAll to press Next, Output and Convert, and compare the output with the input byte
 * for byte. ScopedLocale sets LC_ALL where a test depends on how bytes are shown. The large-file
 * test writes and compares its file in 1 MiB blocks, so the file is never held whole in memory.
 */
#include "reliability_support.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace
{

namespace fs = std::filesystem;

class Hostile : public ReliabilityTest
{
protected:
    // All mode as preset, both header switches on: the output is the input record for record.
    std::string convertAll(const QString& in)
    {
        // Runs the rest of the road with the preset output settings and returns the whole output
        // file as bytes.
        next();
        const QString out = path("output.csv");
        chooseOutput(out);
        convert();
        // gtest only evaluates the streamed text when the check fails, so front() is read only
        // when the list is not empty.
        EXPECT_TRUE(dialogs.exceptions.empty()) << dialogs.exceptions.front().toStdString();
        EXPECT_TRUE(converted());
        // A successful conversion clears the input display; the failure text names the input.
        EXPECT_EQ(w->sdInputFile->value(), QString()) << "for " << in.toStdString();
        return readFile(out);
    }
};

TEST_F(Hostile, NulAndCtrlZAreDataThatReachesTheOutputUnchanged)
{
    // The literal is split wherever a hex escape is followed by a hex digit such as 2, b, e or 5,
    // because an escape takes in every hex digit that follows it.
    static const char kBytes[] = "h\0 1,h\x1a"
                                 "2\n\x1a,\0\n\0\0,\x1a\x1a\n";
    // Built from a pointer and a length, since the embedded NULs would cut a C string short; the
    // minus one drops the literal's terminating NUL.
    const std::string bytes(kBytes, sizeof kBytes - 1);
    const QString in = inputBytes(bytes);
    EXPECT_TRUE(BFILEISCLEAN);
    // Three lines, so three records, the header line included.
    EXPECT_EQ(IRECORDS, 3);
    // Ctrl-Z stays a one-character field in the grid rather than marking the end of the file.
    EXPECT_EQ(w->sgCSV->cell(0, 0), QStringLiteral("\x1a"));
    // The NUL is kept as a character of the field instead of ending it.
    EXPECT_EQ(w->sgCSV->cell(1, 0), QString(QChar(0)));
    EXPECT_EQ(convertAll(in), bytes);
}

TEST_F(Hostile, ByteOrderMarkStaysInTheFirstFieldAndKeepsItsQuotes)
{
    const std::string bytes = "\xef\xbb\xbf\"Name\",b\nx,y\n";
    const QString in = inputBytes(bytes);
    ASSERT_TRUE(BFILEISCLEAN);
    ASSERT_EQ(captions().size(), 2u);
    // The quote does not open the field, because the mark's bytes come before it, so the quotes
    // are read as data.
    EXPECT_TRUE(captions()[0].endsWith(QStringLiteral("\"Name\""))) << "the quotes after the mark are data";
    // The field holds double quotes, so they are doubled and the field enclosed; the mark's bytes stay first.
    EXPECT_EQ(convertAll(in), "\"\xef\xbb\xbf\"\"Name\"\"\",b\nx,y\n");
}

// The mark is a character of the first field like any other, so the caption begins with it too.
TEST_F(Hostile, ByteOrderMarkIsShownAsTheFirstCharacterOfTheCaption)
{
    // Under a UTF-8 locale the mark's bytes are shown as one character.
    ScopedLocale utf8("C.UTF-8");
    inputBytes("\xef\xbb\xbf\"Name\",b\nx,y\n");
    ASSERT_EQ(captions().size(), 2u);
    EXPECT_EQ(captions()[0], QStringLiteral("\ufeff\"Name\""));
}

TEST_F(Hostile, MalformedUtf8IsShownAsQuestionMarksAndWrittenAsItWas)
{
    ScopedLocale utf8("C.UTF-8");
    // Each field holds a byte sequence that is not valid UTF-8; the literal is split for the same
    // hex-escape reason as above.
    const std::string bytes = "a\xff"
                              "b,\xc3(\n\xe2\x82,z\n";
    const QString in = inputBytes(bytes);
    ASSERT_TRUE(BFILEISCLEAN);
    // Each invalid sequence is shown as a single question mark, while the bytes themselves reach
    // the output untouched.
    EXPECT_EQ(captions(), (std::vector<QString> { QStringLiteral("a?b"), QStringLiteral("?(") }));
    EXPECT_EQ(convertAll(in), bytes);
}

TEST_F(Hostile, Latin1FileUnderALatin1LocaleIsShownAndWrittenByteForByte)
{
    ScopedLocale latin1("en_US.ISO-8859-1");
    // Skipped when the locale is not installed: either the process character set is still UTF-8,
    // or the byte for ö is not mapped to U+00F6.
    if (rtl::charsetIsUtf8() || rtl::toUnicode("\xf6") != u"\u00f6")
        GTEST_SKIP() << "no Latin-1 character set here (" << rtl::processCharset() << ")";
    const std::string bytes = "Gr\xf6\xdf"
                              "e,Caf\xe9\n\xe9t\xe9,\xa3"
                              "5\n";
    const QString in = inputBytes(bytes);
    ASSERT_TRUE(BFILEISCLEAN);
    EXPECT_EQ(captions(), (std::vector<QString> { QStringLiteral("Gr\u00f6\u00dfe"), QStringLiteral("Caf\u00e9") }));
    EXPECT_EQ(w->sgCSV->cell(0, 0), QStringLiteral("\u00e9t\u00e9"));
    EXPECT_EQ(convertAll(in), bytes);
}

TEST_F(Hostile, FileOfOnlyLineEndsIsReadAsEmptyRecordsAndGivesAnEmptyOutput)
{
    // LF, CRLF, CR, CRLF, LF: each ending closes one line.
    const QString in = inputBytes("\n\r\n\r\r\n\n");
    // Five lines, none with a field.
    EXPECT_EQ(IRECORDS, 5);
    EXPECT_TRUE(BFILEISCLEAN);
    EXPECT_EQ(w->sgCSV->datacolcount(), 0);
    EXPECT_EQ(convertAll(in), "");
    // The message counts zero records, even though five lines were read.
    EXPECT_EQ(dialogs.messages.back(), QStringLiteral("Converted 0 records"));
}

// A fixed pseudo-random file: the same bytes on every run.
std::string binaryBytes(std::size_t size)
{
    std::string out(size, '\0');
    // A fixed seed and xorshift steps give the same sequence on every run; the low byte of each
    // state becomes one char.
    std::uint32_t x = 2463534242u;
    for (char& c : out) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = static_cast<char>(x & 0xff);
    }
    return out;
}

std::int32_t lineCount(const std::string& bytes)
{
    // Counts lines as the loader does: CR, LF and CRLF each end a line, text after the last ending
    // makes one more line, and an ending at the very end adds none. For example "a\r\nb" gives 2,
    // "a\n" gives 1 and an empty string gives 0.
    std::int32_t n = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t end = bytes.find_first_of("\r\n", i);
        ++n;
        if (end == std::string::npos)
            break;
        // A CR followed by an LF is one ending and moves past both bytes.
        i = end + (bytes[end] == '\r' && end + 1 < bytes.size() && bytes[end + 1] == '\n' ? 2 : 1);
    }
    return n;
}

TEST_F(Hostile, BinaryFileIsCheckedAndListedWithoutAFault)
{
    // 256 KiB of random bytes, given a non-CSV name.
    const std::string bytes = binaryBytes(256 * 1024);
    inputBytes(bytes, "picture.bin");
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_FALSE(BLOADING);
    // The loader's count matches lineCount, so every CR and LF in the random data was treated as
    // an ending.
    EXPECT_EQ(IRECORDS, lineCount(bytes));
    // Random lines have differing field counts, so the file is not clean and the messages panel
    // must be showing.
    ASSERT_FALSE(BFILEISCLEAN);
    ASSERT_TRUE(w->swMessages->visible());
    // Close lists the faulty records across the whole binary file, and the count stays the same
    // afterwards.
    click(w->btnClose);
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(IRECORDS, lineCount(bytes));
    EXPECT_GT(w->sgRecords->rowcount(), 0);
}

// Compares a file with the expected bytes a block at a time, so that a file of hundreds of megabytes is never
// held twice.
::testing::AssertionResult sameBytes(
    const fs::path& file, const std::string& head, char fill, std::size_t fillSize, const std::string& tail)
{
    std::ifstream in(file, std::ios::binary);
    // One 1 MiB buffer, reused for every read.
    std::string block(1 << 20, '\0');
    std::size_t at = 0;
    const std::size_t total = head.size() + fillSize + tail.size();
    // Maps a position in the expected file to a byte of the head, of the run of fill bytes, or of
    // the tail.
    auto expected = [&](std::size_t i) {
        if (i < head.size())
            return head[i];
        if (i < head.size() + fillSize)
            return fill;
        return tail[i - head.size() - fillSize];
    };
    while (in) {
        in.read(block.data(), static_cast<std::streamsize>(block.size()));
        const auto got = static_cast<std::size_t>(in.gcount());
        for (std::size_t i = 0; i < got; ++i, ++at)
            if (at >= total || block[i] != expected(at))
                return ::testing::AssertionFailure() << "differs at byte " << at;
    }
    // A file that stopped early is caught here, after the reads run out.
    if (at != total)
        return ::testing::AssertionFailure() << "has " << at << " bytes, expected " << total;
    return ::testing::AssertionSuccess();
}

TEST_F(Hostile, LineOf200MegabytesWithoutALineEndIsCountedAndConvertedWhole)
{
    // 200 blocks of 1 MiB make exactly kLong bytes of 'x' between head and tail.
    constexpr std::size_t kLong = 200u * 1024 * 1024;
    const std::string head = "h1,h2\na,b\n";
    const std::string tail = ",end";
    const QString in = path("input.csv");
    {
        std::ofstream out(dir / "input.csv", std::ios::binary);
        out << head;
        const std::string block(1 << 20, 'x');
        for (std::size_t n = 0; n < kLong; n += block.size())
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
        out << tail;
    }
    input(in);
    EXPECT_TRUE(dialogs.exceptions.empty());
    // Two short lines plus the long one, which ends in ",end" with no line end.
    EXPECT_EQ(IRECORDS, 3);
    ASSERT_TRUE(BFILEISCLEAN);
    next();
    const QString out = path("output.csv");
    chooseOutput(out);
    convert();
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(dialogs.messages.back(), QStringLiteral("Converted 3 records"));
    // The conversion gives the unterminated last line a final "\n".
    EXPECT_TRUE(sameBytes(dir / "output.csv", head, 'x', kLong, tail + "\n"));
}

class PathLength : public Hostile
{
protected:
    // An absolute path in the test's folder of exactly `units` UTF-16 code units; a character outside the
    // Basic Multilingual Plane counts twice.
    QString pathOfUnits(int units, const char* ext = ".csv")
    {
        // U+1F600 is one character but two UTF-16 units, and the minus four leaves room for the
        // four-unit extension. For example, with a folder of 40 units, p is 43 units, fill is 255
        // − 43 − 4 = 208, and the result is exactly 255 units.
        QString p = QString::fromStdString(dir.string()) + QStringLiteral("/\U0001F600");
        const int fill = units - static_cast<int>(p.size()) - 4;
        p += QString(fill, QLatin1Char('n')) + QString::fromLatin1(ext);
        EXPECT_EQ(p.size(), units);
        return p;
    }
    // Qt's toStdString gives the UTF-8 bytes of the path.
    static fs::path native(const QString& p) { return fs::path(p.toStdString()); }
};

TEST_F(PathLength, InputAndOutputOf255UnitsAreUsedUnderThatVeryName)
{
    ScopedLocale utf8("C.UTF-8");
    const QString in = pathOfUnits(255, ".csv");
    {
        // A temporary stream that is written and closed within this one statement.
        std::ofstream(native(in), std::ios::binary) << "h1,h2\na,b\n";
    }
    input(in);
    ASSERT_TRUE(BFILEISCLEAN);
    next();
    const QString out = pathOfUnits(255, ".out");
    chooseOutput(out);
    convert();
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(dialogs.messages.back(), QStringLiteral("Converted 2 records"));
    EXPECT_EQ(readFile(out), "h1,h2\na,b\n");
}

TEST_F(PathLength, PathsOf256UnitsFailToOpenAndNoShortenedNameIsUsed)
{
    ScopedLocale utf8("C.UTF-8");
    const QString longIn = pathOfUnits(256, ".csv");
    {
        std::ofstream(native(longIn), std::ios::binary) << "h1,h2\na,b\n";
        // A decoy at the 255-unit prefix: if the long name were cut short, the load would open
        // this file instead of failing.
        std::ofstream(native(longIn.left(255)), std::ios::binary) << "x\n";
    }
    input(longIn);
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("CSV file open failed") }));
    // Nothing was loaded, not even from the decoy.
    EXPECT_EQ(IRECORDS, 0);

    dialogs.clear();
    inputBytes("h1,h2\na,b\n");
    next();
    const QString longOut = pathOfUnits(256, ".out");
    chooseOutput(longOut);
    const auto before = folder();
    convert();
    EXPECT_EQ(dialogs.messages.back(), QStringLiteral("Output csv file open failed for: ") + longOut);
    // The folder's listing is unchanged, so no file was created under a shortened name.
    EXPECT_EQ(folder(), before);
    EXPECT_FALSE(converted());
}

// A character with no bytes in any file-name encoding (a lone surrogate), or a NUL, which would end the name
// early: such a name is never shortened or mended into another file's name.
struct UnnamableCase {
    const char* name;
    QChar inside; // stands between the name's head and its tail
    std::string decoy; // a file whose name a shortened or mended path would give
};

// gtest finds this through argument-dependent lookup and prints a case by its name instead of
// dumping its bytes.
void PrintTo(const UnnamableCase& c, std::ostream* os)
{
    *os << c.name;
}

class Unnamable : public Hostile, public ::testing::WithParamInterface<UnnamableCase>
{
};

TEST_P(Unnamable, NameFailsToOpenAndCreatesNothing)
{
    const UnnamableCase& c = GetParam();
    writeFile(c.decoy, "h1,h2\na,b\n");
    // path("") gives the test folder with its separator; the file name is "caf" with the unnamable
    // character before ".csv".
    input(path("") + QStringLiteral("caf") + c.inside + QStringLiteral(".csv"));
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("CSV file open failed") }));

    dialogs.clear();
    inputBytes("h1,h2\na,b\n");
    ASSERT_TRUE(BFILEISCLEAN);
    next();
    const QString out = path("") + QStringLiteral("r") + c.inside + QStringLiteral("sultat.csv");
    chooseOutput(out);
    const auto before = folder();
    convert();
    EXPECT_EQ(dialogs.messages.back(), QStringLiteral("Output csv file open failed for: ") + out);
    EXPECT_EQ(folder(), before);
    // The decoy still holds its own bytes, so nothing was written to it under a mended or cut
    // name.
    EXPECT_EQ(readFile(path(c.decoy)), "h1,h2\na,b\n");
}

const UnnamableCase kUnnamable[] = {
    { "lone_surrogate", QChar(0xd800), "caf\xef\xbf\xbd.csv" },
    { "nul", QChar(0), "caf" },
};

INSTANTIATE_TEST_SUITE_P(
    Names, Unnamable, ::testing::ValuesIn(kUnnamable), [](const auto& info) { return std::string(info.param.name); });

} // namespace
