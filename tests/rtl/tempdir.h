#pragma once

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace rtltest
{

// A fresh directory for one test, removed with everything in it afterwards.
class TempDir
{
public:
    TempDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string templ = std::string(base && *base ? base : "/tmp") + "/nodrell-rtl-XXXXXX";
        if (!mkdtemp(templ.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = templ;
    }
    ~TempDir() { removeTree(m_path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

    std::set<std::string> names() const
    {
        std::set<std::string> out;
        if (DIR* d = opendir(m_path.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..")
                    out.insert(n);
            }
            closedir(d);
        }
        return out;
    }

private:
    static void removeTree(const std::string& path)
    {
        struct stat st;
        if (lstat(path.c_str(), &st) != 0)
            return;
        if (S_ISDIR(st.st_mode)) {
            chmod(path.c_str(), 0700);
            std::vector<std::string> children;
            if (DIR* d = opendir(path.c_str())) {
                while (dirent* e = readdir(d)) {
                    const std::string n = e->d_name;
                    if (n != "." && n != "..")
                        children.push_back(path + "/" + n);
                }
                closedir(d);
            }
            for (const auto& c : children)
                removeTree(c);
            rmdir(path.c_str());
        } else {
            unlink(path.c_str());
        }
    }

    std::string m_path;
};

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::string& path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0;
}

// Runs `body` in a child process once `enter` has made it the user the test needs, and gives back what `body`
// returned, or what `enter` did when it failed. The result comes back through a pipe: the child's exit code
// belongs to whatever tool the tests run under. 97 and 98 mean the child could not be started or reported.
template <typename Enter, typename Body> int inChild(Enter enter, Body body)
{
    int fds[2];
    if (pipe(fds) != 0)
        return 97;
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        auto result = static_cast<unsigned char>(enter());
        if (result == 0)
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

// Runs `body` in a child process as an ordinary user (nobody, when the tests run as root), since permission
// bits do not stop root; 99 means the child could not be made ordinary.
template <typename Body> int asOrdinaryUser(Body body)
{
    return inChild([] { return geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0) ? 0 : 99; }, body);
}

// What a plain overwrite does to a file (create it 0666 less the umask, or empty it) and then write the bytes:
// 0, or the errno of the refusal. The reference that an output file written by TextFile is held against.
inline int plainOverwrite(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    const bool whole = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    const int err = whole ? 0 : (errno != 0 ? errno : EIO);
    ::close(fd);
    return err;
}

} // namespace rtltest
