#include "rtl/textfile.h"
#include "tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

using rtltest::asOrdinaryUser;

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

} // namespace
