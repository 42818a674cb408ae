#include "../support/inode_flags.h"
#include "rtl/textfile.h"
#include "tempdir.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sched.h>
#include <sstream>
#include <string>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using rtltest::asOrdinaryUser;
using rtltest::inChild;

std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A file its owner made read-only must stay as it is: replacing it is as much a write as truncating it, even
// though the folder would let a new file take its name.
TEST(ReliabilityReplace, ReadOnlyFileIsRefusedAtTheOpenAndKeptWhole)
{
    rtltest::TempDir dir;
    const std::string target = dir.file("output.csv");
    {
        std::ofstream(target) << "protected\n";
    }
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    if (geteuid() == 0) {
        ASSERT_EQ(chown(target.c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);

    const int code = asOrdinaryUser([&] {
        if (rtltest::plainOverwrite(target, "overwritten\n") == 0)
            return 10; // the plain open must refuse too, or the case shows nothing
        rtl::TextFile file;
        if (file.openReplaceBytes(target) == 0) {
            file.writeLine("overwritten");
            file.close();
            return 11;
        }
        return 0;
    });
    EXPECT_EQ(code, 0) << "10: a plain write open succeeded; 11: the read-only file was replaced";
    EXPECT_EQ(contents(target), "protected\n");
    EXPECT_EQ(dir.names(), (std::set<std::string> { "output.csv" }));
}

struct InPlaceCase {
    const char* name;
    mode_t folderMode;
    bool needsRoot;
};

// A folder the user may not write to holds no new file, and a sticky folder lets no one rename over another
// user's file; where a plain open may still write the file itself, it is written in place and stays whose it
// was, and nothing else appears in the folder.
const InPlaceCase kInPlaceCases[] = {
    { "folder_without_write_permission", 0555, false },
    { "file_of_root_in_a_sticky_folder", 01777, true },
};

class ReliabilityInPlace : public ::testing::TestWithParam<InPlaceCase>
{
};

TEST_P(ReliabilityInPlace, WritableFileThatCannotBeReplacedIsWrittenInPlace)
{
    if (GetParam().needsRoot && geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the folder to another user";
    rtltest::TempDir dir;
    const std::string target = dir.file("output.csv");
    {
        std::ofstream(target) << "old content\n";
    }
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), GetParam().folderMode), 0);
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);

    const int code = asOrdinaryUser([&] {
        rtl::TextFile file;
        if (file.openReplaceBytes(target) != 0)
            return 10;
        file.writeLine("new");
        file.close();
        return 0;
    });
    chmod(dir.path().c_str(), 0755);
    EXPECT_EQ(code, 0) << "10: the open was refused";
    EXPECT_EQ(contents(target), "new\n");
    struct stat after;
    ASSERT_EQ(stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(dir.names(), (std::set<std::string> { "output.csv" }));
}

INSTANTIATE_TEST_SUITE_P(Folders, ReliabilityInPlace, ::testing::ValuesIn(kInPlaceCases),
    [](const ::testing::TestParamInfo<InPlaceCase>& info) { return std::string(info.param.name); });

// A user who rewrites a set-ID file of their own loses the set-ID bits to a plain write; a replaced file must
// end the same way.
TEST(ReliabilityReplace, SetIdBitsOfAnOwnFileFollowThePlainWrite)
{
    rtltest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string plain = dir.file("plain.csv");
    const std::string replaced = dir.file("replaced.csv");

    const int code = asOrdinaryUser([&]() -> int {
        int failure = 20;
        for (const mode_t mode : { 04755, 02755, 02745, 06755 }) {
            ++failure;
            for (const std::string& p : { plain, replaced }) {
                std::ofstream(p) << "old\n";
                if (chmod(p.c_str(), mode) != 0)
                    return 10;
            }
            rtl::TextFile b;
            if (rtltest::plainOverwrite(plain, "new\n") != 0 || b.openReplaceBytes(replaced) != 0)
                return 11;
            b.writeLine("new");
            b.close();
            struct stat sa;
            struct stat sb;
            if (stat(plain.c_str(), &sa) != 0 || stat(replaced.c_str(), &sb) != 0)
                return 12;
            if ((sa.st_mode & 07777) != (sb.st_mode & 07777))
                return failure;
        }
        return 0;
    });
    EXPECT_EQ(code, 0) << "21 to 24: the mode differs for the 1st to 4th set-ID mode";
}

// Writes "new" to `closed` and closes it, and "half" to `ended`, which is then released as a conversion that a
// record ends releases its output; 0, or 11 or 12 when the one or the other cannot be opened.
int convertClosedAndEnded(const std::string& closed, const std::string& ended)
{
    rtl::TextFile file;
    if (file.openReplaceBytes(closed) != 0)
        return 11;
    file.writeLine("new");
    file.close();
    rtl::TextFile half;
    if (half.openReplaceBytes(ended) != 0)
        return 12;
    half.writeLine("half");
    half.discard();
    return 0;
}

struct SetIdCase {
    const char* name;
    mode_t mode;
    // The mode the new content must have.
    mode_t expected;
};

