/*
 * Drives the benchmark program. Registrar objects made by the macros append cases to one shared
 * registry before main runs, and run() parses the command line, then walks that registry sorted by
 * name and filtered by a regex. Function cases go one at a time to Google Benchmark with a
 * Collector reporter that keeps the best repetition, and Command cases are spawned and timed
 * directly; both are set against the best `wc -l` time on the same file. Memory and Screen cases
 * re-run this same executable with --memory so that a fresh child reports its own peak resident
 * size. The table goes to stdout, and the allocation and comparison notes go to stderr after it.
 */
#include "bench.h"
#include "datagen.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <regex>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#ifdef NODRELL_BENCH_GUI
#include "main.h"
#include "toolkit/application.h"

#include <QApplication>
#endif

// Passed to posix_spawnp so that every child gets this process's environment.
extern char** environ;

namespace nodrellbench
{

namespace
{

    // Selects which branch of run() handles a case: Function and Command rows are timed against
    // `wc -l`, Memory rows spawn two children, and Screen rows run only under --screen.
    enum class Kind { Function, Command, Memory, Screen };

    // The fields that matter depend on the kind: fn for Function and Screen, argv for Command,
    // caseName and smallKey for Memory, whose fileKey holds the large file's key.
    struct Case {
        std::string name;
        std::string fileKey;
        CaseFn fn = nullptr;
        Kind kind = Kind::Function;
        std::vector<std::string> argv; // a command's words, "{}" for the file
        std::string caseName; // the case whose memory a Memory line measures
        std::string smallKey;
    };

    // A function-local static, so registrars in other files, which run during static
    // initialization in no fixed order, always find the vector already built.
    std::vector<Case>& registry()
    {
        static std::vector<Case> cases;
        return cases;
    }

    double seconds(std::chrono::steady_clock::duration d)
    {
        return std::chrono::duration<double>(d).count();
    }

