#include "../support/inode_flags.h"
#include "rtl/textfile.h"
#include "tempdir.h"

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

using rtl::EInOutError;
using rtl::TextFile;
using rtltest::TempDir;

namespace
{

struct stat statOf(const std::string& path)
{
    struct stat st {
    };
    ::lstat(path.c_str(), &st);
    return st;
}

// The files this process holds open in `folder` under no name.
std::vector<struct stat> unnamedFilesIn(const std::string& folder)
{
    std::vector<struct stat> found;
    DIR* fds = ::opendir("/proc/self/fd");
    if (!fds)
        return found;
    while (dirent* e = ::readdir(fds)) {
        const std::string link = std::string("/proc/self/fd/") + e->d_name;
        char target[4096];
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n <= 0)
            continue;
        const std::string name(target, static_cast<std::size_t>(n));
        struct stat st;
        if (name.rfind(folder + "/", 0) == 0 && name.find("(deleted)") != std::string::npos
            && ::stat(link.c_str(), &st) == 0)
            found.push_back(st);
    }
    ::closedir(fds);
    return found;
}

struct Existing {
    const char* name;
    bool exists;
};

const Existing kExisting[] = { { "existing_output", true }, { "missing_output", false } };

class ReplaceNoStray : public ::testing::TestWithParam<Existing>
{
protected:
    void SetUp() override
    {
        if (GetParam().exists) {
            rtltest::writeBytes(target(), "old\n");
            ::chmod(target().c_str(), 0644);
        }
    }
    std::string target() const { return dir.file("output.csv"); }
    std::set<std::string> before() const
    {
        return GetParam().exists ? std::set<std::string> { "output.csv" } : std::set<std::string> {};
    }

    TempDir dir;
};

// Readable by no one else while it is written, and under no name, so that nothing is left if the program dies.
TEST_P(ReplaceNoStray, NewContentIsWrittenUnderNoNameAndPrivately)
{
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target()), 0);
    f.writeLine("new");
    EXPECT_EQ(dir.names(), before());
    const auto unnamed = unnamedFilesIn(dir.path());
    ASSERT_EQ(unnamed.size(), 1u);
    EXPECT_EQ(unnamed[0].st_mode & 07777, 0600u);
    f.close();
    EXPECT_EQ(rtltest::readBytes(target()), "new\n");
    EXPECT_EQ(dir.names(), std::set<std::string> { "output.csv" });
}

TEST_P(ReplaceNoStray, KilledWhileWritingLeavesTheFolderAsItWas)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(ready[0]);
        TextFile f(4096);
        if (f.openReplaceBytes(target()) == 0) {
            // Past the buffer, so that lines reached the file before the kill.
            for (int i = 0; i < 10000; ++i)
                f.writeLine("line " + std::to_string(i));
            (void)!::write(ready[1], "w", 1);
        }
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char c = 0;
    const bool wrote = ::read(ready[0], &c, 1) == 1;
    ::close(ready[0]);
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(wrote) << "the child could not open the output";
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(dir.names(), before());
    if (GetParam().exists) {
        EXPECT_EQ(rtltest::readBytes(target()), "old\n");
    }
}

// Another file put in the output's place while the conversion wrote is not thrown away.
TEST_P(ReplaceNoStray, OutputReplacedMeanwhileIsReportedAndKept)
{
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target()), 0);
    f.writeLine("ours");
    rtltest::writeBytes(dir.file("theirs"), "theirs\n");
    ASSERT_EQ(::rename(dir.file("theirs").c_str(), target().c_str()), 0);
    EXPECT_THROW(f.close(), EInOutError);
    EXPECT_FALSE(f.isOpen());
    EXPECT_EQ(rtltest::readBytes(target()), "theirs\n");
    EXPECT_EQ(dir.names(), std::set<std::string> { "output.csv" });
}

INSTANTIATE_TEST_SUITE_P(Outputs, ReplaceNoStray, ::testing::ValuesIn(kExisting),
    [](const ::testing::TestParamInfo<Existing>& info) { return std::string(info.param.name); });

TEST(ReplaceAttributes, ExtendedAttributesAreKeptAndFileCapabilitiesDropped)
{
    TempDir dir;
    const std::string target = dir.file("output.csv");
    rtltest::writeBytes(target, "old\n");
    if (::setxattr(target.c_str(), "user.origin", "bank", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    // A file capability as the kernel stores it: revision 2, CAP_NET_RAW permitted.
    const std::uint32_t caps[5] = { VFS_CAP_REVISION_2, 1u << CAP_NET_RAW, 0, 0, 0 };
    const bool capable = ::setxattr(target.c_str(), "security.capability", caps, sizeof caps, 0) == 0;
    const ino_t inode = statOf(target).st_ino;

    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target), 0);
    f.writeLine("new");
    f.close();
    EXPECT_EQ(rtltest::readBytes(target), "new\n");
    EXPECT_NE(statOf(target).st_ino, inode) << "expected to be replaced whole";
    char value[16];
    const ssize_t n = ::getxattr(target.c_str(), "user.origin", value, sizeof value);
    EXPECT_EQ(std::string(value, n > 0 ? static_cast<std::size_t>(n) : 0), "bank");
    if (capable) {
        EXPECT_LT(::getxattr(target.c_str(), "security.capability", nullptr, 0), 0)
            << "new content kept the capability";
    }
}

