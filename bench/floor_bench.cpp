#include "bench.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace
{

int checked(int rc, const char* what)
{
    if (rc < 0)
        throw std::runtime_error(what);
    return rc;
}

// The least that a conversion which keeps the user's data safe must do: read the file, write its bytes to a new
// file beside the output (the conversion cases write theirs beside the input) and wait until they are on the
// disk. No byte is looked at.
void copyFile(const std::string& path)
{
    const std::string out = path + ".floor-copy";
    const int in = checked(::open(path.c_str(), O_RDONLY | O_CLOEXEC), "cannot open the input");
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        ::close(in);
        throw std::runtime_error("cannot create " + out);
    }
    static std::vector<char> buffer(std::size_t(1) << 20);
    bool ok = true;
    for (;;) {
        const ssize_t got = ::read(in, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = ::write(fd, buffer.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            ok = put > 0;
            done += put > 0 ? put : 0;
        }
        if (!ok)
            break;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ::close(in);
    std::remove(out.c_str());
    if (!ok)
        throw std::runtime_error("the copy failed");
}

} // namespace

NODRELL_BENCH_CASE("floor-copy", "narrow", copyFile);
NODRELL_BENCH_CASE("floor-copy-quoted", "quoted", copyFile);
