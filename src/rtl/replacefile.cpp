#include "rtl/replacefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/capability.h>
#include <random>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace rtl
{

namespace
{

    int openAt(int dir, const char* name, int flags, mode_t mode)
    {
        int fd;
        do
            fd = ::openat(dir, name, flags | O_CLOEXEC, mode);
        while (fd < 0 && errno == EINTR);
        return fd;
    }

    void closeFd(int& fd) noexcept
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    // The folder and the last name of a path; false when the last name is none a file can have.
    bool splitPath(const std::string& path, std::string& folder, std::string& name)
    {
        const auto slash = path.rfind('/');
        if (slash == std::string::npos) {
            folder.assign(1, '.'); // not = ".": GCC 12 at -O2 takes that for an overlapping copy (-Wrestrict)
            name = path;
        } else {
            folder = slash == 0 ? std::string("/") : path.substr(0, slash);
            name = path.substr(slash + 1);
        }
        return !name.empty() && name != "." && name != "..";
    }

    bool sameEntry(int dir, const std::string& name, dev_t dev, ino_t ino)
    {
        struct stat st;
        return ::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) && st.st_dev == dev
            && st.st_ino == ino;
    }

    // The folder (and `name` in it) where the kernel found the open file after following a symbolic link, read
    // from the descriptor rather than worked out from the link again; -1 when that place no longer names it.
    int locate(int fd, const struct stat& st, std::string& name)
    {
        char link[40];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::string path(PATH_MAX, '\0');
        const ssize_t n = ::readlink(link, path.data(), path.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
            return -1;
        path.resize(static_cast<std::size_t>(n));
        std::string folder;
        if (path.front() != '/' || !splitPath(path, folder, name))
            return -1;
        int dir = openAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY, 0);
        if (dir >= 0 && !sameEntry(dir, name, st.st_dev, st.st_ino))
            closeFd(dir);
        return dir;
    }

    // A file mounted over its name cannot be renamed over. Mount ids tell a bind mount from the same file system
    // apart; where the kernel gives none, the device has to do.
    bool mountPoint(int fd, int dir, const struct stat& st)
    {
        struct stat ds;
        if (::fstat(dir, &ds) != 0 || ds.st_dev != st.st_dev)
            return true;
        struct statx fx;
        struct statx dx;
        if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &fx) != 0
            || ::statx(dir, "", AT_EMPTY_PATH, STATX_MNT_ID, &dx) != 0)
            return false;
        return (fx.stx_mask & dx.stx_mask & STATX_MNT_ID) && fx.stx_mnt_id != dx.stx_mnt_id;
    }

    // The names of a file's extended attributes; none where its file system keeps none.
    bool xattrNames(int fd, std::vector<std::string>& names)
    {
        names.clear();
        std::vector<char> list;
        for (;;) {
            const ssize_t size = ::flistxattr(fd, nullptr, 0);
            if (size < 0)
                return errno == ENOTSUP;
            list.resize(static_cast<std::size_t>(size));
            const ssize_t got = size == 0 ? 0 : ::flistxattr(fd, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
            if (errno != ERANGE)
                return false;
        }
        for (auto at = list.begin(); at != list.end();) {
            const auto end = std::find(at, list.end(), '\0');
            if (end != at)
                names.emplace_back(at, end);
            at = end == list.end() ? end : end + 1;
        }
        return true;
    }

    bool readXattr(int fd, const std::string& name, std::vector<char>& value)
    {
        for (;;) {
            const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
            if (size < 0)
                return false;
            value.resize(static_cast<std::size_t>(size));
            const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.c_str(), value.data(), value.size());
            if (got >= 0) {
                value.resize(static_cast<std::size_t>(got));
                return true;
            }
            if (errno != ERANGE)
                return false;
        }
    }

    // Gives `to` the extended attributes of `from`, ACLs among them, and no others. File capabilities stay
    // behind: a write drops them from a file, so new content never carries them.
    bool copyXattrs(int from, int to)
    {
        std::vector<std::string> want;
        std::vector<std::string> have;
        if (!xattrNames(from, want) || !xattrNames(to, have))
            return false;
        std::erase(want, std::string("security.capability"));
        for (const auto& name : have)
            if (std::find(want.begin(), want.end(), name) == want.end() && ::fremovexattr(to, name.c_str()) != 0)
                return false;
        std::vector<char> value;
        for (const auto& name : want)
            if (!readXattr(from, name, value) || ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
                return false;
        return true;
    }

    // A write by a process without CAP_FSETID clears a file's set-user-ID bit, and its set-group-ID bit when
    // the group may execute it; the new file ends the same way.
    mode_t modeAfterWrite(mode_t mode)
    {
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] {};
        const bool keeps = ::syscall(SYS_capget, &header, caps) == 0
            ? ((caps[CAP_FSETID / 32].effective >> (CAP_FSETID % 32)) & 1) != 0
            : ::geteuid() == 0;
        if (!keeps) {
            mode &= ~mode_t(S_ISUID);
            if (mode & S_IXGRP)
                mode &= ~mode_t(S_ISGID);
        }
        return mode;
    }

    std::string linkName(const std::string& name)
    {
        static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        thread_local std::minstd_rand rng(std::random_device {}() ^ static_cast<unsigned>(::getpid()));
        // Within the file system's limit for one name.
        std::string s = name.size() + 16 <= 255 ? "." + name + ".nodrell-" : std::string(".nodrell-");
        for (int i = 0; i < 6; ++i)
            s += kChars[rng() % (sizeof kChars - 1)];
        return s;
    }

    // The /proc form needs no privilege; AT_EMPTY_PATH serves where /proc is missing.
    int linkUnnamed(int fd, int dir, const std::string& name)
    {
        char proc[40];
        std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
        if (::linkat(AT_FDCWD, proc, dir, name.c_str(), AT_SYMLINK_FOLLOW) == 0)
            return 0;
        const int err = errno;
        if (err == ENOENT && ::linkat(fd, "", dir, name.c_str(), AT_EMPTY_PATH) == 0)
            return 0;
        return err;
    }

    // The new name is lasting only once the folder is on the disk. The content is already there, so a folder that
    // cannot be synced does not undo the conversion.
    void syncFolder(int dir)
    {
        const int fd = openAt(dir, ".", O_RDONLY | O_DIRECTORY, 0);
        if (fd >= 0) {
            (void)::fsync(fd);
            ::close(fd);
        }
    }

} // namespace