// A write drops set-ID bits unless the writer holds CAP_FSETID in the first user namespace. Inside a user
// namespace of the user's own (as `unshare -r` makes one) the process holds every capability, but only for that
// namespace: a replaced file must lose its bits as the written one does.
const SetIdCase kSetIdCases[] = {
    { "set_user_id_in_a_user_namespace", 04755, 0755 },
    { "set_group_id_in_a_user_namespace", 02755, 0755 },
    { "set_user_and_group_id_in_a_user_namespace", 06755, 0755 },
    { "set_group_id_without_group_execute_in_a_user_namespace", 02745, 02745 },
};

constexpr uid_t kNobody = 65534;

bool writeProcFile(const char* file, const std::string& text)
{
    const int fd = open(file, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool done = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return done;
}

// As user nobody with no supplementary group, inside a user namespace of its own; 77 comes back when this
// machine does not permit that namespace.
template <typename Body> int inOwnUserNamespace(Body body)
{
    return inChild(
        [] {
            if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)
                return 99;
            // The change of user made /proc/self root's; the namespace maps are written there.
            prctl(PR_SET_DUMPABLE, 1);
            return unshare(CLONE_NEWUSER) == 0 && writeProcFile("/proc/self/setgroups", "deny")
                    && writeProcFile("/proc/self/uid_map", "0 65534 1")
                    && writeProcFile("/proc/self/gid_map", "0 65534 1")
                ? 0
                : 77;
        },
        body);
}

void PrintTo(const SetIdCase& c, std::ostream* os)
{
    *os << c.name;
}

class ReliabilitySetId : public ::testing::TestWithParam<SetIdCase>
{
};

TEST_P(ReliabilitySetId, ReplacedFileKeepsNoSetIdBitThatAPlainWriteDrops)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the files to another user";
    const SetIdCase& c = GetParam();
    rtltest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string plain = dir.file("plain.csv");
    const std::string replaced = dir.file("replaced.csv");
    const std::string abandoned = dir.file("abandoned.csv");
    for (const std::string& p : { plain, replaced, abandoned }) {
        std::ofstream(p) << "old\n";
        ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
        ASSERT_EQ(chmod(p.c_str(), c.mode), 0);
    }

    const int code = inOwnUserNamespace([&] {
        // The plain write: what a shell's redirection does.
        const int fd = open(plain.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fd < 0 || write(fd, "new\n", 4) != 4)
            return 10;
        close(fd);
        return convertClosedAndEnded(replaced, abandoned);
    });
    if (code == 77)
        GTEST_SKIP() << "this machine does not let an ordinary user make a user namespace";
    ASSERT_EQ(code, 0) << "10: the plain write failed; 11, 12: the replacement could not be opened";
    struct stat sp;
    struct stat sr;
    struct stat sa;
    ASSERT_EQ(stat(plain.c_str(), &sp), 0);
    ASSERT_EQ(stat(replaced.c_str(), &sr), 0);
    ASSERT_EQ(stat(abandoned.c_str(), &sa), 0);
    EXPECT_EQ(contents(replaced), "new\n");
    EXPECT_EQ(sr.st_mode & 07777, c.expected);
    EXPECT_EQ(sr.st_mode & 07777 & ~sp.st_mode, 0u) << "kept a bit the plain write dropped";
    EXPECT_EQ(sr.st_uid, kNobody);
    // The ended conversion leaves the old output whole.
    EXPECT_EQ(contents(abandoned), "old\n");
    EXPECT_EQ(sa.st_mode & 07777, c.mode);
    EXPECT_EQ(dir.names(), (std::set<std::string> { "abandoned.csv", "plain.csv", "replaced.csv" }));
}

INSTANTIATE_TEST_SUITE_P(Modes, ReliabilitySetId, ::testing::ValuesIn(kSetIdCases),
    [](const ::testing::TestParamInfo<SetIdCase>& info) { return std::string(info.param.name); });

// Data journalling (chattr +j) needs CAP_SYS_RESOURCE: a user's own file that root gave it cannot hand it on
// to a new file, so the file is written in place, as a plain write does, and keeps the flag.
TEST(ReliabilityReplace, InodeFlagTheUserCannotGiveKeepsTheFileWrittenInPlace)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to give the flag";
    rtltest::TempDir dir;
    ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
    const std::string closed = dir.file("closed.csv");
    const std::string ended = dir.file("ended.csv");
    for (const std::string& p : { closed, ended }) {
        std::ofstream(p) << "old\n";
        ASSERT_EQ(chown(p.c_str(), kNobody, kNobody), 0);
        if (!changeInodeFlags(p, FS_JOURNAL_DATA_FL, true))
            GTEST_SKIP() << "cannot set data journalling here (it needs CAP_SYS_RESOURCE and ext4): "
                         << std::strerror(errno);
    }
    struct stat before;
    ASSERT_EQ(stat(closed.c_str(), &before), 0);

    const int code = asOrdinaryUser([&] { return convertClosedAndEnded(closed, ended); });
    EXPECT_EQ(code, 0) << "11, 12: the open was refused";
    struct stat after;
    ASSERT_EQ(stat(closed.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(contents(closed), "new\n");
    EXPECT_EQ(contents(ended), "half\n");
    EXPECT_NE(inodeFlags(closed) & FS_JOURNAL_DATA_FL, 0);
    EXPECT_NE(inodeFlags(ended) & FS_JOURNAL_DATA_FL, 0);
    EXPECT_EQ(dir.names(), (std::set<std::string> { "closed.csv", "ended.csv" }));
}

} // namespace
