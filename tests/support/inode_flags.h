#pragma once

#include <cerrno>
#include <fcntl.h>
#include <linux/fs.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

// The inode flags of a file or folder (what lsattr shows), or -1 where they cannot be read.
inline int inodeFlags(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = -1;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0)
        flags = -1;
    if (fd >= 0)
        ::close(fd);
    return flags;
}

// Sets or clears `flags` on a file or folder, as chattr does; false, with errno, where this file system or user
// cannot.
inline bool changeInodeFlags(const std::string& path, int flags, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int now = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &now) == 0;
    if (done) {
        now = on ? now | flags : now & ~flags;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &now) == 0;
    }
    const int err = errno;
    ::close(fd);
    errno = err;
    return done;
}
