#include "bench.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Every allocation of the process is counted, so that a case can show it allocates nothing per line. Kept in a
// file of its own so that no caller sees these definitions inlined.
namespace
{
std::atomic<std::size_t> g_allocations { 0 };
}

std::size_t nodrellbench::heapAllocations()
{
    return g_allocations.load(std::memory_order_relaxed);
}

void* operator new(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size)
{
    return ::operator new(size);
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete[](void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    std::free(p);
}
