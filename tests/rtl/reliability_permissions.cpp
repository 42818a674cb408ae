#include "rtl/textfile.h"
#include "tempdir.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{

std::u16string u16(const std::string& ascii)
{
    return std::u16string(ascii.begin(), ascii.end());
}

std::string contents(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `body` in a child process as an ordinary user, since permission bits do not stop root. The result comes
// back through a pipe: the child's exit code belongs to whatever tool the tests run under.
template <typename Body> int asOrdinaryUser(Body body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 97;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        unsigned char result = 99;
        if (geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0))
            result = static_cast<unsigned char>(body());
        (void)!write(fds[1], &result, 1);
        _exit(0);
    }
    close(fds[1]);
    unsigned char result = 98;
    if (read(fds[0], &result, 1) != 1)
        result = 98;
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return result;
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
        rtl::TextFile plain;
        if (plain.openWrite(u16(target)) == 0)
            return 10; // the plain open must refuse too, or the case shows nothing
        rtl::TextFile file;
        if (file.openReplace(u16(target)) == 0) {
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

// A folder the user may not write to holds no new file, but a plain open may still write the file itself: it is
// then written in place, and nothing else appears in the folder.
TEST(ReliabilityReplace, WritableFileInAFolderWithoutWritePermissionIsWrittenInPlace)
{
    rtltest::TempDir dir;
    const std::string target = dir.file("output.csv");
    {
        std::ofstream(target) << "old content\n";
    }
    ASSERT_EQ(chmod(target.c_str(), 0666), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0555), 0);
    struct stat before;
    ASSERT_EQ(stat(target.c_str(), &before), 0);

    const int code = asOrdinaryUser([&] {
        rtl::TextFile file;
        if (file.openReplace(u16(target)) != 0)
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
    EXPECT_EQ(dir.names(), (std::set<std::string> { "output.csv" }));
}

} // namespace
