#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <sys/mman.h>
#include <unistd.h>

// A disagreement with the reference is a finding: print what differed and abort so that the fuzzer keeps the
// input. Replayed inside a test, the same check throws instead, so that one bad input fails one case.
#ifdef FUZZ_REPLAY
#include <stdexcept>
#include <string>
#define FUZZ_CHECK(cond, what)                                                                                         \
    do {                                                                                                               \
        if (!(cond))                                                                                                   \
            throw std::runtime_error(std::string("mismatch: ") + (what));                                              \
    } while (0)
#else
#define FUZZ_CHECK(cond, what)                                                                                         \
    do {                                                                                                               \
        if (!(cond)) {                                                                                                 \
            std::fprintf(stderr, "mismatch: %s (%s:%d)\n", what, __FILE__, __LINE__);                                  \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (0)
#endif

namespace fuzz
{

// Reads the input front to back: small choices first, the rest as bytes.
class Input
{
public:
    Input(const unsigned char* data, std::size_t size)
        : m_data(reinterpret_cast<const char*>(data))
        , m_size(size)
    {
    }
    unsigned char byte()
    {
        if (m_pos >= m_size)
            return 0;
        return static_cast<unsigned char>(m_data[m_pos++]);
    }
    std::string_view rest()
    {
        std::string_view out(m_data + m_pos, m_size - m_pos);
        m_pos = m_size;
        return out;
    }
    // Bytes up to the next `sep` (not included), or the rest.
    std::string_view until(char sep)
    {
        std::string_view r(m_data + m_pos, m_size - m_pos);
        auto p = r.find(sep);
        if (p == std::string_view::npos)
            return rest();
        m_pos += p + 1;
        return r.substr(0, p);
    }
    bool empty() const { return m_pos >= m_size; }

private:
    const char* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

// The bytes as a file the reader can open by its path: one file in memory, rewritten for every input.
inline std::string memoryFile(std::string_view content)
{
    static int fd = -1;
    if (fd < 0)
        fd = memfd_create("fuzz", 0);
    FUZZ_CHECK(fd >= 0, "memfd_create");
    FUZZ_CHECK(ftruncate(fd, 0) == 0, "ftruncate");
    FUZZ_CHECK(pwrite(fd, content.data(), content.size(), 0) == static_cast<ssize_t>(content.size()), "pwrite");
    return "/proc/self/fd/" + std::to_string(fd);
}

} // namespace fuzz