std::string contentOf(const std::string& path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 ? rtltest::readBytes(path) : std::string("(none)");
}

struct FolderFlagCase {
    const char* name;
    int flag;
    bool outputExists;
    // The folder gets the flag only once the output is open, as another program may do meanwhile.
    bool duringConversion;
    // The output after a close, or nullptr when the close must fail and leave the old output.
    const char* closed;
    // The output after a conversion that ended before its close.
    const char* ended;
};

void PrintTo(const FolderFlagCase& c, std::ostream* os)
{
    *os << c.name;
}

// A folder that keeps its names (append-only) or takes no new ones (immutable) would keep a temporary name for
// good: an existing output is written in place there, as a plain open writes it, and the folder is left with no
// name it did not have. A missing output may still be added to an append-only folder.
const FolderFlagCase kFolderFlagCases[] = {
    { "existing_output_in_an_append_only_folder", FS_APPEND_FL, true, false, "new\n", "half\n" },
    { "existing_output_in_an_immutable_folder", FS_IMMUTABLE_FL, true, false, "new\n", "half\n" },
    { "missing_output_in_an_append_only_folder", FS_APPEND_FL, false, false, "new\n", "(none)" },
    { "folder_made_append_only_during_the_conversion", FS_APPEND_FL, true, true, nullptr, "old\n" },
};

class ReplaceInFlaggedFolder : public ::testing::TestWithParam<FolderFlagCase>
{
protected:
    void SetUp() override
    {
        if (GetParam().outputExists) {
            rtltest::writeBytes(target(), "old\n");
            inode = statOf(target()).st_ino;
        }
        s_folder = dir.path();
        s_flag = GetParam().flag;
        if (GetParam().duringConversion) {
            rtl::ReplaceFile::afterOpen = [](const std::string&) { changeInodeFlags(s_folder, s_flag, true); };
            if (!changeInodeFlags(dir.path(), s_flag, true) || !changeInodeFlags(dir.path(), s_flag, false))
                GTEST_SKIP() << "cannot set folder flags here: " << std::strerror(errno);
        } else if (!changeInodeFlags(dir.path(), s_flag, true)) {
            GTEST_SKIP() << "cannot set folder flags here: " << std::strerror(errno);
        }
    }
    void TearDown() override
    {
        rtl::ReplaceFile::afterOpen = nullptr;
        changeInodeFlags(dir.path(), GetParam().flag, false);
    }
    std::string target() const { return dir.file("output.csv"); }
    std::set<std::string> names(const char* content) const
    {
        return std::string(content) == "(none)" ? std::set<std::string> {} : std::set<std::string> { "output.csv" };
    }

    static inline std::string s_folder;
    static inline int s_flag = 0;
    TempDir dir;
    ino_t inode = 0;
};

TEST_P(ReplaceInFlaggedFolder, ClosedConversionLeavesNoNameBehind)
{
    TextFile f;
    ASSERT_EQ(f.openReplaceBytes(target()), 0);
    f.writeLine("new");
    if (GetParam().closed) {
        f.close();
        EXPECT_EQ(contentOf(target()), GetParam().closed);
    } else {
        EXPECT_THROW(f.close(), EInOutError);
        EXPECT_EQ(contentOf(target()), "old\n");
    }
    if (GetParam().outputExists) {
        EXPECT_EQ(statOf(target()).st_ino, inode) << "a name of the folder changed";
    }
    EXPECT_EQ(dir.names(), std::set<std::string> { "output.csv" });
}

TEST_P(ReplaceInFlaggedFolder, EndedConversionLeavesNoNameBehind)
{
    {
        TextFile f;
        ASSERT_EQ(f.openReplaceBytes(target()), 0);
        f.writeLine("half");
    }
    EXPECT_EQ(contentOf(target()), GetParam().ended);
    EXPECT_EQ(dir.names(), names(GetParam().ended));
}

INSTANTIATE_TEST_SUITE_P(Folders, ReplaceInFlaggedFolder, ::testing::ValuesIn(kFolderFlagCases),
    [](const ::testing::TestParamInfo<FolderFlagCase>& info) { return std::string(info.param.name); });

} // namespace
