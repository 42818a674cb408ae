#pragma once

#include <string>
#include <sys/stat.h>
#include <sys/types.h>

namespace rtl
{

// An output file that ends up as a plain overwrite would leave it (owner, group, mode, inode flags, extended
// attributes, links, special files), while an existing regular file keeps its old content until the new one is
// complete wherever that can be done without changing the file's identity.
//
// The kernel resolves the name first, with an open for writing that does not truncate, so every refusal of a
// plain open comes from open(). When the output is missing, or is a regular file with one link that is not a
// mount point, in a folder that is neither append-only nor immutable, and whose owner, group, inode flags and
// extended attributes a new file can take, the lines go to an unnamed file in the same folder that takes the
// name only at commit(). Anything else is truncated and written in place.
//
// The output is held open until commit() or abandon(), so that what its name holds by then is compared with the
// file itself, not with numbers that a new file may have been given meanwhile.
class ReplaceFile
{
public:
    ReplaceFile() = default;
    ~ReplaceFile() { abandon(); }
    ReplaceFile(const ReplaceFile&) = delete;
    ReplaceFile& operator=(const ReplaceFile&) = delete;

    // 0, or the system error of the refusal (nothing is then open).
    int open(const std::string& path);
    int fd() const noexcept { return m_fd; }
    bool isOpen() const noexcept { return m_fd >= 0; }
    // True when the lines go to an unnamed file that takes the output's name at commit().
    bool replaces() const noexcept { return m_unnamed; }
    // Gives the written file its name (fsync, link, exchange, fsync of the folder) and releases it: 0, or the
    // system error, EEXIST when another file took the output's name meanwhile, which is then kept. On an error
    // the output is left as it was, except that a file written in place keeps what reached it.
    int commit();
    // A name in the output's folder that commit() made and could not remove again, or empty.
    const std::string& leftBehind() const noexcept { return m_leftBehind; }
    // Releases the file without a word: an unnamed file vanishes, and a file that open() created is removed
    // while its name still holds it.
    void abandon() noexcept;

    // Called after every open() that succeeded, with the path given; a test puts another file at the name here.
    static inline void (*afterOpen)(const std::string& path) = nullptr;

private:
    int openIn(int dir, const std::string& name);
    int openUnnamedNew(int dir, const std::string& name);
    int openByName(int dir, const std::string& name);
    bool createThroughLink(int dir, const std::string& name, int& fd);
    bool takeUnnamed(const struct stat& st);
    int putInPlace();
    int renameInPlace(const std::string& temp);
    bool holds(const std::string& name, int fd) const;
    void release(bool removeCreated) noexcept;

    int m_fd = -1; // where the lines go
    int m_output = -1; // the output itself while the lines go to an unnamed file
    int m_dir = -1; // folder in which m_name is the output's own name, when it is known
    std::string m_name;
    std::string m_leftBehind;
    bool m_unnamed = false;
    bool m_missing = false; // the name did not exist: the unnamed file is linked to it, never renamed over it
    bool m_created = false; // an exclusive open made the output, so a conversion that is abandoned removes it
    mode_t m_mode = 0; // the permission bits the unnamed file takes at commit()
};

} // namespace rtl
