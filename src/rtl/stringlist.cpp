#include "rtl/stringlist.h"

#include "rtl/bytescan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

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

    // Bytes after the line in the storage: a 64-byte scan that starts inside the line stays inside them.
    constexpr std::size_t kPad = 64;
    // A field at the line's end has the spare bytes after it; a rebuilt one has the storage's last 16.
    static_assert(kPad >= TStringList::kFieldReadAhead && 16 >= TStringList::kFieldReadAhead);

    // Copies len bytes in steps of 16; may write up to 15 bytes past dst + len and read as far past src + len.
    inline void copyForward(char* dst, const char* src, std::size_t len)
    {
#ifdef NODRELL_SCAN_X86
        for (std::size_t t = 0; t < len; t += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(dst + t), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + t)));
#else
        std::memcpy(dst, src, len);
#endif
    }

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

// The splitting of the stored line, written once over the scan of each instruction set. The delimiters and
// quotes of 64 bytes at a time become two bit masks; fields are then found by bit scans rather than by
// looking at each byte.
struct SplitPaths {
    template <ScanLevel L> struct Window {
        const char* s;
        std::size_t n;
        char d;
        char q;
        std::size_t base = ~std::size_t(0);
        std::uint64_t dm = 0;
        std::uint64_t qm = 0;

        void load(std::size_t at)
        {
            base = at & ~std::size_t(63);
            Scan64<L>::masks(s + base, d, q, dm, qm);
            if (n - base < 64) {
                const std::uint64_t keep = (std::uint64_t(1) << (n - base)) - 1;
                dm &= keep;
                qm &= keep;
            }
        }
        // The position of the next delimiter (or quote) at or after i, or n.
        std::size_t next(std::size_t i, bool quote)
        {
            while (i < n) {
                if (i - base >= 64 || i < base)
                    load(i);
                const std::uint64_t ahead = (quote ? qm : dm) >> (i - base);
                if (ahead)
                    return i + static_cast<std::size_t>(__builtin_ctzll(ahead));
                i = base + 64;
            }
            return n;
        }
    };

    static inline std::size_t afterBit(std::uint64_t m, std::size_t pos)
    {
        return pos + (m ? static_cast<std::size_t>(__builtin_ctzll(m)) : 64);
    }

    // Adds a field for each delimiter in the mask (bit 0 at pos), the first from fieldStart on, and gives
    // where the field after the last one starts. Room for a whole mask's fields is made once, so that the
    // loop over the set bits writes with no check per field.
    static inline std::size_t emitFields(TStringList& list, std::uint64_t m, std::size_t pos, std::size_t fieldStart)
    {
        if (list.m_count + 64 > list.m_fields.capacity())
            list.growFields(list.m_count + 64);
        TStringList::Field* out = list.m_fields.data() + list.m_count;
        const auto count = static_cast<std::size_t>(__builtin_popcountll(m));
        const std::size_t next = pos + 64 - static_cast<std::size_t>(__builtin_clzll(m));
        std::size_t start = fieldStart;
        do {
            const std::size_t at = pos + static_cast<std::size_t>(__builtin_ctzll(m));
            *out++ = TStringList::Field { start, at - start };
            start = at + 1;
            m &= m - 1;
        } while (m);
        list.m_count += count;
        return next;
    }

    // Up to the first quote, the fields are the stretches between delimiters, taken straight from the masks;
    // from the field that holds the first quote on, the general steps take over. With `src`, the line is read
    // from there and copied into the storage on the way; without, it is in the storage already.
    template <ScanLevel L> static inline void split(TStringList& list, const char* src, std::size_t n)
    {
        char* const s = list.m_storage.data();
        const char d = list.Delimiter;
        const char q = list.QuoteChar;
        std::size_t fieldStart = 0;
        for (std::size_t pos = 0; pos < n; pos += 64) {
            std::uint64_t dm;
            std::uint64_t qm;
            if (src)
                Scan64<L>::copyMasks(src + pos, s + pos, d, q, dm, qm);
            else
                Scan64<L>::masks(s + pos, d, q, dm, qm);
            if (n - pos < 64) {
                const std::uint64_t keep = (std::uint64_t(1) << (n - pos)) - 1;
                dm &= keep;
                qm &= keep;
            }
            std::uint64_t before = dm;
            if (qm)
                before &= (std::uint64_t(1) << __builtin_ctzll(qm)) - 1;
            if (before)
                fieldStart = emitFields(list, before, pos, fieldStart);
            if (qm) {
                list.m_quoted = true;
                if (src && n - pos > 64)
                    std::memcpy(s + pos + 64, src + pos + 64, n - pos - 64 + kReadAhead);
                Window<L> w { s, n, d, q };
                w.base = pos;
                w.dm = dm;
                w.qm = qm;
                // Resume as if the delimiter before this field had just ended the previous one.
                quoted(list, w, fieldStart == 0 ? 0 : fieldStart - 1, fieldStart == 0);
                return;
            }
        }
        list.push(fieldStart, n - fieldStart);
    }

