#include "rtl/replacefile.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/fs.h>
#include <random>
#include <sys/ioctl.h>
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

    // The path of an open file or folder as /proc tells it; empty when it does not.
    std::string fdPath(int fd)
    {
        char link[40];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
        std::string path(PATH_MAX, '\0');
        const ssize_t n = ::readlink(link, path.data(), path.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= path.size())
            return {};
        path.resize(static_cast<std::size_t>(n));
        return path;
    }

    // The folder (and `name` in it) where the kernel found the open file after following a symbolic link, read
    // from the descriptor rather than worked out from the link again; -1 when that place no longer names it.
    int locate(int fd, const struct stat& st, std::string& name)
    {
        const std::string path = fdPath(fd);
        std::string folder;
        if (path.empty() || path.front() != '/' || !splitPath(path, folder, name))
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

    // Whether this process runs in the first user namespace, the one the kernel asks about CAP_FSETID in. Its
    // namespace file has a number of its own, and it maps every user id to itself; anything else, or no /proc
    // to tell, counts as another namespace.
    bool inInitialUserNamespace()
    {
        constexpr ino_t kInitialUserNamespace = 0xEFFFFFFDu;
        struct stat ns;
        if (::stat("/proc/self/ns/user", &ns) != 0 || ns.st_ino != kInitialUserNamespace)
            return false;
        std::FILE* map = std::fopen("/proc/self/uid_map", "re");
        if (!map)
            return false;
        unsigned long inside = 1;
        unsigned long outside = 1;
        unsigned long count = 0;
        const bool identity = std::fscanf(map, "%lu %lu %lu", &inside, &outside, &count) == 3 && inside == 0
            && outside == 0 && count == 4294967295ul && std::fscanf(map, "%lu", &inside) == EOF;
        std::fclose(map);
        return identity;
    }

    bool inGroup(gid_t gid)
    {
        if (::getegid() == gid)
            return true;
        const int n = ::getgroups(0, nullptr);
        if (n <= 0)
            return false;
        std::vector<gid_t> groups(static_cast<std::size_t>(n));
        const int got = ::getgroups(n, groups.data());
        return got > 0 && std::find(groups.begin(), groups.begin() + got, gid) != groups.begin() + got;
    }

    // A write clears a file's set-user-ID bit, and its set-group-ID bit when the group may execute the file or
    // the writer is not in its group, unless the writer holds CAP_FSETID in the first user namespace; the new
    // file ends the same way. Where that cannot be told for sure, the bits go.
    mode_t modeAfterWrite(const struct stat& st)
    {
        mode_t mode = st.st_mode & 07777;
        __user_cap_header_struct header { _LINUX_CAPABILITY_VERSION_3, 0 };
        __user_cap_data_struct caps[_LINUX_CAPABILITY_U32S_3] {};
        const bool keeps = ::syscall(SYS_capget, &header, caps) == 0
            && ((caps[CAP_FSETID / 32].effective >> (CAP_FSETID % 32)) & 1) != 0 && inInitialUserNamespace();
        if (!keeps) {
            mode &= ~mode_t(S_ISUID);
            if ((mode & S_IXGRP) || !inGroup(st.st_gid))
                mode &= ~mode_t(S_ISGID);
        }
        return mode;
    }

    // The system's answer when a file system keeps no inode flags at all.
    bool noFlagsHere(int err)
    {
        return err == ENOTTY || err == ENOTSUP || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS;
    }

    // A folder that takes new names but lets none go (append-only) or takes none (immutable) would keep the
    // temporary name of a replacement for good. False also where its flags cannot be read.
    bool folderLetsNamesGo(int dir)
    {
        constexpr auto kBoth = STATX_ATTR_APPEND | STATX_ATTR_IMMUTABLE;
        struct statx sx;
        if (::statx(dir, "", AT_EMPTY_PATH, 0, &sx) == 0 && (sx.stx_attributes_mask & kBoth) == kBoth)
            return (sx.stx_attributes & kBoth) == 0;
        const int fd = openAt(dir, ".", O_RDONLY | O_DIRECTORY, 0);
        if (fd < 0)
            return false;
        int flags = 0;
        const int got = ::ioctl(fd, FS_IOC_GETFLAGS, &flags);
        const int err = errno;
        ::close(fd);
        if (got != 0)
            return noFlagsHere(err);
        return (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) == 0;
    }

    // The flags lsattr shows and a user or root may set; the others describe how the file system stores the
    // file, and a new file gets its own.
    constexpr int kUserFlags = FS_SECRM_FL | FS_UNRM_FL | FS_COMPR_FL | FS_SYNC_FL | FS_IMMUTABLE_FL | FS_APPEND_FL
        | FS_NODUMP_FL | FS_NOATIME_FL | FS_NOCOMP_FL | FS_ENCRYPT_FL | FS_JOURNAL_DATA_FL | FS_NOTAIL_FL
        | FS_DIRSYNC_FL | FS_TOPDIR_FL | FS_VERITY_FL | FS_NOCOW_FL | FS_DAX_FL | FS_PROJINHERIT_FL | FS_CASEFOLD_FL;

    // Gives `to` the inode flags and project of `from`; false when it cannot have them.
    bool copyFlags(int from, int to)
    {
        int want = 0;
        int have = 0;
        if (::ioctl(from, FS_IOC_GETFLAGS, &want) != 0)
            return noFlagsHere(errno);
        if (::ioctl(to, FS_IOC_GETFLAGS, &have) != 0)
            return false;
        if ((want ^ have) & kUserFlags) {
            int set = (have & ~kUserFlags) | (want & kUserFlags);
            if (::ioctl(to, FS_IOC_SETFLAGS, &set) != 0 || ::ioctl(to, FS_IOC_GETFLAGS, &have) != 0
                || ((want ^ have) & kUserFlags) != 0)
                return false;
        }
        fsxattr a {};
        fsxattr b {};
        return ::ioctl(from, FS_IOC_FSGETXATTR, &a) != 0 || ::ioctl(to, FS_IOC_FSGETXATTR, &b) != 0
            || a.fsx_projid == b.fsx_projid;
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

    // Whether `name` in `dir` is the open file `fd`. The file is held open, so its numbers cannot have gone to
    // another file meanwhile.
    bool isAt(int dir, const std::string& name, int fd)
    {
        struct stat a;
        struct stat b;
        return ::fstat(fd, &a) == 0 && ::fstatat(dir, name.c_str(), &b, AT_SYMLINK_NOFOLLOW) == 0
            && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }

    // The path of `name` in the folder `dir`, as far as /proc tells it.
    std::string pathIn(int dir, const std::string& name)
    {
        std::string path = fdPath(dir);
        if (path.empty())
            return name;
        if (path.back() != '/')
            path += '/';
        return path + name;
    }

} // namespace

int ReplaceFile::open(const std::string& path)
{
    abandon();
    m_leftBehind.clear();
    std::string folder;
    std::string name;
    int err;
    if (!splitPath(path, folder, name)) {
        err = openByName(AT_FDCWD, path);
    } else {
        const int dir = openAt(AT_FDCWD, folder.c_str(), O_PATH | O_DIRECTORY, 0);
        if (dir < 0)
            return errno;
        err = openIn(dir, name);
        ::close(dir);
    }
    if (err == 0 && afterOpen)
        afterOpen(path);
    return err;
}

int ReplaceFile::openIn(int dir, const std::string& name)
{
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT
        && openUnnamedNew(dir, name) == 0) {
        m_dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        if (m_dir >= 0)
            return 0;
        const int err = errno;
        release(false);
        return err;
    }
    // Where no unnamed file can be made, the plain open decides.
    return openByName(dir, name);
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
    // Only an exclusive create tells for sure that this program made the file; a name that exists already (a
    // link that dangles among them) is opened as the plain open does.
    int fd = openAt(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666);
    bool created = fd >= 0;
    if (!created && errno == EEXIST)
        created = createThroughLink(dir, name, fd);
    if (!created) {
        // A FIFO with no reader refuses a non-blocking open; it is then waited for, as a plain open waits.
        fd = openAt(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY | O_NONBLOCK, 0666);
        if (fd < 0 && errno == ENXIO)
            fd = openAt(dir, name.c_str(), O_WRONLY | O_CREAT | O_NOCTTY, 0666);
        if (fd < 0)
            return errno;
    }
    struct stat st;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ::fstat(fd, &st) != 0) {
        const int err = errno;
        m_fd = fd;
        m_created = created;
        release(true);
        return err;
    }
    m_fd = fd;
    m_created = created;
    if (!S_ISREG(st.st_mode))
        return 0;
    // The file's own name: the one given, or the one a followed link led to.
    if (dir != AT_FDCWD && isAt(dir, name, fd)) {
        m_dir = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
        m_name = name;
    } else {
        m_dir = locate(fd, st, m_name);
    }
    if (m_dir >= 0 && st.st_nlink == 1 && !mountPoint(fd, m_dir, st) && takeUnnamed(st))
        return 0;
    // Written in place; a file made here is still held, so that it is removed only while its name holds it.
    if (m_created)
        m_output = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    if (::ftruncate(m_fd, 0) != 0) {
        const int err = errno;
        release(true);
        return err;
    }
    if (m_output < 0)
        closeFd(m_dir);
    return 0;
}

