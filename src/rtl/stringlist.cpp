#include "rtl/stringlist.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace rtl
{

EStringListError::EStringListError(long long index)
    : std::runtime_error("List index (" + std::to_string(index) + ") out of bounds")
{
}

void TStringList::throwIndexError(long long index)
{
    throw EStringListError(index);
}

namespace
{

    // Bytes after the line in the storage, so that a 16-byte load starting before the end stays inside it.
    constexpr std::size_t kPad = 16;

    // The position of the next c at or after i, or n. Fields are short, so an inline 16-byte scan beats a
    // call to memchr per field.
    inline std::size_t find(const char* s, std::size_t i, std::size_t n, char c)
    {
#if defined(__SSE2__)
        const __m128i needle = _mm_set1_epi8(c);
        for (; i < n; i += 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
            const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, needle)));
            if (mask) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
                return at < n ? at : n;
            }
        }
        return n;
#else
        const void* hit = i < n ? std::memchr(s + i, c, n - i) : nullptr;
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : n;
#endif
    }

    // Copies len bytes in steps of 16; may write up to 15 bytes past dst + len and read as far past src + len.
    inline void copyForward(char* dst, const char* src, std::size_t len)
    {
#if defined(__SSE2__)
        for (std::size_t t = 0; t < len; t += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(dst + t), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t)));
#else
        std::memcpy(dst, src, len);
#endif
    }

#if defined(__SSE2__)
    struct Masks {
        unsigned delimiters;
        unsigned quotes;
    };

    // Copies the 16 bytes of the line from pos (fewer at its end) and gives where the delimiters and quotes
    // among them are; bit 0 stands for pos.
    inline Masks scan16(const char* src, char* dst, std::size_t pos, std::size_t n, __m128i dv, __m128i qv)
    {
        if (pos >= n)
            return { 0, 0 };
        __m128i block;
        unsigned shift = 0;
        unsigned valid = 0xFFFF;
        if (n - pos >= 16) {
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + pos), block);
        } else if (n >= 16) {
            // The line's last 16 bytes, so that nothing past its end is read.
            shift = static_cast<unsigned>(16 - (n - pos));
            block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + n - 16));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 16), block);
        } else {
            alignas(16) char tail[16] = {};
            std::memcpy(tail, src, n);
            block = _mm_load_si128(reinterpret_cast<const __m128i*>(tail));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), block);
            valid = (1u << n) - 1;
        }
        const unsigned d = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, dv)));
        const unsigned q = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, qv)));
        return { (d >> shift) & valid, (q >> shift) & valid };
    }
#endif

} // namespace

char* TStringList::reserveStorage(std::size_t size)
{
    // Nothing of the previous line is kept, so a block too small is dropped rather than grown.
    if (size > m_storage.capacity()) {
        GrowBuffer<char> fresh;
        fresh.reserve(std::max(size, 2 * m_storage.capacity()));
        m_storage.swap(fresh);
    }
    return m_storage.data();
}

void TStringList::growFields(std::size_t needed)
{
    m_fields.reserve(needed);
}

// The line is copied once into the storage, so the fields stay valid whatever the caller does with its buffer
// until the next call. Fields are offsets into that copy; a quoted field with doubled quotes is rebuilt in the
// storage's second half, after the line and its spare bytes. Once the storage and the field buffer have grown to the
// longest line seen, splitting allocates nothing.
void TStringList::setDelimitedText(std::string_view line)
{
    m_count = 0;
    const std::size_t n = line.size();
    if (n == 0)
        return;
    if (m_storage.data() && line.data() >= m_storage.data() && line.data() < m_storage.data() + m_storage.capacity()) {
        // The line is one of this list's own fields: copy it out of the way first.
        m_scratch.assign(line.data(), n);
        line = m_scratch;
    }
    char* const s = reserveStorage(2 * n + kPad + 16);
#if defined(__SSE2__)
    // The copy and the scan go together, 64 bytes at a time. Up to the first quote, the fields are simply the
    // stretches between delimiters, taken from a bit mask; from the field that holds the first quote on, the
    // general steps take over.
    const __m128i dv = _mm_set1_epi8(Delimiter);
    const __m128i qv = _mm_set1_epi8(QuoteChar);
    const char* const src = line.data();
    std::size_t fieldStart = 0;
    for (std::size_t pos = 0; pos < n; pos += 64) {
        std::uint64_t dm = 0;
        std::uint64_t qm = 0;
        if (n - pos >= 64) {
            for (unsigned part = 0; part < 4; ++part) {
                const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + pos + 16 * part));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(s + pos + 16 * part), block);
                dm |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, dv)))) << (16 * part);
                qm |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, qv)))) << (16 * part);
            }
        } else {
            for (unsigned part = 0; part < 4; ++part) {
                const Masks m = scan16(src, s, pos + 16 * part, n, dv, qv);
                dm |= std::uint64_t(m.delimiters) << (16 * part);
                qm |= std::uint64_t(m.quotes) << (16 * part);
            }
        }
        if (qm)
            dm &= (std::uint64_t(1) << __builtin_ctzll(qm)) - 1;
        if (dm) {
            if (m_count + 64 > m_fields.capacity())
                growFields(m_count + 64);
            Field* out = m_fields.data() + m_count;
            do {
                const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctzll(dm));
                *out++ = Field { fieldStart, at - fieldStart };
                fieldStart = at + 1;
                dm &= dm - 1;
            } while (dm);
            m_count = static_cast<std::size_t>(out - m_fields.data());
        }
        if (qm) {
            if (n - pos > 64)
                std::memcpy(s + pos + 64, src + pos + 64, n - pos - 64);
            // Resume as if the delimiter before this field had just ended the previous one.
            splitQuoted(fieldStart == 0 ? 0 : fieldStart - 1, fieldStart == 0, n);
            return;
        }
    }
    push(fieldStart, n - fieldStart);
#else
    std::memcpy(s, line.data(), n);
    splitQuoted(0, true, n);
#endif
}

// The splitting steps themselves, from position i of the stored line on.
void TStringList::splitQuoted(std::size_t i, bool first, std::size_t n)
{
    char* const s = m_storage.data();
    std::size_t o = n + kPad; // where unescaped fields go
    const char d = Delimiter;
    const char q = QuoteChar;
    while (i < n) {
        if (!first && s[i] == d) {
            ++i;
            if (i == n) { // a delimiter at the end gives an empty last field
                push(n, 0);
                break;
            }
        }
        if (s[i] == q) {
            const std::size_t start = i + 1;
            std::size_t j = start;
            std::size_t k = find(s, j, n, q);
            if (k == n || k + 1 == n || s[k + 1] != q) {
                // No doubled quote: the field is a view into the line.
                push(start, k - start);
                i = k == n ? n : k + 1;
            } else {
                // Doubled quotes: the field is rebuilt after the line, where copying cannot overwrite it.
                const std::size_t fieldOut = o;
                for (;;) {
                    copyForward(s + o, s + j, k - j);
                    o += k - j;
                    if (k == n) { // no closing quote: the field takes the rest of the line
                        i = n;
                        break;
                    }
                    if (k + 1 < n && s[k + 1] == q) {
                        s[o++] = q;
                        j = k + 2;
                        k = find(s, j, n, q);
                        continue;
                    }
                    i = k + 1;
                    break;
                }
                push(fieldOut, o - fieldOut);
            }
        } else {
            const std::size_t e = find(s, i, n, d);
            push(i, e - i);
            i = e;
        }
        first = false;
    }
}

void TStringList::Clear()
{
    m_count = 0;
}

} // namespace rtl
