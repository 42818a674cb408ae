/*
 * Tests for TextFile::openReplaceBytes, which writes the new content aside and puts it under the
 * target name only when close succeeds. Until then, and after a failed close or a destruction
 * without close, the old file is left as it was, with no extra name in the folder. A close that
 * succeeds keeps the old permission bits, and it follows a symbolic link to the file it names. A
 * last group of tests checks that rtl::sameFileBytes compares two paths by the file they reach,
 * not by their spelling or their content.
 */
#include "rtl/textfile.h"
#include "tempdir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using rtl::EInOutError;
using rtl::TextFile;
using rtltest::TempDir;

namespace
{

// Only the permission bits are compared, and a path that cannot be stat'ed gives 0. Since stat
// follows links, a link reports the mode of the file it names.
mode_t modeOf(const std::string& path)
{
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class ReplaceTest : public ::testing::Test
{
protected:
    // Every test starts from a target holding "old\n" with mode 0640, which the replace must keep.
    void SetUp() override
    {
        rtltest::writeBytes(target(), "old\n");
        ::chmod(target().c_str(), 0640);
    }
    std::string target() const { return dir.file("target.csv"); }

    TempDir dir;
};

TEST_F(ReplaceTest, SuccessfulCloseReplacesContentAndKeepsPermissionBits)
{
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target()), 0);
    f.writeLine("new");
    // Until the close the old content stands.
    EXPECT_EQ(rtltest::readBytes(target()), "old\n");
    f.close();
    EXPECT_EQ(rtltest::readBytes(target()), "new\n");
    EXPECT_EQ(modeOf(target()), 0640u);
    EXPECT_EQ(dir.names(), std::set<std::string> { "target.csv" });
}

TEST_F(ReplaceTest, NewTargetGets0666LessTheUmask)
{
    // With umask 027, a new file's 0666 becomes 0666 & ~027 = 0640.
    const mode_t old = ::umask(027);
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(dir.file("fresh")), 0);
    f.writeLine("x");
    f.close();
    ::umask(old);
    EXPECT_EQ(rtltest::readBytes(dir.file("fresh")), "x\n");
    EXPECT_EQ(modeOf(dir.file("fresh")), 0640u);
}

TEST_F(ReplaceTest, DestructionWithoutCloseLeavesTargetAndNoStrayFile)
{
    // The throw leaves the scope while f is still open, so f's destructor ends the conversion, not
    // close.
    try {
        TextFile f;
        ASSERT_EQ(f.openReplaceBytes(target()), 0);
        f.writeLine("half");
        throw std::runtime_error("handler failed");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(rtltest::readBytes(target()), "old\n");
    EXPECT_EQ(modeOf(target()), 0640u);
    EXPECT_EQ(dir.names(), std::set<std::string> { "target.csv" });
}

TEST_F(ReplaceTest, FailedFlushAtCloseLeavesTargetAndNoStrayFile)
{
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target()), 0);
    rlimit old {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit lim = old;
    // The limit is lowered only after the open, so the open succeeds and the line stays buffered
    // until close tries to store it and fails.
    lim.rlim_cur = 0;
    if (setrlimit(RLIMIT_FSIZE, &lim) != 0)
        GTEST_SKIP() << "cannot lower RLIMIT_FSIZE";
    f.writeLine("never stored");
    EXPECT_THROW(f.close(), EInOutError);
    // The limit is put back before the checks, which read the target.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(rtltest::readBytes(target()), "old\n");
    EXPECT_EQ(dir.names(), std::set<std::string> { "target.csv" });
}

TEST_F(ReplaceTest, MissingFolderIsRefusedAtTheOpen)
{
    TextFile f;
    // The open fails at once because the parent folder does not exist, so nothing is created.
    EXPECT_NE(f.openReplaceBytes(dir.file("no/such/dir/out")), 0);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(dir.names(), std::set<std::string> { "target.csv" });
}