    std::uint64_t fileSize(const std::string& path)
    {
        struct stat st;
        // Gives 0 when stat fails, so run() treats a missing file and an empty one alike as no
        // data.
        return ::stat(path.c_str(), &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
    }

    // Runs a program with its output to /dev/null (or into `output`); the time includes starting the process.
    // Throws when it cannot start or fails.
    double timeCommand(std::vector<std::string> words, std::string* output = nullptr)
    {
        // The pipe is made only when the caller wants the output; otherwise both ends stay -1 and
        // are never touched.
        int pipeFds[2] = { -1, -1 };
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (output) {
            if (::pipe(pipeFds) != 0)
                throw std::runtime_error("cannot make a pipe");
            // The child's stdout becomes the pipe's write end, and the child closes its copy of
            // the read end.
            posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
            posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
        } else {
            // Without a pipe, the child opens /dev/null on descriptor 1 itself, so the parent's
            // own stdout is left as it was.
            posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        }
        std::vector<char*> argv;
        for (auto& w : words)
            argv.push_back(w.data());
        argv.push_back(nullptr);
        // The clock starts before the spawn, so process start-up is part of the measured time;
        // posix_spawnp searches PATH for argv[0].
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = 0;
        const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (output) {
            ::close(pipeFds[1]);
            if (rc == 0) {
                char buf[4096];
                ssize_t got;
                // The pipe is drained before waitpid so that a child with a lot of output cannot
                // block on a full pipe. A read interrupted by a signal is retried, and only
                // positive counts are appended.
                while ((got = ::read(pipeFds[0], buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
                    if (got > 0)
                        output->append(buf, static_cast<std::size_t>(got));
            }
            ::close(pipeFds[0]);
        }
        // Checked only after both pipe ends are closed, so a failed spawn leaves no descriptor
        // open.
        if (rc != 0)
            throw std::runtime_error("cannot start " + words[0]);
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) { }
        const auto stop = std::chrono::steady_clock::now();
        // A non-zero exit and death by a signal both throw; each caller turns the exception into
        // an error row.
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            throw std::runtime_error(words[0] + " failed");
        return seconds(stop - start);
    }

    // One `wc -l` over the file.
    double timeWc(const std::string& path)
    {
        return timeCommand({ "wc", "-l", path });
    }

    // Keeps the best run of each case; the console shows nothing but the final table.
    class Collector : public benchmark::BenchmarkReporter
    {
    public:
        // Returning true lets the run go on; printing nothing keeps the framework's own output off
        // the console.
        bool ReportContext(const Context&) override { return true; }
        void ReportRuns(const std::vector<Run>& runs) override
        {
            for (const auto& run : runs) {
                // Only per-repetition rows count; the aggregate rows the framework adds after
                // repetitions are skipped.
                if (run.run_type != Run::RT_Iteration)
                    continue;
                if (run.error_occurred) {
                    // Keyed by the benchmark's function name, which is the case name that run()
                    // looks up afterwards.
                    errors[run.run_name.function_name] = run.error_message;
                    continue;
                }
                // run() sets Iterations(1), so this is one repetition's wall time. For example,
                // repetitions of 2.1, 1.9 and 2.0 s leave 1.9; a best of 0 means none seen yet.
                const double perIteration = run.real_accumulated_time / static_cast<double>(run.iterations);
                auto& best = bestSeconds[run.run_name.function_name];
                if (best == 0 || perIteration < best)
                    best = perIteration;
            }
        }
        std::map<std::string, double> bestSeconds;
        std::map<std::string, std::string> errors;
    };

    std::string regexEscape(const std::string& s)
    {
        // Prefixes each regex metacharacter with a backslash ($& is the whole match), so a case
        // name such as "a.b" matches only literally.
        static const std::regex special(R"([.^$|()\[\]{}*+?\\])");
        return std::regex_replace(s, special, R"(\$&)");
    }

    // Peak resident memory since the last reset, in MB; -1 where the kernel cannot tell.
    void resetPeakRss()
    {
        // On Linux, writing 5 to clear_refs resets the process's peak resident size, the VmHWM
        // that peakRssMb reads.
        std::ofstream("/proc/self/clear_refs") << "5";
    }
    double peakRssMb()
    {
        // VmHWM is given in kB: "VmHWM:   204800 kB" gives 200.0 MB, because strtod skips the
        // spaces and stops at " kB".
        std::ifstream status("/proc/self/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmHWM:", 0) == 0)
                return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
        return -1;
    }

    const Case* findCase(const std::string& name)
    {
        // Only Function and Screen cases carry a fn, so a Command or Memory entry with the same
        // name is never returned.
        for (const auto& c : registry())
            if (c.name == name && (c.kind == Kind::Function || c.kind == Kind::Screen))
                return &c;
        return nullptr;
    }

    // The child's side of a Memory line: one run of the case, then the peak resident size in MB.
    int measureMemory(const std::string& name, const std::string& path)
    {
        // An unknown case exits with 2, which the parent's timeCommand reports as a failure.
        const Case* c = findCase(name);
        if (!c)
            return 2;
        c->fn(path);
        std::printf("%.1f\n", peakRssMb());
        // The single number on stdout is what the parent reads from the pipe. The flush is needed
        // because _Exit skips stdio's own flushing.
        std::fflush(stdout);
        // Nothing of the run needs tearing down in a process that only measured.
        std::_Exit(0);
    }

    std::string sizeLabel(std::uint64_t bytes)
    {
        char text[32];
        // Uses decimal units with rounding: 1,500,000,000 bytes prints "2GB", and 69,000,000
        // prints "69MB".
        if (bytes >= 1000000000)
            std::snprintf(text, sizeof text, "%.0fGB", static_cast<double>(bytes) / 1e9);
        else
            std::snprintf(text, sizeof text, "%.0fMB", static_cast<double>(bytes) / 1e6);
        return text;
    }

    // Best time of the runs in this process, then the peak resident size of one run in a fresh child, so that
    // the peak is the case's own and not the largest of all cases before it.
    void runScreenCase(const Case& c, const std::string& path, int runs)
    {
        double best = 0;
        try {
            for (int i = 0; i < runs; ++i) {
                const auto start = std::chrono::steady_clock::now();
                c.fn(path);
                const double t = seconds(std::chrono::steady_clock::now() - start);
                if (best == 0 || t < best)
                    best = t;
            }
            std::string out;
            // /proc/self/exe starts this same binary again; the child prints its peak, which
            // strtod parses from out.
            timeCommand({ "/proc/self/exe", "--memory", c.name, path }, &out);
            std::printf("%s\t%.2f s\t%.1f MB\n", c.name.c_str(), best, std::strtod(out.c_str(), nullptr));
        } catch (const std::exception& e) {
            // A failure in any timed run or in the child produces an error row instead of ending
            // the whole table.
            std::printf("%s\terror: %s\t-\n", c.name.c_str(), e.what());
        }
        std::fflush(stdout);
    }

    int usage()
    {
        std::fprintf(stderr,
            "usage: nodrell_bench --generate DIR MB\n"
            "       nodrell_bench --generate-manylines DIR\n"
            "       nodrell_bench --memory CASE FILE\n"
            "       nodrell_bench [--data DIR] [--runs N] [--filter REGEX] [--screen] [--benchmark_* flags]\n");
        return 2;
    }

} // namespace

// Each of these constructors runs during static initialization, before main, and appends one Case
// to the registry.
Registrar::Registrar(const char* name, const char* fileKey, CaseFn fn)
{
    Case c;
    c.name = name;
    c.fileKey = fileKey;
    c.fn = fn;
    registry().push_back(std::move(c));
}

CommandRegistrar::CommandRegistrar(const char* name, const char* fileKey, std::initializer_list<const char*> argv)
{
    Case c;
    c.name = name;
    c.fileKey = fileKey;
    c.kind = Kind::Command;
    for (const char* word : argv)
        c.argv.emplace_back(word);
    registry().push_back(std::move(c));
}

ScreenRegistrar::ScreenRegistrar(const char* name, const char* fileKey, CaseFn fn)
{
    Case c;
    c.name = name;
    c.fileKey = fileKey;
    c.fn = fn;
    c.kind = Kind::Screen;
    registry().push_back(std::move(c));
}

MemoryRegistrar::MemoryRegistrar(const char* name, const char* caseName, const char* largeKey, const char* smallKey)
{
    Case c;
    c.name = name;
    // The large key goes into fileKey, so run() finds, sizes and labels it the same way as any
    // other case's file.
    c.fileKey = largeKey;
    c.kind = Kind::Memory;
    c.caseName = caseName;
    c.smallKey = smallKey;
    registry().push_back(std::move(c));
}

int run(int argc, char** argv)
{
    // The environment variable overrides the default, and --data, parsed later, overrides both.
    std::string dataDir = "bench/data";
    if (const char* env = std::getenv("NODRELL_BENCH_DATA"))
        dataDir = env;
    int runs = 3;
    bool screen = false; // the display cases alone, else everything but them
    std::string filter;
    // Arguments not handled here are kept, after argv[0], so that benchmark::Initialize sees its
    // own --benchmark_* flags.
    std::vector<char*> rest { argv[0] };
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // The generate and memory modes return at once and ignore any arguments after them.
        if (arg == "--generate") {
            if (i + 2 >= argc)
                return usage();
            return generateData(argv[i + 1], std::strtol(argv[i + 2], nullptr, 10));
        } else if (arg == "--generate-manylines") {
            if (i + 1 >= argc)
                return usage();
            return generateManyLines(argv[i + 1]);
        } else if (arg == "--memory") {
            if (i + 2 >= argc)
                return usage();
            return measureMemory(argv[i + 1], argv[i + 2]);
        } else if (arg == "--data" && i + 1 < argc) {
            dataDir = argv[++i];
        } else if (arg == "--runs" && i + 1 < argc) {
            // A value atoi cannot read gives 0, which becomes 1.
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--filter" && i + 1 < argc) {
            filter = argv[++i];
        } else if (arg == "--screen") {
            screen = true;
        } else if (arg == "--help" || arg == "-h") {
            return usage();
        } else {
            rest.push_back(argv[i]);
        }
    }
    int restCount = static_cast<int>(rest.size());
    benchmark::Initialize(&restCount, rest.data());

    // A sorted copy, so the table is in name order whatever order the files registered in.
    auto cases = registry();
    std::sort(cases.begin(), cases.end(), [](const Case& a, const Case& b) { return a.name < b.name; });
    // An empty filter matches every name; regex_search lets a filter match anywhere in the name.
    const std::regex wanted(filter.empty() ? ".*" : filter);

    if (screen)
        std::printf("case\tseconds\tpeak RSS\n");
    else
        std::printf("case\tMB/s\twc -l MB/s\tratio\n");
    std::fflush(stdout);
    std::map<std::string, double> wcBest; // per file key, over the whole run
    std::map<std::string, double> rates; // MB/s of each line, for the comparisons after the table
    std::vector<std::string> notes;
    for (const auto& c : cases) {
        // --screen runs only the Screen cases, and without it every other kind runs.
        if (!std::regex_search(c.name, wanted) || (c.kind == Kind::Screen) != screen)
            continue;
        const std::string path = dataDir + "/" + c.fileKey + ".csv";
        const std::uint64_t size = fileSize(path);
        if (size == 0) {
            // The many-lines file is made only by --generate-manylines, so when it is absent its
            // cases are skipped without a row.
            if (c.fileKey == kManyLinesKey)
                continue;
            std::printf("%s\tno data (%s)\t-\t-\n", c.name.c_str(), path.c_str());
            continue;
        }
        if (c.kind == Kind::Screen) {
            runScreenCase(c, path, runs);
            continue;
        }
        // wc -l right before the case, so that both meet the same machine state.
        if (c.kind == Kind::Memory) {
            // Each peak is one run of the named case in a fresh child, so the two readings do not
            // share a high-water mark. The diff is the part that grows with the file: 250.0 and
            // 12.0 MB give 238.0.
            const std::string smallPath = dataDir + "/" + c.smallKey + ".csv";
            const auto peak = [&](const std::string& file) {
                std::string out;
                timeCommand({ "/proc/self/exe", "--memory", c.caseName, file }, &out);
                return std::strtod(out.c_str(), nullptr);
            };
            try {
                const double large = peak(path);
                const double small = peak(smallPath);
                std::printf("%s\t%s: %.1f MB\t%s: %.1f MB\tdiff %.1f MB\n", c.name.c_str(), sizeLabel(size).c_str(),
                    large, sizeLabel(fileSize(smallPath)).c_str(), small, large - small);
            } catch (const std::exception& e) {
                std::printf("%s\terror: %s\t-\t-\n", c.name.c_str(), e.what());
            }
            std::fflush(stdout);
            continue;
        }
        // A reference into wcBest, so every case on the same file adds its runs and the fastest
        // `wc -l` of the whole run is kept.
        double& wcSeconds = wcBest[c.fileKey];
        for (int i = 0; i < runs; ++i) {
            const double t = timeWc(path);
            if (wcSeconds == 0 || t < wcSeconds)
                wcSeconds = t;
        }
        if (c.kind == Kind::Command) {
            std::vector<std::string> words = c.argv;
            // Each "{}" word becomes the data file's path.
            for (auto& w : words)
                if (w == "{}")
                    w = path;
            double best = 0;
            try {
                for (int i = 0; i < runs; ++i) {
                    const double t = timeCommand(words);
                    if (best == 0 || t < best)
                        best = t;
                }
            } catch (const std::exception& e) {
                std::printf("%s\terror: %s\t-\t-\n", c.name.c_str(), e.what());
                std::fflush(stdout);
                continue;
            }
            // Sizes are in decimal MB. For example, 500,000,000 bytes in a best of 2.5 s is 200
            // MB/s; `wc -l` at 1 s is 500 MB/s, so the ratio is 0.40.
            const double mb = static_cast<double>(size) / 1e6;
            const double rate = mb / best;
            const double wcRate = mb / wcSeconds;
            rates[c.name] = rate;
            std::printf("%s\t%.1f\t%.1f\t%.2f\n", c.name.c_str(), rate, wcRate, rate / wcRate);
            std::fflush(stdout);
            continue;
        }

        // fn, path and size are captured by value, so the registered closure holds its own copies
        // and not references to the loop's case.
        const CaseFn fn = c.fn;
        benchmark::RegisterBenchmark(c.name.c_str(),
            [fn, path, size](benchmark::State& state) {
                // An exception becomes SkipWithError, which the Collector records as an error, so
                // nothing escapes the framework.
                for (auto _ : state) {
                    try {
                        fn(path);
                    } catch (const std::exception& e) {
                        state.SkipWithError(e.what());
                        break;
                    }
                }
                state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
            })
            ->Iterations(1)
            ->Repetitions(runs)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        Collector collector;
        // The anchored, escaped name runs only this case and not another whose name merely begins
        // with it; "(/|$)" admits the suffixes the framework adds after a slash. Clearing
        // afterwards leaves the next case to run alone.
        benchmark::RunSpecifiedBenchmarks(&collector, "^" + regexEscape(c.name) + "(/|$)");
        benchmark::ClearRegisteredBenchmarks();

        if (auto err = collector.errors.find(c.name); err != collector.errors.end()) {
            std::printf("%s\terror: %s\t-\t-\n", c.name.c_str(), err->second.c_str());
            std::fflush(stdout);
            continue;
        }
        const double best = collector.bestSeconds[c.name];
        const double mb = static_cast<double>(size) / 1e6;
        // A best of 0 means the Collector saw no run, and the rate shows 0 instead of dividing by
        // zero.
        const double caseRate = best > 0 ? mb / best : 0;
        const double wcRate = mb / wcSeconds;
        std::printf("%s\t%.1f\t%.1f\t%.2f\n", c.name.c_str(), caseRate, wcRate, caseRate / wcRate);
        std::fflush(stdout);
        rates[c.name] = caseRate;

        // One more, warm run to count its heap allocations and its peak memory.
        resetPeakRss();
        const std::size_t before = heapAllocations();
        // A failure here is ignored, since the timed runs above have already reported it.
        try {
            fn(path);
        } catch (const std::exception&) {
        }
        // The difference of the process-wide counter kept by the replaced malloc family.
        const std::size_t allocations = heapAllocations() - before;
        char note[256];
        std::snprintf(note, sizeof note, "# %s: %zu heap allocations in one run over %.0f MB, peak RSS %.1f MB",
            c.name.c_str(), allocations, mb, peakRssMb());
        notes.emplace_back(note);
    }
    for (const auto& n : notes)
        std::fprintf(stderr, "%s\n", n.c_str());
    // Each of the program's cases against the peer doing the nearest thing, both in MB/s of their own file.
    static const char* const kVersus[][2] = {
        { "load-narrow", "peer-mlr-check" },
        { "load-quoted", "peer-mlr-check-quoted" },
        { "convert-narrow", "peer-mlr-convert" },
        { "convert-quoted", "peer-mlr-convert-quoted" },
        { "convert-select3", "peer-mlr-select3" },
    };
    // Printed only when both rows ran and the peer's rate is above zero; for example, 300 against
    // 100 MB/s prints 3.0 times.
    for (const auto& v : kVersus) {
        const auto ours = rates.find(v[0]);
        const auto theirs = rates.find(v[1]);
        if (ours != rates.end() && theirs != rates.end() && theirs->second > 0)
            std::fprintf(stderr, "# %s: %.1f times the throughput of %s\n", v[0], ours->second / theirs->second, v[1]);
    }
    benchmark::Shutdown();
    return 0;
}

} // namespace nodrellbench

int main(int argc, char** argv)
{
#ifdef NODRELL_BENCH_GUI
    // Defaults to the offscreen platform so that cases run without a display, unless the
    // environment already names a platform.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The toolkit's own application object, so that windows made by the cases belong to it.
    tk::application(&argc, argv);
#endif
    // Stays 1 when run() throws, in which case the message goes to stderr.
    int rc = 1;
    try {
        rc = nodrellbench::run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nodrell_bench: %s\n", e.what());
    }
#ifdef NODRELL_BENCH_GUI
    // A window that a case left must go while the application object still exists.
    tk::freeforms();
    mainfo = nullptr;
#endif
    return rc;
}
