#pragma once

#include "../rtl/tempdir.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <cstdint>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace enginetest
{

// The fields of a record as strings, to compare whole records at once.
inline std::vector<std::string> fields(const rtl::TStringList& record)
{
    std::vector<std::string> out;
    for (int i = 0; i < record.Count(); ++i)
        out.emplace_back(record[i]);
    return out;
}

// A file of the given bytes in a folder of its own, opened for reading by the engine under test.
class InputFile
{
public:
    explicit InputFile(const std::string& bytes, std::size_t bufferSize = rtl::TextFile::kDefaultBuffer)
        : file(bufferSize)
    {
        rtltest::writeBytes(path(), bytes);
        if (file.openReadBytes(path()) != 0)
            throw std::runtime_error("cannot open " + path());
    }
    std::string path() const { return dir.file("input.csv"); }

    rtltest::TempDir dir;
    rtl::TextFile file;
};

// The folder of small input files and the exact outputs of their conversions.
inline std::string testData(const std::string& name)
{
    const char* data = std::getenv("NODRELL_TEST_DATA");
    const std::string here = __FILE__;
    const std::string folder = data ? data : here.substr(0, here.rfind('/')) + "/../data";
    return folder + "/" + name;
}

inline std::string dataBytes(const std::string& name)
{
    std::ifstream in(testData(name), std::ios::binary);
    if (!in)
        throw std::runtime_error("missing test data " + testData(name));
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Starts of the line counters (logic::CountStart) just below 2^31 and 2^32, so that a small file carries a count
// past what a 32-bit signed or unsigned integer holds.
inline constexpr std::int64_t kCountStarts[] = { (std::int64_t(1) << 31) - 2, (std::int64_t(1) << 32) - 2 };

inline std::string countStartName(const ::testing::TestParamInfo<std::int64_t>& info)
{
    return "from_" + std::to_string(info.param);
}

} // namespace enginetest
