#pragma once

#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <benchmark/benchmark.h>
#include <cstddef>
#include <initializer_list>
#include <stdexcept>
#include <string>

// A benchmark case processes one whole generated data file once per call; the framework times it, takes the
// best of a few runs and sets it against `wc -l` on the same file. Register from any bench/*.cpp:
//
//     static void splitNarrow(const std::string& path) { ... }
//     NODRELL_BENCH_CASE("split-narrow", "narrow", splitNarrow);
//
// The file key names bench/data/<key>.csv: "narrow", "wide", "quoted", "longline", "dirty", "sample" (the
// narrow file's first 100 MB, for slow peers), "tiny" (1 MB of it), "manycounts" or "manycounts-friendly".
// When the window is built (NODRELL_BENCH_GUI), a QApplication exists before any case runs.
//
// Another program on a file is timed the same way, its output thrown away ("{}" stands for the file):
//
//     NODRELL_BENCH_COMMAND("floor-cat", "narrow", "cat", "{}");
//
// a case that needs a real display, with its time and peak memory (run by bench/run.sh on Xvfb):
//
//     NODRELL_BENCH_SCREEN("screen-hugefield", "hugefield", openThroughInput);
//
// and the peak memory of a case on a large and on a small file, each in a child process of its own:
//
//     NODRELL_BENCH_MEMORY("memory-load", "load-narrow", "narrow", "tiny");
namespace nodrellbench
{

using CaseFn = void (*)(const std::string& path);

struct Registrar {
    Registrar(const char* name, const char* fileKey, CaseFn fn);
};

struct CommandRegistrar {
    CommandRegistrar(const char* name, const char* fileKey, std::initializer_list<const char*> argv);
};

// A case that needs a real display (Xvfb): timed in the process, its peak memory taken in a child of its own.
// These run only with --screen, which bench/run.sh passes on a private Xvfb after the main table.
struct ScreenRegistrar {
    ScreenRegistrar(const char* name, const char* fileKey, CaseFn fn);
};

struct MemoryRegistrar {
    MemoryRegistrar(const char* name, const char* caseName, const char* largeKey, const char* smallKey);
};

// The number of fields of the file's first line, split as the conversion splits it.
inline int firstLineWidth(const std::string& path)
{
    rtl::TextFile file;
    if (file.openReadBytes(path) != 0)
        throw std::runtime_error("cannot open " + path);
    rtl::TStringList record;
    record.setDelimitedText(file.readLine());
    return record.Count();
}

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
#define NODRELL_BENCH_COMMAND(name, fileKey, ...)                                                                      \
    static const ::nodrellbench::CommandRegistrar NODRELL_BENCH_CONCAT(nodrellBenchCommand_, __LINE__)(                \
        name, fileKey, { __VA_ARGS__ })
#define NODRELL_BENCH_SCREEN(name, fileKey, fn)                                                                        \
    static const ::nodrellbench::ScreenRegistrar NODRELL_BENCH_CONCAT(nodrellBenchScreen_, __LINE__)(name, fileKey, fn)
#define NODRELL_BENCH_MEMORY(name, caseName, largeKey, smallKey)                                                       \
    static const ::nodrellbench::MemoryRegistrar NODRELL_BENCH_CONCAT(nodrellBenchMemory_, __LINE__)(                  \
        name, caseName, largeKey, smallKey)
