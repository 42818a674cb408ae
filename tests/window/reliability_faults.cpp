/*
 * Tests how the window reacts when the file system refuses or changes under a conversion.
 * Faults::ready takes a clean three-column file through Input, Next and Output; each test then
 * breaks something before Convert or before the listing of faulty records: a read-only folder, an
 * immutable output, a missing folder, a folder where a file should be, or an input that was
 * replaced or rewritten. The checks cover the message or exception that was recorded, the old
 * output's bytes, the folder's exact listing and, through expectUnchangedWindow, that the steps
 * stay open and no "Converted" message appeared. ReadOnlyFolder locks a folder for one test and
 * undoes the lock when it is destroyed.
 */
#include "reliability_support.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

namespace fs = std::filesystem;

// A header row and two records of three fields each.
const std::string kThree = "h1,h2,h3\n1,2,3\n4,5,6\n";

class Faults : public ReliabilityTest
{
protected:
    // Input, Next and Output for a clean three-column file; returns the input path.
    QString ready(const QString& out, const std::string& bytes = kThree)
    {
        // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions that
        // return void; the dialogs are cleared so that later checks see only what Convert records.
        const QString in = inputBytes(bytes);
        next();
        chooseOutput(out);
        EXPECT_TRUE(w->swStep4->visible());
        dialogs.clear();
        return in;
    }

    // After a failed conversion the input is still chosen, steps 2 to 4 are still shown and no
    // "Converted" message exists, so the user can retry without redoing the road.
    void expectUnchangedWindow(const QString& in)
    {
        EXPECT_EQ(w->sdInputFile->value(), in);
        EXPECT_TRUE(w->swStep2->visible());
        EXPECT_TRUE(w->swStep3->visible());
        EXPECT_TRUE(w->swStep4->visible());
        EXPECT_FALSE(converted());
    }
};

// A folder that refuses new files for this test: read-only bind mount for root (whom permission bits do not
// stop), permission bits for anyone else.
class ReadOnlyFolder
{
public:
    // Failures are stored in m_error instead of thrown, so the test can skip. Linux only lets a
    // bind mount become read-only by a remount, hence the two calls; m_mounted is set after the
    // first, so the destructor unmounts even when the remount fails.
    explicit ReadOnlyFolder(const fs::path& where)
        : m_where(where)
    {
        if (geteuid() == 0) {
            if (::mount(where.c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) {
                m_error = std::string("bind mount: ") + std::strerror(errno);
                return;
            }
            m_mounted = true;
            if (::mount(nullptr, where.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                m_error = std::string("read-only remount: ") + std::strerror(errno);
        } else if (::chmod(where.c_str(), 0555) != 0) {
            m_error = std::string("chmod: ") + std::strerror(errno);
        }
    }
    // MNT_DETACH lets the unmount go through even if something in the folder is still open;
    // otherwise write permission is restored so the folder can be emptied again.
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_where.c_str(), MNT_DETACH);
        else
            ::chmod(m_where.c_str(), 0755);
    }
    // A copy would unmount or chmod the folder a second time.
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    const std::string& error() const { return m_error; }

private:
    fs::path m_where;
    bool m_mounted = false;
    std::string m_error;
};

TEST_F(Faults, ReadOnlyFolderRefusesTheOutputAndKeepsTheFileInIt)
{
    fs::create_directory(dir / "locked");
    const QString out = writeFile("locked/output.csv", "previous\n");
    const QString in = ready(out);
    // The output file is written and chosen before the lock, so only the conversion meets the
    // read-only folder.
    ReadOnlyFolder locked(dir / "locked");
    if (!locked.error().empty())
        GTEST_SKIP() << "cannot make a read-only folder here: " << locked.error();
    convert();
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("Output csv file open failed for: ") + out }));
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(readFile(out), "previous\n");
    // The folder holds nothing but the old output: no temporary or partial file is left beside it.
    EXPECT_EQ(folder(dir / "locked"), (std::vector<std::string> { "output.csv" }));
    expectUnchangedWindow(in);
}

