/*
 * Drives TextFile through files in a fresh temporary folder: reading lines split by LF, CR or CR
 * LF whatever the buffer size, writing each line with one LF, and opening, which returns 0 or a
 * code instead of raising. Once a file is open, readLine, eof, writeLine and close raise
 * EInOutError, which carries a code and the text of the error box. The errno table and the code
 * texts are checked separately, and a random test compares buffered reading with a reference that
 * splits the whole content at once.
 */
#include "rtl/textfile.h"
#include "tempdir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

using rtl::EInOutError;
using rtl::TextFile;
using rtltest::TempDir;
using ::testing::Throws;

namespace
{

// An I/O failure as the user sees it: the code and the text of the "Exception" box.
MATCHER_P2(IoError, code, text, "is the I/O error " + ::testing::PrintToString(code) + " \"" + std::string(text) + "\"")
{
    *result_listener << "the error is " << arg.code() << " \"" << arg.what() << "\"";
    // Both the code and the exact text must match; when they do not, the listener line shows what
    // was raised.
    return arg.code() == code && std::string(arg.what()) == text;
}

// Opens the file with the given buffer size and collects lines until eof, the way a caller is
// expected to loop.
std::vector<std::string> readAllLines(const std::string& path, std::size_t bufferSize)
{
    TextFile f(bufferSize);
    EXPECT_EQ(f.openReadBytes(path), 0);
    std::vector<std::string> lines;
    while (!f.eof())
        lines.emplace_back(f.readLine());
    // At the end a read gives the empty line, consumes nothing and raises nothing.
    EXPECT_EQ(f.readLine(), "");
    EXPECT_TRUE(f.eof());
    EXPECT_EQ(f.readLine(), "");
    f.close();
    return lines;
}

struct LineCase {
    const char* name;
    std::string content;
    std::vector<std::string> lines;
};

// A line ends at LF, at CR or at a CR LF pair, and a terminator at the very end adds no empty
// line. LF CR counts as two terminators, so "a\n\rb" holds an empty middle line. NUL, Ctrl-Z and a
// byte order mark are ordinary bytes. "\n\r\n\r" reads as LF, CR LF and CR, which gives three
// empty lines.
const LineCase kLineCases[] = {
    { "empty_file", "", {} },
    { "lf_between", "a\nb", { "a", "b" } },
    { "lf_at_end_gives_no_extra_line", "a\nb\n", { "a", "b" } },
    { "two_lf_enclose_empty_line", "a\n\nb", { "a", "", "b" } },
    { "cr_lf_is_one_terminator", "a\r\nb", { "a", "b" } },
    { "lone_cr", "a\rb", { "a", "b" } },
    { "lf_cr_is_two_terminators", "a\n\rb", { "a", "", "b" } },
    { "cr_cr_lf", "a\r\r\nb", { "a", "", "b" } },
    { "cr_at_end", "a\r", { "a" } },
    { "cr_lf_at_end", "a\r\n", { "a" } },
    { "only_terminators", "\n\r\n\r", { "", "", "" } },
    { "nul_and_ctrl_z_are_data", std::string("x\0y\x1az\n\x1a", 7), { std::string("x\0y\x1az", 5), "\x1a" } },
    { "ctrl_z_before_last_byte",
        "a\x1a"
        "b",
        { "a\x1a"
          "b" } },
    { "byte_order_mark_is_data", "\xEF\xBB\xBF\"a\",b\nc", { "\xEF\xBB\xBF\"a\",b", "c" } },
    { "crlf_file", "one\r\ntwo\r\nthree\r\n", { "one", "two", "three" } },
    { "cr_only_file", "one\rtwo\rthree", { "one", "two", "three" } },
};

class LineReading : public ::testing::TestWithParam<LineCase>
{
};

// Tiny buffers put every terminator, CR LF pairs included, across a buffer load somewhere.
TEST_P(LineReading, GivesTheLinesWhateverTheBufferSize)
{
    TempDir dir;
    const auto& c = GetParam();
    rtltest::writeBytes(dir.file("in"), c.content);
    // Sizes 1, 2, 3 and 5 put terminators, and CR LF pairs, at every offset within a load.
    for (std::size_t size :
        { std::size_t(1), std::size_t(2), std::size_t(3), std::size_t(5), TextFile::kDefaultBuffer }) {
        SCOPED_TRACE("buffer " + std::to_string(size));
        EXPECT_EQ(readAllLines(dir.file("in"), size), c.lines);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LineReading, ::testing::ValuesIn(kLineCases), [](const auto& info) { return std::string(info.param.name); });

TEST(TextFileRead, CrLfSplitAcrossBufferLoadsIsOneTerminator)
{
    TempDir dir;
    rtltest::writeBytes(dir.file("in"), "abc\r\ndef");
    TextFile f(4); // the first load ends with the CR, the second begins with the LF
    ASSERT_EQ(f.openReadBytes(dir.file("in")), 0);
    EXPECT_EQ(f.readLine(), "abc");
    EXPECT_FALSE(f.eof());
    EXPECT_EQ(f.readLine(), "def");
    EXPECT_TRUE(f.eof());
}

TEST(TextFileRead, ReadingWithoutEofTestsStillJoinsSplitCrLf)
{
    TempDir dir;
    rtltest::writeBytes(dir.file("in"), "ab\r\ncd\r\n");
    // With a buffer of 3 the loads are "ab\r", "\ncd" and "\r\n". readLine alone, with no eof test
    // in between, must therefore drop the LF that begins a load after a CR.
    TextFile f(3);
    ASSERT_EQ(f.openReadBytes(dir.file("in")), 0);
    EXPECT_EQ(f.readLine(), "ab");
    EXPECT_EQ(f.readLine(), "cd");
    EXPECT_EQ(f.readLine(), "");
    EXPECT_TRUE(f.eof());
}

TEST(TextFileRead, LongLineIsReadWholeAcrossManyLoads)
{
    TempDir dir;
    std::string longLine;
    // The line is 100000 bytes, far more than 4096, so it grows over many loads.
    for (int i = 0; i < 100000; ++i)
        longLine.push_back(static_cast<char>('a' + i % 26));
    rtltest::writeBytes(dir.file("in"), "x\n" + longLine + "\r\ny");
    for (std::size_t size : { std::size_t(4096), TextFile::kDefaultBuffer })
        EXPECT_TRUE(readAllLines(dir.file("in"), size) == (std::vector<std::string> { "x", longLine, "y" }))
            << "buffer " << size;
}

TEST(TextFileRead, LineStaysValidUntilTheNextCall)
{
    TempDir dir;
    rtltest::writeBytes(dir.file("in"), "first\nsecond\n");
    TextFile f;
    ASSERT_EQ(f.openReadBytes(dir.file("in")), 0);
    // readLine returns a view into the reader. The view is checked only after the eof test, so eof
    // must leave the last line intact.
    const std::string_view a = f.readLine();
    EXPECT_FALSE(f.eof());
    EXPECT_EQ(a, "first");
}

TEST(TextFileWrite, WritesBytesAndOneLfPerLine)
{
    TempDir dir;
    const std::string big(5000, 'z');
    // Buffer sizes 1 and 7 force flushes inside single lines, and the 5000-byte line exceeds both.
    // All bytes are written as given, NUL and CR included.
    for (std::size_t size : { std::size_t(1), std::size_t(7), TextFile::kDefaultBuffer }) {
        SCOPED_TRACE("buffer " + std::to_string(size));
        TextFile f(size);
        ASSERT_EQ(f.openReplaceBytes(dir.file("out")), 0);
        f.writeLine("a");
        f.writeLine("");
        f.writeLine(std::string("n\0l\r", 4));
        f.writeLine(big);
        f.writeLine("end");
        f.close();
        EXPECT_EQ(rtltest::readBytes(dir.file("out")), "a\n\n" + std::string("n\0l\r\n", 5) + big + "\nend\n");
    }
}

TEST(TextFileWrite, OpeningForWritingEmptiesTheFileEachTime)
{
    TempDir dir;
    rtltest::writeBytes(dir.file("out"), "old content\n");
    // The second round opens a file that was just rewritten, which shows that every open empties
    // the file, not only the first.
    for (int round = 0; round < 2; ++round) {
        TextFile f;
        ASSERT_EQ(f.openReplaceBytes(dir.file("out")), 0);
        f.close();
        EXPECT_EQ(rtltest::readBytes(dir.file("out")), "");
        rtltest::writeBytes(dir.file("out"), "again\n");
    }
}

// A file with a second name cannot be replaced without losing that name, so it is written in place; what its
// buffer holds reaches it also when the writer ends without a close.
TEST(TextFileWrite, DestructorFlushesWhatTheBufferHoldsIntoAFileWrittenInPlace)
{
    TempDir dir;
    rtltest::writeBytes(dir.file("out"), "old content\n");
    // A hard link gives the same file a second name.
    ASSERT_EQ(::link(dir.file("out").c_str(), dir.file("second name").c_str()), 0);
    {
        TextFile f;
        ASSERT_EQ(f.openReplaceBytes(dir.file("out")), 0);
        f.writeLine("kept");
    }
    EXPECT_EQ(rtltest::readBytes(dir.file("out")), "kept\n");
    // Both names show the new content, so the existing file was written, not replaced by a new
    // one.
    EXPECT_EQ(rtltest::readBytes(dir.file("second name")), "kept\n");
}

// Sets the process umask for one scope and restores the old one when the scope ends.
class Umask
{
public:
    explicit Umask(mode_t mask)
        : m_old(::umask(mask))
    {
    }
    ~Umask() { ::umask(m_old); }

private:
    mode_t m_old;
};

mode_t modeOf(const std::string& path)
{
    struct stat st;
    // Keeps the permission, setuid, setgid and sticky bits, and gives 0 when stat fails.
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(TextFileWrite, CreatedFileGets0666LessTheUmask)
{
    TempDir dir;
    for (mode_t mask : { mode_t(022), mode_t(077), mode_t(002) }) {
        Umask um(mask);
        const std::string path = dir.file("created" + std::to_string(mask));
        TextFile f;
        ASSERT_EQ(f.openReplaceBytes(path), 0);
        f.close();
        // The expected mode is 0666 less the mask: 022 gives 0644, 077 gives 0600 and 002 gives
        // 0664.
        EXPECT_EQ(modeOf(path), 0666 & ~mask);
    }
}

TEST(TextFilePath, EmbeddedNulNeverOpensTheNameBeforeIt)
{
    TempDir dir;
    rtltest::writeBytes(dir.file("a"), "x\n");
    TextFile f;
    // The whole name is used, NUL included. Opening only "a" would succeed here, and the replace
    // open would empty it.
    EXPECT_NE(f.openReadBytes(dir.file("a") + std::string(1, '\0') + "b"), 0);
    EXPECT_NE(f.openReplaceBytes(dir.file("a") + std::string(1, '\0') + "b"), 0);
    EXPECT_EQ(rtltest::readBytes(dir.file("a")), "x\n");
}

TEST(TextFileOpen, MissingFileOrDirectoryFailsWithNonZeroCode)
{
    TempDir dir;
    TextFile f;
    // Code 2 is "File not found"; the other failures only need a nonzero code.
    EXPECT_EQ(f.openReadBytes(dir.file("missing")), 2);
    EXPECT_NE(f.openReadBytes(dir.file("missing/dir/x")), 0);
    EXPECT_NE(f.openReplaceBytes(dir.file("missing/x")), 0);
    EXPECT_NE(f.openReadBytes(""), 0);
    EXPECT_NE(f.openReplaceBytes(""), 0);
    // Failed opens leave the object closed, and failed opens for writing create nothing in the
    // folder.
    EXPECT_FALSE(f.isOpen());
    EXPECT_TRUE(dir.names().empty());
}

TEST(TextFileOpen, DirectoryFailsForWritingButOpensForReading)
{
    TempDir dir;
    TextFile w;
    EXPECT_NE(w.openReplaceBytes(dir.path()), 0);
    EXPECT_TRUE(dir.names().empty());

    TextFile r;
    // A directory opens for reading with 0. The failure shows only at the first read or eof test,
    // as code 5, "Access denied".
    ASSERT_EQ(r.openReadBytes(dir.path()), 0);
    EXPECT_THAT([&] { r.readLine(); }, Throws<EInOutError>(IoError(5, "Access denied")));
    TextFile r2;
    ASSERT_EQ(r2.openReadBytes(dir.path()), 0);
    EXPECT_THROW(r2.eof(), EInOutError);
}

// Root is granted any permission bits, so the opens run as an ordinary user; the folder lets that user in, so
// only the file's own bits refuse.
TEST(TextFileOpen, NoPermissionFailsToOpen)
{
    TempDir dir;
    const std::string locked = dir.file("locked");
    rtltest::writeBytes(locked, "x\n");
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
    const int code = rtltest::asOrdinaryUser([&] {
        TextFile f;
        const int read = f.openReadBytes(locked);
        const int write = f.openReplaceBytes(locked);
        // Each failed check adds its own value, so the result shows which checks failed; 0 means
        // all passed.
        return (read == 5 ? 0 : 10) + (write == 5 ? 0 : 20) + (f.isOpen() ? 40 : 0);
    });
    EXPECT_EQ(code, 0) << "10: the read open was not refused with 5; 20: the write open was not; 40: a file is open";
    EXPECT_EQ(rtltest::readBytes(locked), "x\n");
    // The refused write open neither emptied the file nor left another file behind.
    EXPECT_EQ(dir.names(), (std::set<std::string> { "locked" }));
}

// sysfs refuses to create files, whoever asks.
TEST(TextFileOpen, DirectoryThatRefusesNewFilesFailsEvenForRoot)
{
    // The process id keeps the name apart from other test runs.
    const std::string path = "/sys/nodrell-rtl-test-" + std::to_string(::getpid());
    TextFile f;
    const int code = f.openReplaceBytes(path);
    // If the system accepts the file, it is removed again before the test is skipped.
    if (code == 0) {
        f.close();
        ::unlink(path.c_str());
        GTEST_SKIP() << "/sys accepted a new file on this system";
    }
    if (code == 2)
        GTEST_SKIP() << "/sys is not mounted";
    EXPECT_EQ(code, 5);
}

TEST(TextFileWriteFailure, FullDeviceGivesDiskFullAtTheWriteThatFlushes)
{
    // The buffer is 8 bytes and each line is 11 bytes with its LF, so writes reach the device
    // before the loop ends. The device refuses them, which gives code 101.
    TextFile f(8);
    if (f.openReplaceBytes("/dev/full") != 0)
        GTEST_SKIP() << "/dev/full is not available";
    EXPECT_THAT(
        [&] {
            for (int i = 0; i < 10; ++i)
                f.writeLine("0123456789");
        },
        Throws<EInOutError>(IoError(101, "Disk Full")));
}

TEST(TextFileWriteFailure, FullDeviceGivesDiskFullAtTheClose)
{
    TextFile f;
    if (f.openReplaceBytes("/dev/full") != 0)
        GTEST_SKIP() << "/dev/full is not available";
    // A short line stays in the default buffer, so the refusal comes only from the flush in close.
    // The file is closed even though close raised.
    f.writeLine("short");
    EXPECT_THAT([&] { f.close(); }, Throws<EInOutError>(IoError(101, "Disk Full")));
    EXPECT_FALSE(f.isOpen());
}

// Lowers the soft file-size limit for one scope.
class FileSizeLimit
{
public:
    // The hard limit is kept. ok is false when the soft limit cannot be set, and the destructor
    // restores the old limits.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        rlimit lim = m_old;
        lim.rlim_cur = bytes;
        m_ok = setrlimit(RLIMIT_FSIZE, &lim) == 0;
    }
    ~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &m_old); }
    bool ok() const { return m_ok; }

private:
    rlimit m_old {};
    bool m_ok = false;
};

