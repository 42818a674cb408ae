#pragma once

#include <cstdint>

namespace logic
{

// The lines that the check, the listing and the conversion count as read (and the conversion as written) before
// a file's first line, all of the first line's field count: none in the program. A test starts the counters
// near the limit of a narrower integer with it, to show that no count is cut on its way to the user without
// reading a file of billions of lines. It holds for the life of the object; a reader takes it when it starts.
class CountStart
{
public:
    explicit CountStart(std::int64_t lines) noexcept
        : m_saved(s_lines)
    {
        s_lines = lines;
    }
    ~CountStart() { s_lines = m_saved; }
    CountStart(const CountStart&) = delete;
    CountStart& operator=(const CountStart&) = delete;

    static std::int64_t lines() noexcept { return s_lines; }

private:
    static inline std::int64_t s_lines = 0;
    std::int64_t m_saved;
};

} // namespace logic