// The file refuses to be written while its folder takes new files: the refusal must come at the open, as for a
// plain write, not after the whole input has been converted.
TEST_F(Faults, ImmutableOutputIsNeverReplacedAndNoStrayFileIsLeft)
{
    // Setting the immutable flag with chattr needs root.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can mark a file immutable";
    const QString out = writeFile("output.csv", "previous\n");
    const QString in = ready(out);
    const std::string file = out.toStdString();
    // The path is single-quoted for the shell and stderr is discarded; a nonzero exit means this
    // file system could not set the flag.
    if (std::system(("chattr +i '" + file + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "this file system does not take the immutable flag";
    // Clears the flag when the test leaves its scope, so the file can be deleted afterwards.
    struct Unlock {
        std::string file;
        ~Unlock() { (void)std::system(("chattr -i '" + file + "'").c_str()); }
    } unlock { file };

    convert();
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("Output csv file open failed for: ") + out }));
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(readFile(out), "previous\n");
    // Exactly the two files that were already there: the refused conversion left nothing else
    // behind.
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv", "output.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(Faults, MissingFolderInTheOutputPathCreatesNothing)
{
    // Three folder levels are missing, and none of them may be created on the way to the file.
    const QString out = path("no/such/folder/output.csv");
    const QString in = ready(out);
    convert();
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("Output csv file open failed for: ") + out }));
    EXPECT_FALSE(fs::exists(dir / "no"));
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(Faults, OutputNamingAFolderLeavesTheFolderAndItsFilesAlone)
{
    fs::create_directory(dir / "folder");
    writeFile("folder/inside.csv", "keep\n");
    // The output path names an existing folder that holds a file of its own.
    const QString out = path("folder");
    const QString in = ready(out);
    convert();
    EXPECT_EQ(dialogs.messages, (std::vector<QString> { QStringLiteral("Output csv file open failed for: ") + out }));
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(folder(dir / "folder"), (std::vector<std::string> { "inside.csv" }));
    EXPECT_EQ(readFile(path("folder/inside.csv")), "keep\n");
    EXPECT_EQ(folder(), (std::vector<std::string> { "folder", "input.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(Faults, FolderChosenAsInputEndsTheLoadWithAccessDenied)
{
    fs::create_directory(dir / "folder");
    // A folder as input ends in an "Access denied" exception report, not in a message box.
    input(path("folder"));
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { QStringLiteral("Access denied") }));
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_FALSE(BLOADING);
    EXPECT_FALSE(w->swStep2->visible());
    // The load is over: the next file loads as usual.
    dialogs.clear();
    // The load that follows works normally: three records are counted, the header line included.
    inputBytes(kThree);
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_TRUE(BFILEISCLEAN);
    EXPECT_EQ(IRECORDS, 3);
}

TEST_F(Faults, InputReplacedByAFolderBeforeConvertKeepsTheOldOutput)
{
    const QString out = writeFile("output.csv", "previous\n");
    const QString in = ready(out);
    // The input becomes a folder of the same name after the road is done, so the failure only
    // shows at Convert.
    fs::remove(in.toStdString());
    fs::create_directory(in.toStdString());
    convert();
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { QStringLiteral("Access denied") }));
    EXPECT_EQ(readFile(out), "previous\n");
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv", "output.csv" }));
    expectUnchangedWindow(in);
}

TEST_F(Faults, InputReplacedByAFolderBeforeTheFixListingEndsItWithAccessDenied)
{
    // The second line has one field where two are expected, so the load is not clean and the
    // messages panel opens; pressing Close there lists the faulty records by reading the input
    // again.
    const QString in = inputBytes("a,b\n1\n2,3\n");
    ASSERT_TRUE(w->swMessages->visible());
    fs::remove(in.toStdString());
    fs::create_directory(in.toStdString());
    dialogs.clear();
    click(w->btnClose);
    EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { QStringLiteral("Access denied") }));
    // With the input gone, no record is listed.
    EXPECT_EQ(w->sgRecords->rowcount(), 0);
    // The listing is over and the window usable: back to the CSV tab and a new file.
    click(w->btnFixClose);
    dialogs.clear();
    // Loaded under another name, because input.csv is now a folder.
    inputBytes(kThree, "other.csv");
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_TRUE(BFILEISCLEAN);
}

