/*
 * Drives the conversion into failures and checks what they leave behind. The failures covered are
 * a record shorter than the column map, a map entry that names a missing or unassigned column, a
 * write cut short by a file size limit or a full tmpfs, and an output name that leads back to the
 * input. In each case the old output keeps its bytes, no stray file stays in the folder, and the
 * window stays on its steps. It also pins the permission bits of a replaced output and of a newly
 * created one. It also pins how refused dates are gathered into one box before the count.
 */
#include "convert_road.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

const QString kSame = QStringLiteral("CSV input file and output file cannot be the same");
const std::string kNineHeader = "Date,b,c,Who,e,f,g,h,Amount\n";

std::string nineColumns(const std::string& date)
{
    return date + ",2,3,Shop,5,6,7,8,1\n";
}

// Big enough that the output outgrows the writer's buffer, so the failure comes half way, not at the close.
std::string bigFile()
{
    std::string file = "h1,h2\n";
    // Each line is about 52 bytes, so 40000 of them come to roughly 2 MB, far past the 64 KiB
    // limit used below.
    for (int i = 0; i < 40000; ++i)
        file += "record" + std::to_string(i) + ",xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\n";
    return file;
}

class ConvertFaults : public ConvertRoad
{
protected:
    // After a failed conversion the window is as it was and no "Converted" box came.
    void expectUnchangedWindow(const QString& in)
    {
        // A successful conversion empties the input path and hides steps two to four, so these
        // checks tell a failure from a success.
        EXPECT_EQ(w->sdInputFile->value(), in);
        EXPECT_TRUE(w->swStep2->visible());
        EXPECT_TRUE(w->swStep3->visible());
        EXPECT_TRUE(w->swStep4->visible());
        // Only "Converted" boxes are ruled out; a refusal box shown before the failure may still
        // be present.
        for (const QString& m : dialogs.messages)
            EXPECT_FALSE(m.startsWith(QStringLiteral("Converted "))) << m.toStdString();
    }
};