// A name that is a link to no file yet: the plain open makes the file where the links lead. It is made there by
// an exclusive create, then the name is opened again as the plain open would, without creating; only when that
// gives the file just made has this program made the output (the second open checks what the kernel checks on
// following links). False, with nothing left behind, otherwise.
bool ReplaceFile::createThroughLink(int dir, const std::string& name, int& fd)
{
    if (dir == AT_FDCWD)
        return false;
    int at = ::fcntl(dir, F_DUPFD_CLOEXEC, 0);
    std::string leaf = name;
    bool missing = false;
    for (int hop = 0; at >= 0 && hop < 40 && !missing; ++hop) {
        struct stat st;
        if (::fstatat(at, leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            missing = errno == ENOENT;
            if (!missing)
                break;
            continue;
        }
        if (!S_ISLNK(st.st_mode))
            break;
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(at, leaf.c_str(), target.data(), target.size());
        if (n <= 0 || static_cast<std::size_t>(n) >= target.size())
            break;
        target.resize(static_cast<std::size_t>(n));
        std::string folder;
        if (!splitPath(target, folder, leaf))
            break;
        const int next = openAt(target.front() == '/' ? AT_FDCWD : at, folder.c_str(), O_PATH | O_DIRECTORY, 0);
        ::close(at);
        at = next;
    }
    if (at < 0)
        return false;
    const int made = missing ? openAt(at, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY, 0666) : -1;
    if (made < 0) {
        ::close(at);
        return false;
    }
    const int plain = openAt(dir, name.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK, 0);
    if (plain >= 0 && isAt(at, leaf, plain) && isAt(at, leaf, made)) {
        ::close(made);
        ::close(at);
        fd = plain;
        return true;
    }
    if (isAt(at, leaf, made))
        ::unlinkat(at, leaf.c_str(), 0);
    if (plain >= 0)
        ::close(plain);
    ::close(made);
    ::close(at);
    return false;
}

// The unnamed file that takes the output's place at commit(); false when it cannot carry the output's owner,
// group, inode flags and extended attributes, or the folder would keep its temporary name, and the output is
// then written in place.
bool ReplaceFile::takeUnnamed(const struct stat& st)
{
    if (!folderLetsNamesGo(m_dir))
        return false;
    const int tmp = openAt(m_dir, ".", O_TMPFILE | O_WRONLY, 0600);
    if (tmp < 0)
        return false;
    // Owner and group before any set-ID bit: the mode is given only at commit().
    struct stat ts;
    const bool ok = ::fstat(tmp, &ts) == 0
        && ((ts.st_uid == st.st_uid && ts.st_gid == st.st_gid) || ::fchown(tmp, st.st_uid, st.st_gid) == 0)
        && copyXattrs(m_fd, tmp) && copyFlags(m_fd, tmp) && ::fchmod(tmp, 0600) == 0 && ::fstat(tmp, &ts) == 0
        && ts.st_uid == st.st_uid && ts.st_gid == st.st_gid;
    if (!ok) {
        ::close(tmp);
        return false;
    }
    m_output = m_fd;
    m_fd = tmp;
    m_unnamed = true;
    m_mode = modeAfterWrite(st);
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
    // Looked at again: a folder made append-only or immutable since the open would keep the temporary name.
    if (!folderLetsNamesGo(m_dir))
        return EPERM;
    std::string temp;
    int err = EEXIST;
    for (int attempt = 0; attempt < 100 && err == EEXIST; ++attempt) {
        temp = linkName(m_name);
        err = linkUnnamed(m_fd, m_dir, temp);
    }
    if (err != 0)
        return err;
    err = renameInPlace(temp);
    if (err == 0)
        syncFolder(m_dir);
    return err;
}

// The new file, linked under `temp`, and whatever the output's name holds change places in one step; only
// then is it known for sure what the name held. Another file that took it meanwhile goes back.
int ReplaceFile::renameInPlace(const std::string& temp)
{
    int err = 0;
    if (::renameat2(m_dir, temp.c_str(), m_dir, m_name.c_str(), RENAME_EXCHANGE) == 0) {
        if (!holds(temp, m_output)) {
            err = EEXIST;
            if (::renameat2(m_dir, temp.c_str(), m_dir, m_name.c_str(), RENAME_EXCHANGE) != 0 || !holds(temp, m_fd)) {
                // Our file holds the name and theirs the temporary one: neither may go.
                m_leftBehind = pathIn(m_dir, temp);
                return err;
            }
        }
    } else {
        err = errno;
        // A file system that cannot exchange: the last look and the rename remain two steps.
        if (err == EINVAL || err == ENOSYS || err == EOPNOTSUPP)
            err = !holds(m_name, m_output)                                    ? EEXIST
                : ::renameat(m_dir, temp.c_str(), m_dir, m_name.c_str()) == 0 ? 0
                                                                              : errno;
        else if (err == ENOENT)
            err = EEXIST; // the output lost its name meanwhile
        if (err == 0)
            return 0;
    }
    // The temporary name now holds the old output or the new file, never another one.
    if (::unlinkat(m_dir, temp.c_str(), 0) != 0) {
        if (err == 0)
            err = errno;
        m_leftBehind = pathIn(m_dir, temp);
    }
    return err;
}

bool ReplaceFile::holds(const std::string& name, int fd) const
{
    return fd >= 0 && isAt(m_dir, name, fd);
}

void ReplaceFile::abandon() noexcept
{
    release(true);
}

void ReplaceFile::release(bool removeCreated) noexcept
{
    if (removeCreated && m_created && m_dir >= 0 && holds(m_name, m_output))
        ::unlinkat(m_dir, m_name.c_str(), 0);
    closeFd(m_fd);
    closeFd(m_output);
    closeFd(m_dir);
    m_name.clear();
    m_unnamed = false;
    m_missing = false;
    m_created = false;
    m_mode = 0;
}

} // namespace rtl
