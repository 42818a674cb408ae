#pragma once

#include <benchmark/benchmark.h>
#include <cstddef>
#include <string>

// A benchmark case processes one whole generated data file once per call; the framework times it, takes the
// best of a few runs and sets it against `wc -l` on the same file. Register from any bench/*.cpp:
//
//     static void splitNarrow(const std::string& path) { ... }
//     NODRELL_BENCH_CASE("split-narrow", "narrow", splitNarrow);
//
// The file key names bench/data/<key>.csv: "narrow", "wide", "quoted", "longline" or "dirty".
// When the window is built (NODRELL_BENCH_GUI), a QApplication exists before any case runs.
namespace nodrellbench
{

using CaseFn = void (*)(const std::string& path);

struct Registrar {
    Registrar(const char* name, const char* fileKey, CaseFn fn);
};

// Heap allocations (malloc, calloc, realloc, operator new) since the start of the process.
std::size_t heapAllocations();

// Keeps a result alive so that the compiler cannot drop the work that made it.
template <typename T> inline void keep(T&& value)
{
    benchmark::DoNotOptimize(value);
}

} // namespace nodrellbench

#define NODRELL_BENCH_CONCAT2(a, b) a##b
#define NODRELL_BENCH_CONCAT(a, b) NODRELL_BENCH_CONCAT2(a, b)
#define NODRELL_BENCH_CASE(name, fileKey, fn)                                                                          \
    static const ::nodrellbench::Registrar NODRELL_BENCH_CONCAT(nodrellBenchCase_, __LINE__)(name, fileKey, fn)