TEST(TextFileWriteFailure, FileSizeLimitGivesUnknownError027AndTheProcessLives)
{
    TempDir dir;
    TextFile f(16);
    ASSERT_EQ(f.openReplaceBytes(dir.file("big")), 0);
    // The limit is set after the open, so only the writes meet it; 64 bytes is four lines.
    FileSizeLimit limit(64);
    if (!limit.ok())
        GTEST_SKIP() << "cannot lower RLIMIT_FSIZE";
    // Crossing the limit sends SIGXFSZ, so the test reaches its check only if that signal does not
    // end the process. The refusal must then come back as code 27.
    EXPECT_THAT(
        [&] {
            for (int i = 0; i < 100; ++i)
                f.writeLine("0123456789abcde"); // 16 bytes with the LF: the limit falls between two flushes
            f.close();
        },
        Throws<EInOutError>(IoError(27, "Unknown Run-Time error : 027")));
}

TEST(TextFileMisuse, ReadingAWriteFileOrWritingAReadFileRaises)
{
    TempDir dir;
    TextFile w;
    ASSERT_EQ(w.openReplaceBytes(dir.file("f")), 0);
    // A write file refuses reading, a read file refuses writing, and a closed file refuses
    // reading; each misuse raises rather than returning a code.
    EXPECT_THROW(w.readLine(), EInOutError);
    EXPECT_THROW(w.eof(), EInOutError);
    w.close();
    TextFile r;
    ASSERT_EQ(r.openReadBytes(dir.file("f")), 0);
    EXPECT_THROW(r.writeLine("x"), EInOutError);
    r.close();
    EXPECT_THROW(r.readLine(), EInOutError);
}