struct Shrink {
    const char* name;
    std::string after; // the input as it is when Convert is pressed
    std::string output; // empty with `error` set: the old output stays
    // The exception text expected from Convert, or null when the conversion succeeds.
    const char* error;
};

class InputShrunkBeforeConvert : public Faults, public ::testing::WithParamInterface<Shrink>
{
};

// Whatever the file became, the conversion either writes what it read or fails and keeps the old output.
TEST_P(InputShrunkBeforeConvert, WritesWhatIsThereOrKeepsTheOldOutput)
{
    const Shrink& c = GetParam();
    const QString out = writeFile("output.csv", "previous\n");
    const QString in = ready(out);
    // The input is rewritten after the road is done, so Convert meets contents other than those
    // checked at load.
    writeFile("input.csv", c.after);
    convert();
    if (c.error) {
        EXPECT_EQ(dialogs.exceptions, (std::vector<QString> { QString::fromUtf8(c.error) }));
        EXPECT_EQ(readFile(out), "previous\n");
        expectUnchangedWindow(in);
    } else {
        EXPECT_TRUE(dialogs.exceptions.empty());
        EXPECT_EQ(readFile(out), c.output);
        EXPECT_TRUE(converted());
    }
    // Success or failure, the folder holds the same two names and nothing else.
    EXPECT_EQ(folder(), (std::vector<std::string> { "input.csv", "output.csv" }));
}

// Cut inside a record, the last line "4,5" has two fields where three were checked, so reading the
// third fails with index 2. Mixed CR and CRLF endings still give three lines, written with LF and
// a final line end. Extra fields are dropped, because only the three checked columns are written.
INSTANTIATE_TEST_SUITE_P(Reliability, InputShrunkBeforeConvert,
    ::testing::Values(Shrink { "emptied", "", "", nullptr },
        Shrink { "cut_after_a_record", "h1,h2,h3\n1,2,3\n", "h1,h2,h3\n1,2,3\n", nullptr },
        Shrink { "cut_inside_a_record", "h1,h2,h3\n1,2,3\n4,5", "", "List index (2) out of bounds" },
        Shrink { "cut_inside_a_quoted_field", "h1,h2,h3\n1,2,3\n4,\"5,6", "", "List index (2) out of bounds" },
        Shrink { "line_ends_changed", "h1,h2,h3\r1,2,3\r\n4,5,6", "h1,h2,h3\n1,2,3\n4,5,6\n", nullptr },
        Shrink { "more_fields_than_checked", "h1,h2,h3,h4\n1,2,3,4\n", "h1,h2,h3\n1,2,3\n", nullptr }),
    [](const auto& info) { return std::string(info.param.name); });

// The input is rewritten with more lines before Close, and the listing reads the new contents: six
// lines are counted.
TEST_F(Faults, InputGrownWithFewerFieldsBeforeTheFixListingIsListed)
{
    const QString in = inputBytes("a,b,c\n1,2,3\n4,5\n");
    ASSERT_TRUE(w->swMessages->visible());
    writeFile("input.csv", "a,b,c\n1,2,3\n4,5\n6\n\n7,8,9\n");
    dialogs.clear();
    click(w->btnClose);
    EXPECT_TRUE(dialogs.exceptions.empty());
    EXPECT_EQ(IRECORDS, 6);
    // The line "7,8,9" has all three fields and is not listed.
    EXPECT_EQ(w->sgRecords->rowcount(), 3); // lines 3, 4 and the empty line 5
}

} // namespace
