#pragma once

#include "rtl/bytescan.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace logictest
{

// The scan levels this processor has, lowest first. A test that runs its cases at each of them holds every set
// of byte loops the program may choose, the plain one included, against the same expectations.
inline std::vector<rtl::ScanLevel> scanLevels()
{
    std::vector<rtl::ScanLevel> levels;
    for (const rtl::ScanLevel level : { rtl::ScanLevel::Plain, rtl::ScanLevel::Sse2, rtl::ScanLevel::Avx2 })
        if (level <= rtl::bestScanLevel())
            levels.push_back(level);
    return levels;
}

inline std::string scanLevelName(rtl::ScanLevel level)
{
    switch (level) {
    case rtl::ScanLevel::Plain:
        return "plain";
    case rtl::ScanLevel::Sse2:
        return "sse2";
    case rtl::ScanLevel::Avx2:
        return "avx2";
    }
    return "unknown";
}

// Puts the process on one scan level for a scope, names it in every failure inside the scope, and puts the
// best level back at its end.
class AtScanLevel
{
public:
    explicit AtScanLevel(rtl::ScanLevel level)
        : m_trace(__FILE__, __LINE__, "scan level " + scanLevelName(level))
    {
        EXPECT_EQ(rtl::setScanLevel(level), level);
    }
    ~AtScanLevel() { rtl::setScanLevel(rtl::bestScanLevel()); }
    AtScanLevel(const AtScanLevel&) = delete;
    AtScanLevel& operator=(const AtScanLevel&) = delete;

private:
    ::testing::ScopedTrace m_trace;
};

} // namespace logictest