struct ErrnoCase {
    int err;
    int code;
};

TEST(IoErrors, SystemErrorsMapToTheirCodes)
{
    // Several errno values share a code: both open-file limits give 4, the various refusals give
    // 5, and I/O error, no space and broken pipe give 101.
    const ErrnoCase cases[] = {
        { ENOENT, 2 },
        { ENAMETOOLONG, 3 },
        { ENFILE, 4 },
        { EMFILE, 4 },
        { EACCES, 5 },
        { EISDIR, 5 },
        { EROFS, 5 },
        { EBUSY, 5 },
        { EEXIST, 5 },
        { ENOTDIR, 5 },
        { ENOTEMPTY, 5 },
        { EBADF, 6 },
        { EIO, 101 },
        { ENOSPC, 101 },
        { EPIPE, 101 },
        { EDQUOT, 122 },
        { EFBIG, 27 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(rtl::ioCodeFromErrno(c.err), c.code) << "errno " << c.err;
}

TEST(IoErrors, TextsOfTheCodes)
{
    // A code without a text of its own prints as "Unknown Run-Time error : " followed by the
    // number padded to three digits, so 7 gives 007 while 1234 keeps four digits.
    const std::pair<int, const char*> cases[] = {
        { 2, "File not found" },
        { 3, "Invalid filename" },
        { 4, "Too many open files" },
        { 5, "Access denied" },
        { 6, "Invalid file handle" },
        { 101, "Disk Full" },
        { 27, "Unknown Run-Time error : 027" },
        { 122, "Unknown Run-Time error : 122" },
        { 7, "Unknown Run-Time error : 007" },
        { 1234, "Unknown Run-Time error : 1234" },
    };
    for (const auto& [code, text] : cases) {
        EXPECT_EQ(rtl::ioErrorText(code), text);
        EXPECT_STREQ(EInOutError(code).what(), text);
    }
}

} // namespace

namespace
{

// Lines as the reading rules define them, taken from the whole content at once.
std::vector<std::string> referenceLines(const std::string& content)
{
    std::vector<std::string> lines;
    std::size_t i = 0;
    while (i < content.size()) {
        std::size_t j = i;
        while (j < content.size() && content[j] != '\n' && content[j] != '\r')
            ++j;
        lines.push_back(content.substr(i, j - i));
        // A CR directly followed by LF is one terminator, so the LF is stepped over. For "a\r\n"
        // the line is "a" and i becomes 3, the size, so no empty line follows.
        if (j < content.size() && content[j] == '\r' && j + 1 < content.size() && content[j + 1] == '\n')
            ++j;
        i = j + 1;
    }
    return lines;
}

TEST(TextFileRead, AgreesWithTheWholeContentRulesOnRandomFiles)
{
    TempDir dir;
    std::uint32_t seed = 777;
    // A fixed seed makes every run see the same files. The high bits of this linear congruential
    // generator are used because its low bits repeat in short cycles.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    const char alphabet[] = { 'a', 'b', '\n', '\r', '\0', '\x1a', 'c', ' ' };
    for (int round = 0; round < 300; ++round) {
        std::string content;
        const std::size_t len = next() % 600;
        for (std::size_t k = 0; k < len; ++k) {
            char c = alphabet[next() % sizeof alphabet];
            // In even rounds, 15 of every 16 terminators become 'x', which makes long lines.
            if (round % 2 == 0 && (c == '\n' || c == '\r') && next() % 16 != 0)
                c = 'x'; // long lines in every other round
            content.push_back(c);
        }
        rtltest::writeBytes(dir.file("r"), content);
        // Every third round uses the default buffer, and the others use a size from 1 to 150.
        const std::size_t buffer = round % 3 == 0 ? TextFile::kDefaultBuffer : 1 + next() % 150;
        ASSERT_EQ(readAllLines(dir.file("r"), buffer), referenceLines(content)) << "round " << round;
    }
}

} // namespace
