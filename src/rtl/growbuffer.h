#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace rtl
{

// A growing array of plain values on realloc: a large block grows by remapping its pages instead of copying
// them into freshly touched memory, which is what a line of a hundred megabytes spends its time on.
template <typename T> class GrowBuffer
{
    static_assert(std::is_trivially_copyable_v<T>);

public:
    GrowBuffer() = default;
    ~GrowBuffer() { std::free(m_data); }
    GrowBuffer(const GrowBuffer&) = delete;
    GrowBuffer& operator=(const GrowBuffer&) = delete;

    void swap(GrowBuffer& other) noexcept
    {
        std::swap(m_data, other.m_data);
        std::swap(m_capacity, other.m_capacity);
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
        void* p = std::realloc(m_data, grown * sizeof(T));
        if (!p)
            throw std::bad_alloc();
        m_data = static_cast<T*>(p);
        m_capacity = grown;
    }

private:
    T* m_data = nullptr;
    std::size_t m_capacity = 0;
};

} // namespace rtl
