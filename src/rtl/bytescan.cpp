#include "rtl/bytescan.h"

namespace rtl
{

int detail::g_scanLevel = -1;

ScanLevel bestScanLevel() noexcept
{
#ifdef NODRELL_SCAN_X86
    __builtin_cpu_init();
    // The library's check includes the system's saving of the wide registers. The wide path also counts and
    // finds bits, and marks the bytes inside quotes, with the instructions that came with AVX2.
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") && __builtin_cpu_supports("popcnt")
        && __builtin_cpu_supports("pclmul"))
        return ScanLevel::Avx2;
    return ScanLevel::Sse2;
#else
    return ScanLevel::Plain;
#endif
}

ScanLevel detail::detectScanLevel() noexcept
{
    const ScanLevel best = bestScanLevel();
    g_scanLevel = static_cast<int>(best);
    return best;
}

ScanLevel setScanLevel(ScanLevel level) noexcept
{
    const ScanLevel best = bestScanLevel();
    const ScanLevel used = static_cast<int>(level) < static_cast<int>(best) ? level : best;
    detail::g_scanLevel = static_cast<int>(used);
    return used;
}

} // namespace rtl