    // The splitting steps themselves, from position i of the stored line on.
    template <ScanLevel L> static inline void splitQuoted(TStringList& list, Window<L>& w, std::size_t i, bool first)
    {
        char* const s = list.m_storage.data();
        const std::size_t n = w.n;
        std::size_t o = n + kPad; // where unescaped fields go
        const char d = list.Delimiter;
        const char q = list.QuoteChar;
        while (i < n) {
            if (!first && s[i] == d) {
                ++i;
                if (i == n) { // a delimiter at the end gives an empty last field
                    list.push(n, 0);
                    break;
                }
            }
            if (s[i] == q) {
                const std::size_t start = i + 1;
                std::size_t j = start;
                std::size_t k = w.next(j, true);
                if (k == n || k + 1 == n || s[k + 1] != q) {
                    // No doubled quote: the field is a view into the line.
                    list.push(start, k - start);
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
                            k = w.next(j, true);
                            continue;
                        }
                        i = k + 1;
                        break;
                    }
                    list.push(fieldOut, o - fieldOut);
                }
            } else {
                const std::size_t e = w.next(i, false);
                list.push(i, e - i);
                i = e;
            }
            first = false;
        }
    }

    // The general steps stay out of the plain lines' path, which then keeps its values in registers.
    static void quoted(TStringList& list, Window<ScanLevel::Plain>& w, std::size_t i, bool first)
    {
        splitQuoted(list, w, i, first);
    }
#ifdef NODRELL_SCAN_X86
    static void quoted(TStringList& list, Window<ScanLevel::Sse2>& w, std::size_t i, bool first)
    {
        splitQuoted(list, w, i, first);
    }
    __attribute__((target("avx2"), flatten, noinline)) static void quoted(
        TStringList& list, Window<ScanLevel::Avx2>& w, std::size_t i, bool first)
    {
        splitQuoted(list, w, i, first);
    }
#endif

    static void plain(TStringList& list, const char* src, std::size_t n)
    {
        split<ScanLevel::Plain>(list, src, n);
    }
#ifdef NODRELL_SCAN_X86
    static void sse2(TStringList& list, const char* src, std::size_t n)
    {
        split<ScanLevel::Sse2>(list, src, n);
    }
    __attribute__((target("avx2,bmi,popcnt"), flatten)) static void avx2(
        TStringList& list, const char* src, std::size_t n)
    {
        split<ScanLevel::Avx2>(list, src, n);
    }
#endif

    static void dispatch(TStringList& list, const char* src, std::size_t n)
    {
        switch (scanLevel()) {
#ifdef NODRELL_SCAN_X86
        case ScanLevel::Avx2:
            avx2(list, src, n);
            break;
        case ScanLevel::Sse2:
            sse2(list, src, n);
            break;
#endif
        default:
            plain(list, src, n);
        }
    }
};

// Whether the bytes lie in the buffer, as a line that is one of the list's own fields does.
template <class Buffer> static bool holds(const Buffer& buffer, const char* p)
{
    return buffer.data() && p >= buffer.data() && p < buffer.data() + buffer.capacity();
}

// The line is copied once into the storage, so the fields stay valid whatever the caller does with its buffer
// until the next call. Fields are offsets into that copy; a quoted field with doubled quotes is rebuilt in the
// storage's second half, after the line and its spare bytes. Once the storage and the field buffer have grown to
// the longest line seen, splitting allocates nothing.
void TStringList::setDelimitedText(std::string_view line)
{
    m_count = 0;
    m_quoted = false;
    const std::size_t n = line.size();
    if (n == 0)
        return;
    if (holds(m_storage, line.data())) {
        // The line is one of this list's own fields: copy it out of the way first.
        m_scratch.assign(line.data(), n);
        line = m_scratch;
    }
    // The line, its spare bytes, and room for every quoted field rebuilt plus a 16-byte copy step.
    char* const s = reserveStorage(2 * n + kPad + 16);
    std::memcpy(s, line.data(), n);
    // The spare bytes are scanned with the line's end and then masked off; they are set so that no byte
    // read is undefined.
    std::memset(s + n, 0, kPad);
    SplitPaths::dispatch(*this, nullptr, n);
}

void TStringList::setBufferedText(std::string_view line)
{
    m_count = 0;
    m_quoted = false;
    const std::size_t n = line.size();
    if (n == 0)
        return;
    if (holds(m_storage, line.data())) {
        setDelimitedText(line);
        return;
    }
    if (2 * n + kPad + 16 > m_storage.capacity())
        reserveStorage(2 * n + kPad + 16);
    SplitPaths::dispatch(*this, line.data(), n);
}

void TStringList::Clear()
{
    m_count = 0;
    m_quoted = false;
}

} // namespace rtl
