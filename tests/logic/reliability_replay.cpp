// Replays every seed and every saved finding of the fuzz targets through the same checks, so that what a fuzzer
// once found stays fixed in an ordinary test run, without clang or libFuzzer.
#define FUZZ_REPLAY 1
// Each fuzz target defines the libFuzzer entry points, so each include renames them first and all
// seven targets can sit in one translation unit; LLVMFuzzerInitialize is never undefined, so it
// stays homebankInitialize for every include after this one.
#define LLVMFuzzerInitialize homebankInitialize
#define LLVMFuzzerTestOneInput homebankOne
#include "../../fuzz/fuzz_homebank.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput linesOne
#include "../../fuzz/fuzz_lines.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput splitOne
#include "../../fuzz/fuzz_split.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput integerOne
#include "../../fuzz/fuzz_integer.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput cellsOne
#include "../../fuzz/fuzz_cells.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput outputOne
#include "../../fuzz/fuzz_output.cpp"
#undef LLVMFuzzerTestOneInput
#define LLVMFuzzerTestOneInput pipelineOne
#include "../../fuzz/fuzz_pipeline.cpp"
#undef LLVMFuzzerTestOneInput

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include <vector>

namespace
{

namespace fs = std::filesystem;

using Target = int (*)(const unsigned char*, std::size_t);

// Pairs a target's folder name under corpus and regressions with the entry function that checks
// one input.
struct Replay {
    const char* name;
    Target one;
};

// With NODRELL_TEST_DATA set, the fuzz folder is found two levels above it, e.g. /src/tests/data
// gives /src/fuzz; without it, the path is taken relative to this source file.
fs::path fuzzFolder()
{
    const char* data = std::getenv("NODRELL_TEST_DATA");
    return data ? fs::path(data).parent_path().parent_path() / "fuzz" : fs::path(__FILE__).parent_path() / "../../fuzz";
}

// Collects the regular files of corpus/<target> and regressions/<target>; a missing folder is
// passed over, and the order within a folder is whatever directory_iterator yields.
std::vector<fs::path> inputsOf(const std::string& target)
{
    std::vector<fs::path> files;
    for (const char* kind : { "corpus", "regressions" }) {
        const fs::path folder = fuzzFolder() / kind / target;
        if (!fs::is_directory(folder))
            continue;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.is_regular_file())
                files.push_back(entry.path());
    }
    return files;
}

class FuzzReplay : public ::testing::TestWithParam<Replay>
{
};

// LC_ALL is saved before the initializer runs, and Restore puts it back when the test's scope
// ends, also when the ASSERT below returns early; Restore holds a reference to saved, which
// outlives it.
TEST_P(FuzzReplay, EverySavedInputAgreesWithTheReference)
{
    const Replay& r = GetParam();
    // The date target fixes the character set to UTF-8; put the process's own back afterwards.
    const char* old = std::getenv("LC_ALL");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    homebankInitialize(nullptr, nullptr);
    struct Restore {
        const std::optional<std::string>& saved;
        ~Restore()
        {
            if (saved)
                setenv("LC_ALL", saved->c_str(), 1);
            else
                unsetenv("LC_ALL");
            // Makes the next charset query read the restored environment.
            rtl::resetCharset();
        }
    } restore { saved };
    const auto files = inputsOf(r.name);
    // No input at all would make the replay pass while checking nothing, so that fails the test.
    ASSERT_FALSE(files.empty()) << "no seeds for " << r.name << " under " << fuzzFolder();
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        // Only an exception fails here; the target's return value is dropped.
        EXPECT_NO_THROW(r.one(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()))
            << file.filename().string();
    }
}

// Each instance is named after its target folder, e.g.
// Reliability/FuzzReplay.EverySavedInputAgreesWithTheReference/fuzz_lines.
INSTANTIATE_TEST_SUITE_P(Reliability, FuzzReplay,
    ::testing::Values(Replay { "fuzz_lines", linesOne }, Replay { "fuzz_split", splitOne },
        Replay { "fuzz_integer", integerOne }, Replay { "fuzz_homebank", homebankOne },
        Replay { "fuzz_cells", cellsOne }, Replay { "fuzz_output", outputOne },
        Replay { "fuzz_pipeline", pipelineOne }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