int ReplaceFile::open(const std::string& path)
{
    abandon();
    std::string folder;
    std::string name;
    if (!splitPath(path, folder, name))
        return openByName(AT_FDCWD, path);
    const int dir = openAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY, 0);
    if (dir < 0)
        return errno;
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
        && openUnnamedNew(dir, name) == 0) {
        m_dir = dir;
        return 0;
    }
    // Where no unnamed file can be made, the plain open decides.
    const int err = openByName(dir, name);
    ::close(dir);
    return err;
}

// Made as a plain open would make the file, so that the umask or the folder's default ACL give the mode it
// takes at the end; private while it is written.
int ReplaceFile::openUnnamedNew(int dir, const std::string& name)
{
    const int fd = openAt(dir, ".", O_TMPFILE | O_WRONLY, 0666);
    if (fd < 0)
        return errno;
    struct stat st;
    if (::fstat(fd, &st) != 0 || ::fchmod(fd, 0600) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    m_fd = fd;
    m_name = name;
    m_unnamed = true;
    m_missing = true;
    m_mode = st.st_mode & 07777;
    return 0;
}

int ReplaceFile::openByName(int dir, const std::string& name)
{
    // A name that leads to no file yet (missing, or a link that dangles) is created by this open.
    struct stat before;
    const bool creates = ::fstatat(dir, name.c_str(), &before, 0) != 0 && errno == ENOENT;
    // A FIFO with no reader refuses a non-blocking open; it is then waited for, as a plain open waits.
    int fd = openAt(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK, 0666);
    if (fd < 0 && errno == ENXIO)
        fd = openAt(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY, 0666);
    if (fd < 0)
        return errno;
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    m_fd = fd;
    m_dev = st.st_dev;
    m_ino = st.st_ino;
    if (!S_ISREG(st.st_mode))
        return 0;
    m_created = creates;
    // The file's own name: the one given, or the one a followed link led to.
    if (dir != AT_FDCWD && sameEntry(dir, name, st.st_dev, st.st_ino)) {
        m_dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        m_name = name;
    } else {
        m_dir = locate(fd, st, m_name);
    }
    if (m_dir >= 0 && st.st_nlink == 1 && !mountPoint(fd, m_dir, st) && takeUnnamed(st))
        return 0;
    if (::ftruncate(m_fd, 0) != 0) {
        const int err = errno;
        release(true);
        return err;
    }
    if (!m_created)
        closeFd(m_dir);
    return 0;
}

// The unnamed file that takes the output's place at commit(); false when it cannot carry the output's owner,
// group and extended attributes, and the output is then written in place.
bool ReplaceFile::takeUnnamed(const struct stat& st)
{
    const int tmp = openAt(m_dir, ".", O_TMPFILE | O_WRONLY, 0600);
    if (tmp < 0)
        return false;
    // Owner and group before any set-ID bit: the mode is given only at commit().
    struct stat ts;
    const bool ok = ::fstat(tmp, &ts) == 0
        && ((ts.st_uid == st.st_uid && ts.st_gid == st.st_gid) || ::fchown(tmp, st.st_uid, st.st_gid) == 0)
        && copyXattrs(m_fd, tmp) && ::fchmod(tmp, 0600) == 0 && ::fstat(tmp, &ts) == 0 && ts.st_uid == st.st_uid
        && ts.st_gid == st.st_gid;
    if (!ok) {
        ::close(tmp);
        return false;
    }
    ::close(m_fd);
    m_fd = tmp;
    m_unnamed = true;
    m_mode = modeAfterWrite(st.st_mode & 07777);
    return true;
}

int ReplaceFile::commit()
{
    if (m_fd < 0)
        return 0;
    int err = 0;
    if (m_unnamed) {
        if (::fchmod(m_fd, m_mode) != 0 || ::fsync(m_fd) != 0)
            err = errno;
        else
            err = putInPlace();
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    release(err != 0);
    return err;
}

int ReplaceFile::putInPlace()
{
    if (m_missing) {
        // Linking fails rather than replace a file that took the name meanwhile.
        const int err = linkUnnamed(m_fd, m_dir, m_name);
        if (err == 0)
            syncFolder(m_dir);
        return err;
    }
    if (!stillThere())
        return EEXIST;
    std::string temp;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp = linkName(m_name);
        err = linkUnnamed(m_fd, m_dir, temp);
    }
    if (err != 0)
        return err;
    // Looked at again right before the rename, which would otherwise throw away a file put there meanwhile.
    if (!stillThere())
        err = EEXIST;
    else if (::renameat(m_dir, temp.c_str(), m_dir, m_name.c_str()) != 0)
        err = errno;
    if (err != 0) {
        ::unlinkat(m_dir, temp.c_str(), 0);
        return err;
    }
    syncFolder(m_dir);
    return 0;
}

bool ReplaceFile::stillThere() const
{
    return sameEntry(m_dir, m_name, m_dev, m_ino);
}

void ReplaceFile::abandon() noexcept
{
    release(true);
}

void ReplaceFile::release(bool removeCreated) noexcept
{
    closeFd(m_fd);
    if (removeCreated && m_created && m_dir >= 0 && stillThere())
        ::unlinkat(m_dir, m_name.c_str(), 0);
    closeFd(m_dir);
    m_name.clear();
    m_unnamed = false;
    m_missing = false;
    m_created = false;
    m_dev = 0;
    m_ino = 0;
    m_mode = 0;
}

} // namespace rtl