TEST_F(ConvertFaults, FieldPastTheRecordEndsTheConversionAndKeepsTheOldOutput)
{
    const QString out = writeFile("output.csv", "previous\n");
    const QString in = inputBytes("h1,h2,h3,h4,h5\n1,2,3,4,5\n");
    next();
    chooseOutput(out);
    // The input is rewritten after the load, so the map still expects five fields while the third
    // line has three; index 3 is the zero-based fourth field.
    writeFile("input.csv", "h1,h2,h3,h4,h5\n1,2,3,4,5\na,b,c\n6,7,8,9,10\n");
    convert();
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_EQ(dialogs.exceptions[0], QStringLiteral("List index (3) out of bounds"));
    EXPECT_EQ(readFile(out), "previous\n");
    // Only the two files remain, so no temporary file was left beside the output.
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv", "output.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(ConvertFaults, MapEntryNamingColumnFiveOnThreeFieldsAsksForIndexFour)
{
    const QString in = inputBytes("h1,h2,h3,h4,h5\n1,2,3,4,5\n");
    // Only input column five is mapped, to output column one. On the three-field line that asks
    // for zero-based index 4.
    selectCells({ "", "", "", "", "1" });
    next();
    ASSERT_TRUE(w->swStep3->visible()) << lastMessage().toStdString();
    const QString out = path("output.csv");
    chooseOutput(out);
    writeFile("input.csv", "h1,h2,h3,h4,h5\n1,2,3,4,5\na,b,c\n");
    convert();
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_EQ(dialogs.exceptions[0], QStringLiteral("List index (4) out of bounds"));
    EXPECT_FALSE(fs::exists(out.toStdString()));
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(ConvertFaults, HomeBankWithColumnOneUnassignedFailsOnTheFirstRecord)
{
    const QString in = inputBytes(kNineHeader + nineColumns("12/31/2020"));
    toggle(w->rbColumnsHomeBank);
    w->sgCSV->setcell(0, 1, QString());
    // The preset's first selection cell is emptied and the second set to 2, so no input column
    // feeds output column one; the stored map entry 0 surfaces as index -1.
    w->sgCSV->setcell(1, 1, QStringLiteral("2"));
    next();
    ASSERT_TRUE(w->swStep3->visible()) << lastMessage().toStdString();
    ASSERT_EQ(ICOLUMNS[0], 0);
    const QString out = path("output.csv");
    chooseOutput(out);
    convert();
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_EQ(dialogs.exceptions[0], QStringLiteral("List index (-1) out of bounds"));
    EXPECT_FALSE(fs::exists(out.toStdString()));
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv" }));
    expectUnchangedWindow(in);
}

// Restores the file size limit and the signal it raises, however the test ends.
class FileSizeLimit
{
public:
    // SIGXFSZ is ignored so that passing RLIMIT_FSIZE makes write fail with EFBIG instead of
    // killing the test process. The old handler and old limit are kept for the destructor.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim = m_old;
        // Only the soft limit is lowered; the hard limit stays as it was, so the destructor may
        // raise the soft limit back.
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    // Copying is deleted, so the limit and handler are restored exactly once.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old {};
    void (*m_handler)(int) = SIG_DFL;
};

TEST_F(ConvertFaults, WriteFailureHalfWayLeavesTheExistingOutputAsItWas)
{
    const QString out = writeFile("output.csv", "previous\n");
    const QString in = inputBytes(bigFile());
    next();
    chooseOutput(out);
    {
        // The limit covers only convert(); leaving the block restores it before readFile and the
        // checks run.
        FileSizeLimit limit(64 * 1024);
        convert();
    }
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_EQ(dialogs.exceptions[0], QStringLiteral("Unknown Run-Time error : 027"));
    EXPECT_EQ(readFile(out), "previous\n");
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv", "output.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(ConvertFaults, WriteFailureLeavesNoFileWhereThereWasNone)
{
    const QString in = inputBytes(bigFile());
    next();
    const QString out = path("output.csv");
    chooseOutput(out);
    {
        FileSizeLimit limit(64 * 1024);
        convert();
    }
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_FALSE(fs::exists(out.toStdString()));
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv" }));
}

TEST_F(ConvertFaults, FullDiskLeavesTheExistingOutputAsItWas)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    const fs::path small = dir / "small";
    fs::create_directory(small);
    // A 64 KiB tmpfs runs out long before the roughly 2 MB output is written, so the write fails
    // half way.
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The struct's destructor unmounts on every exit after a successful mount, even when an ASSERT
    // fails. MNT_DETACH lets the unmount go through while something still uses the mount.
    struct Unmount {
        fs::path where;
        ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
    } unmount { small };

    // The output sits inside the small mount, so the replacement and any temporary file share the
    // full disk.
    const QString out = writeFile("small/output.csv", "previous\n");
    const QString in = inputBytes(bigFile());
    next();
    chooseOutput(out);
    convert();
    ASSERT_EQ(dialogs.exceptions.size(), 1u);
    EXPECT_EQ(dialogs.exceptions[0], QStringLiteral("Disk Full"));
    EXPECT_EQ(readFile(out), "previous\n");
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(small))
        left.push_back(entry.path().filename().string());
    // The small folder holds only output.csv, so nothing written during the failed attempt stays
    // there.
    EXPECT_EQ(left, (std::vector<std::string> { "output.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(ConvertFaults, ReplacedOutputKeepsItsPermissionBits)
{
    const QString out = writeFile("output.csv", "previous\n");
    // The bits come to 0640, which differs from what a default umask would give a new file, so the
    // check can only pass if the bits were carried over.
    fs::permissions(out.toStdString(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    prepare("h1,h2\na,b\n");
    convert();
    EXPECT_EQ(readFile(out), "a,b\n");
    struct stat st;
    ASSERT_EQ(::stat(out.toStdString().c_str(), &st), 0);
    // The mask 07777 drops the file type and keeps the permission, set-ID and sticky bits.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv", "output.csv" }));
}

TEST_F(ConvertFaults, CreatedOutputFollowsTheUmask)
{
    // A umask of 027 removes group write and every bit for others; a file created as 0666
    // therefore ends at 0640.
    const mode_t old = ::umask(027);
    const QString out = prepare("h1,h2\na,b\n");
    convert();
    ::umask(old);
    struct stat st;
    ASSERT_EQ(::stat(out.toStdString().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ConvertFaults, OutputThroughASymbolicLinkWritesTheFileItNames)
{
    const QString other = writeFile("other.csv", "previous\n");
    fs::create_symlink(other.toStdString(), dir / "output.csv");
    prepare("h1,h2\na,b\n");
    convert();
    // The name stays a link, and the file it points to gets the records.
    EXPECT_TRUE(fs::is_symlink(dir / "output.csv"));
    EXPECT_EQ(readFile(other), "a,b\n");
}

// The name becomes the instance's suffix; symbolic chooses between a symbolic link and a hard
// link.
struct LinkCase {
    const char* name;
    bool symbolic;
};

class LinkToInput : public ConvertFaults, public ::testing::WithParamInterface<LinkCase>
{
};

// The output step saw another file; by the time Convert is pressed the name leads to the input.
TEST_P(LinkToInput, ConversionRefusesAnOutputThatIsTheInput)
{
    const std::string content = "h1,h2\na,b\n";
    const QString in = inputBytes(content);
    next();
    const QString out = path("output.csv");
    chooseOutput(out);
    ASSERT_TRUE(w->swStep4->visible());
    // The link is made after step 3 accepted output.csv as a separate file, so only the check made
    // at Convert can see that it is the input.
    if (GetParam().symbolic)
        fs::create_symlink(in.toStdString(), dir / "output.csv");
    else
        fs::create_hard_link(in.toStdString(), dir / "output.csv");
    convert();
    EXPECT_EQ(lastMessage(), kSame);
    EXPECT_TRUE(dialogs.exceptions.empty());
    // The input keeps its bytes, so nothing was opened for writing through the link.
    EXPECT_EQ(readFile(in), content);
    expectUnchangedWindow(in);
}

const LinkCase kLinkCases[] = { { "symbolic", true }, { "hard", false } };

INSTANTIATE_TEST_SUITE_P(Links, LinkToInput, ::testing::ValuesIn(kLinkCases),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

TEST_F(ConvertFaults, RefusedDatesShareOneBoxBeforeTheCount)
{
    std::string file = kNineHeader;
    // Lines 2 and 3 refused, 4 accepted, 5 to 17 refused, 18 accepted.
    file += nineColumns("20201231") + nineColumns("12-2020") + nineColumns("12/31/2020");
    for (int i = 0; i < 13; ++i)
        file += nineColumns("bad" + std::to_string(i));
    file += nineColumns("1/2/21");
    const QString out = prepareHomeBank(file);
    convert();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0].toStdString(),
        "Invalid date separator on record 2, 3, 5, 6, 7, 8, 9, 10, 11, 12 and 5 more");
    // The header is dropped, and all 17 data lines are written, refused ones included.
    EXPECT_EQ(dialogs.messages[1], QStringLiteral("Converted 17 records"));

    // A refused line loses its date and the semicolon after it, and starts at the second output
    // column.
    const std::string refused = "\"\",\"\",Shop,\"\",1,\"\",\"\"\n";
    std::string expected = refused + refused + "31-12-2020;\"\",\"\",Shop,\"\",1,\"\",\"\"\n";
    for (int i = 0; i < 13; ++i)
        expected += refused;
    expected += "2-1-21;\"\",\"\",Shop,\"\",1,\"\",\"\"\n";
    EXPECT_EQ(readFile(out), expected);
}

TEST_F(ConvertFaults, RefusedDateIsNamedByItsLineInTheFile)
{
    prepareHomeBank(kNineHeader + nineColumns("12/31/2020") + nineColumns("12/31/2020"));
    writeFile("input.csv", kNineHeader + nineColumns("12/31/2020") + "\n" + nineColumns("2020"));
    convert();
    ASSERT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.messages[0], QStringLiteral("Invalid date separator on record 4"));
    EXPECT_EQ(dialogs.messages[1], QStringLiteral("Converted 2 records"));
}

} // namespace
