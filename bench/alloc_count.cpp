#include "bench.h"

#include <atomic>
#include <cstddef>

// Every allocation of the process passes through here, operator new and direct malloc or realloc alike, so
// that a case can show that it allocates nothing per line.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* p, std::size_t size);
void __libc_free(void* p);
}

namespace
{
std::atomic<std::size_t> g_allocations { 0 };
}

std::size_t nodrellbench::heapAllocations()
{
    return g_allocations.load(std::memory_order_relaxed);
}

extern "C" {

void* malloc(std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}

void* realloc(void* p, std::size_t size)
{
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}

void free(void* p)
{
    __libc_free(p);
}
}
