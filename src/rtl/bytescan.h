#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define NODRELL_SCAN_X86 1
#endif

namespace rtl
{

// The vector instructions that the reader's and the splitter's byte scans use. The best the processor offers
// is chosen at the first scan; tests lower it to hold each path against the others. Avx2 stands for AVX2 with
// the bit instructions and the carry-less multiply that came with it.
enum class ScanLevel { Plain, Sse2, Avx2 };

namespace detail
{
    extern int g_scanLevel; // a ScanLevel, or -1 until the processor was asked
    ScanLevel detectScanLevel() noexcept;
} // namespace detail

inline ScanLevel scanLevel() noexcept
{
    const int level = detail::g_scanLevel;
    return level >= 0 ? static_cast<ScanLevel>(level) : detail::detectScanLevel();
}

// Bytes after a line that a scan may read and then ignore. A line that TextFile::readLine gives has them.
constexpr std::size_t kReadAhead = 64;

// The best level this processor and system support.
ScanLevel bestScanLevel() noexcept;

// Uses `level`, or the best supported one when it is higher; gives the level now in force.
ScanLevel setScanLevel(ScanLevel level) noexcept;

// Where two byte values stand among the 64 bytes from s, bit 0 for s[0]. All 64 bytes are read; copyMasks
// also copies them to `to`. prefixXor gives, for each bit, the parity of the set bits up to and including it.
template <ScanLevel L> struct Scan64;

// The parity by shifts, for processors without a carry-less multiply.
inline std::uint64_t prefixXorByShifts(std::uint64_t m)
{
    m ^= m << 1;
    m ^= m << 2;
    m ^= m << 4;
    m ^= m << 8;
    m ^= m << 16;
    m ^= m << 32;
    return m;
}

template <> struct Scan64<ScanLevel::Plain> {
    static inline void masks(const char* s, char a, char b, std::uint64_t& ma, std::uint64_t& mb)
    {
        ma = 0;
        mb = 0;
        for (unsigned k = 0; k < 64; ++k) {
            ma |= std::uint64_t(s[k] == a) << k;
            mb |= std::uint64_t(s[k] == b) << k;
        }
    }
    static inline void copyMasks(const char* s, char* to, char a, char b, std::uint64_t& ma, std::uint64_t& mb)
    {
        std::memcpy(to, s, 64);
        masks(to, a, b, ma, mb);
    }
    static inline std::uint64_t either(const char* s, char a, char b)
    {
        std::uint64_t m = 0;
        for (unsigned k = 0; k < 64; ++k)
            m |= std::uint64_t(s[k] == a || s[k] == b) << k;
        return m;
    }
    static inline std::uint64_t prefixXor(std::uint64_t m) { return prefixXorByShifts(m); }
};

#ifdef NODRELL_SCAN_X86
template <> struct Scan64<ScanLevel::Sse2> {
    static inline void masks(const char* s, char a, char b, std::uint64_t& ma, std::uint64_t& mb)
    {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        ma = 0;
        mb = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * part));
            ma |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, va)))) << (16 * part);
            mb |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, vb)))) << (16 * part);
        }
    }
    static inline void copyMasks(const char* s, char* to, char a, char b, std::uint64_t& ma, std::uint64_t& mb)
    {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        ma = 0;
        mb = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * part));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 16 * part), block);
            ma |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, va)))) << (16 * part);
            mb |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, vb)))) << (16 * part);
        }
    }
    static inline std::uint64_t either(const char* s, char a, char b)
    {
        const __m128i va = _mm_set1_epi8(a);
        const __m128i vb = _mm_set1_epi8(b);
        std::uint64_t m = 0;
        for (std::size_t part = 0; part < 4; ++part) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * part));
            const __m128i hit = _mm_or_si128(_mm_cmpeq_epi8(block, va), _mm_cmpeq_epi8(block, vb));
            m |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(hit))) << (16 * part);
        }
        return m;
    }
    static inline std::uint64_t prefixXor(std::uint64_t m) { return prefixXorByShifts(m); }
};

template <> struct Scan64<ScanLevel::Avx2> {
    __attribute__((target("avx2"))) static inline void masks(
        const char* s, char a, char b, std::uint64_t& ma, std::uint64_t& mb)
    {
        const __m256i va = _mm256_set1_epi8(a);
        const __m256i vb = _mm256_set1_epi8(b);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        ma = std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, va))))
            | std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, va)))) << 32;
        mb = std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, vb))))
            | std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, vb)))) << 32;
    }
    __attribute__((target("avx2"))) static inline void copyMasks(
        const char* s, char* to, char a, char b, std::uint64_t& ma, std::uint64_t& mb)
    {
        const __m256i va = _mm256_set1_epi8(a);
        const __m256i vb = _mm256_set1_epi8(b);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), lo);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + 32), hi);
        ma = std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, va))))
            | std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, va)))) << 32;
        mb = std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, vb))))
            | std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, vb)))) << 32;
    }
    __attribute__((target("avx2"))) static inline std::uint64_t either(const char* s, char a, char b)
    {
        const __m256i va = _mm256_set1_epi8(a);
        const __m256i vb = _mm256_set1_epi8(b);
        const __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
        const __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
        const __m256i hitLo = _mm256_or_si256(_mm256_cmpeq_epi8(lo, va), _mm256_cmpeq_epi8(lo, vb));
        const __m256i hitHi = _mm256_or_si256(_mm256_cmpeq_epi8(hi, va), _mm256_cmpeq_epi8(hi, vb));
        return std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(hitLo)))
            | std::uint64_t(static_cast<std::uint32_t>(_mm256_movemask_epi8(hitHi))) << 32;
    }
    // A carry-less multiply by all ones: bit k of the product is the XOR of bits 0 to k.
    __attribute__((target("pclmul"))) static inline std::uint64_t prefixXor(std::uint64_t m)
    {
        const __m128i product = _mm_clmulepi64_si128(
            _mm_cvtsi64_si128(static_cast<long long>(m)), _mm_set1_epi8(static_cast<char>(0xFF)), 0);
        return static_cast<std::uint64_t>(_mm_cvtsi128_si64(product));
    }
};
#endif

} // namespace rtl
