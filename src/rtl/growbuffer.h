#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <type_traits>
#include <utility>

namespace rtl
{

// A growing array of plain values. A block of a megabyte or more is a mapping of its own that grows by
// remapping its pages rather than by copying them into freshly touched memory, which is what a line of a
// hundred megabytes would spend its time on: realloc does so only for the blocks it chose to map itself, and
// it stops mapping blocks below 32 MB once one has been freed.
template <typename T> class GrowBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowBuffer() = default;
    ~GrowBuffer() { release(); }
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    void swap(GrowBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_mapped, other.m_mapped);
    }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    std::size_t capacity() const noexcept { return m_capacity; }

    // Makes room for at least `count` values, keeping the ones held; contents beyond them are unspecified.
    void reserve(std::size_t count)
    {
        if (count <= m_capacity)
            return;
        std::size_t grown = m_capacity ? m_capacity : 64;
        while (grown < count)
            grown *= 2;
        const std::size_t bytes = grown * sizeof(T);
        const std::size_t held = m_capacity * sizeof(T);
        void* p = nullptr;
        if (bytes < kMappedBytes) {
            p = std::realloc(m_data, bytes);
            if (!p)
                throw std::bad_alloc();
        } else {
            p = m_mapped ? ::mremap(m_data, held, bytes, MREMAP_MAYMOVE) : MAP_FAILED;
            if (p == MAP_FAILED) {
                // A first mapping, or one that could not be remapped (a checker such as valgrind may refuse): a
                // new mapping that the values are copied into.
                p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (p == MAP_FAILED)
                    throw std::bad_alloc();
                if (m_data)
                    std::memcpy(p, m_data, held);
                release();
                m_mapped = true;
            }
            adviseHugePages(p, bytes);
        }
        m_data = static_cast<T*>(p);
        m_capacity = grown;
    }

private:
    static constexpr std::size_t kMappedBytes = std::size_t(1) << 20;

    // Such a block is filled soon after it is made (a line read, the copy that is split): in pages of 2 MiB
    // that costs a few hundred page faults instead of one for every 4 KiB, which on a virtual machine is most
    // of the time its first filling takes. Only the whole huge pages inside the block are asked for; the
    // system may refuse, and nothing changes then.
    static void adviseHugePages(void* block, std::size_t bytes)
    {
        constexpr std::uintptr_t huge = std::uintptr_t(2) << 20;
        const auto start = (reinterpret_cast<std::uintptr_t>(block) + huge - 1) & ~(huge - 1);
        const auto end = (reinterpret_cast<std::uintptr_t>(block) + bytes) & ~(huge - 1);
        if (end > start)
            ::madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }

    void release() noexcept
    {
        if (m_mapped)
            ::munmap(m_data, m_capacity * sizeof(T));
        else
            std::free(m_data);
    }

    T* m_data = nullptr;
    std::size_t m_capacity = 0;
    bool m_mapped = false;
};

} // namespace rtl