TEST_F(ReplaceTest, ThroughSymbolicLinkReplacesTheFileItNames)
{
    ASSERT_EQ(::symlink("target.csv", dir.file("link").c_str()), 0);
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(dir.file("link")), 0);
    f.writeLine("via link");
    f.close();
    struct stat st;
    // lstat confirms that the link itself is still a link, so the new content went to target.csv
    // and did not take the link's name.
    ASSERT_EQ(::lstat(dir.file("link").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(rtltest::readBytes(target()), "via link\n");
    EXPECT_EQ(dir.names(), (std::set<std::string> { "link", "target.csv" }));
}

TEST_F(ReplaceTest, TargetMayBeReadWhileItsReplacementIsWritten)
{
    TextFile in;
    TextFile out;
    // The reader opens the old file first and reads it to its end while the replacement is being
    // written.
    ASSERT_EQ(in.openReadBytes(target()), 0);
    ASSERT_EQ(out.openReplaceBytes(target()), 0);
    while (!in.eof())
        out.writeLine(std::string(in.readLine()) + "!");
    in.close();
    out.close();
    EXPECT_EQ(rtltest::readBytes(target()), "old!\n");
}

// The old output stays whole until the new one is complete, so both need room at once: an output that fits
// only in the place of the old one fails with "Disk Full" and leaves the old one, where a plain overwrite fits.
TEST(ReplaceSpace, OutputThatFitsOnlyInPlaceOfTheOldFailsAndKeepsTheOld)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    TempDir dir;
    const std::string small = dir.file("small");
    ASSERT_EQ(::mkdir(small.c_str(), 0755), 0);
    if (::mount("tmpfs", small.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
    // The destructor unmounts on every way out of the test, including a failed ASSERT. MNT_DETACH
    // lets the unmount succeed even while the mount is busy.
    struct Unmount {
        std::string where;
        ~Unmount() { ::umount2(where.c_str(), MNT_DETACH); }
    } unmount { small };
    const std::string target = small + "/output.csv";
    // Each output is 40 KiB with its newline. The two together, 80 KiB, exceed the 64 KiB tmpfs,
    // but either one alone fits.
    const std::string old(40 * 1024 - 1, 'o');
    const std::string line(40 * 1024 - 1, 'n');
    rtltest::writeBytes(target, old + "\n");

    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target), 0);
    try {
        f.writeLine(line);
        f.close();
        ADD_FAILURE() << "the new output fitted beside the old one";
    } catch (const EInOutError& e) {
        EXPECT_STREQ(e.what(), "Disk Full");
    }
    EXPECT_EQ(rtltest::readBytes(target), old + "\n");

    // O_TRUNC frees the old blocks before the write, so the same 40 KiB fit.
    const int fd = ::open(target.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string bytes = line + "\n";
    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size())) << "a plain overwrite fits";
    ::close(fd);
}

class SameFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // b has the same content as a, so only comparing file identity can tell them apart.
        ASSERT_EQ(::mkdir(dir.file("sub").c_str(), 0755), 0);
        rtltest::writeBytes(dir.file("sub/a"), "a\n");
        rtltest::writeBytes(dir.file("sub/b"), "a\n");
    }
    TempDir dir;
};

TEST_F(SameFileTest, SpellingsOfOneFileAreTheSameFile)
{
    ASSERT_EQ(::link(dir.file("sub/a").c_str(), dir.file("hard").c_str()), 0);
    ASSERT_EQ(::symlink(dir.file("sub/a").c_str(), dir.file("soft").c_str()), 0);
    const std::string a = dir.file("sub/a");
    EXPECT_TRUE(rtl::sameFileBytes(a, a));
    EXPECT_TRUE(rtl::sameFileBytes(a, dir.file("hard")));
    EXPECT_TRUE(rtl::sameFileBytes(a, dir.file("soft")));
    EXPECT_TRUE(rtl::sameFileBytes(a, dir.file("sub/../sub/./a")));
}

TEST_F(SameFileTest, DifferentOrMissingFilesAreNotTheSameFile)
{
    EXPECT_FALSE(rtl::sameFileBytes(dir.file("sub/a"), dir.file("sub/b")));
    EXPECT_FALSE(rtl::sameFileBytes(dir.file("sub/a"), dir.file("sub/missing")));
    // Two equal names of a file that does not exist are still not the same file.
    EXPECT_FALSE(rtl::sameFileBytes(dir.file("missing"), dir.file("missing")));
    // A NUL would end the name early, at a file that is not the one named.
    EXPECT_FALSE(rtl::sameFileBytes(dir.file("sub/a") + std::string(1, '\0') + "x", dir.file("sub/a")));
}

} // namespace
