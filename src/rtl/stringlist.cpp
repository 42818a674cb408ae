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
    // A quoted form starts inside the line, which the spare bytes follow.
    static_assert(kPad >= TStringList::kFormReadAhead);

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

    static constexpr std::size_t kQuotedForm = TStringList::kQuotedForm;
    static constexpr std::size_t kDoubled = TStringList::kDoubled;
    static constexpr std::size_t kSpecial = TStringList::kSpecial;

    // What fields of a line that holds quotes need besides the delimiters: the stored line, its quote, the
    // second quotes of doubled pairs in the block, and kDoubled when the field open at the block holds one; the
    // same for those pairs and the delimiters inside quotes, and kSpecial.
    struct Quotes {
        const char* s;
        char q;
        std::uint64_t pairs;
        std::size_t doubled;
        std::uint64_t inner;
        std::size_t special;
    };

    // Adds a field for each delimiter in the mask (bit 0 at pos), the first from fieldStart on, and gives
    // where the field after the last one starts. Room for a whole mask's fields is made once, so that the
    // loop over the set bits writes with no check per field. With `quotes`, a field may be quoted: one that starts with
    // a quote is the bytes between it and the closing quote, which stands right before the delimiter, and it is marked
    // when a doubled quote lies in it.
    template <bool Quoted = false, bool Special = false>
    static inline std::size_t emitFields(
        TStringList& list, std::uint64_t m, std::size_t pos, std::size_t fieldStart, Quotes* quotes = nullptr)
    {
        if (list.m_count + 64 > list.m_fields.capacity())
            list.growFields(list.m_count + 64);
        TStringList::Field* out = list.m_fields.data() + list.m_count;
        const auto count = static_cast<std::size_t>(__builtin_popcountll(m));
        const std::size_t next = pos + 64 - static_cast<std::size_t>(__builtin_clzll(m));
        std::size_t start = fieldStart;
        // What the field open at the block holds counts as a mark at bit 0, which lies in the first field's
        // stretch: each field's stretch runs up to its delimiter, included, which is never a mark itself.
        std::uint64_t pairs = Quoted ? quotes->pairs | (quotes->doubled ? 1 : 0) : 0;
        std::uint64_t inner = Special ? quotes->inner | (quotes->special ? 1 : 0) : 0;
        do {
            const auto bit = static_cast<unsigned>(__builtin_ctzll(m));
            const std::size_t at = pos + bit;
            std::size_t quoted = 0;
            std::size_t flags = 0;
            if constexpr (Quoted) {
                // An empty field starts on its delimiter, which is not the quote.
                quoted = quotes->s[start] == quotes->q;
                const std::uint64_t upTo = m ^ (m - 1); // bits 0 to `bit`
                flags = (quoted ? kQuotedForm : 0) | ((pairs & upTo) ? kDoubled : 0);
                pairs &= ~upTo;
                if constexpr (Special) {
                    flags |= (inner & upTo) ? kSpecial : 0;
                    inner &= ~upTo;
                }
            }
            *out++ = TStringList::Field { start + quoted, (at - start - 2 * quoted) | flags };
            start = at + 1;
            m &= m - 1;
        } while (m);
        if constexpr (Quoted) {
            quotes->doubled = pairs ? kDoubled : 0;
            if constexpr (Special)
                quotes->special = inner ? kSpecial : 0;
        }
        list.m_count += count;
        return next;
    }

    // A 64-byte block of the stored line at pos, with the masks of its delimiters and quotes (bits past the
    // line clear).
    struct Block {
        std::size_t pos;
        std::uint64_t dm;
        std::uint64_t qm;
    };

    // The block of the stored line s at pos; with `src`, copied from there first.
    template <ScanLevel L>
    static inline Block scan(char* s, const char* src, std::size_t n, std::size_t pos, char d, char q)
    {
        Block b { pos, 0, 0 };
        if (src)
            Scan64<L>::copyMasks(src + pos, s + pos, d, q, b.dm, b.qm);
        else
            Scan64<L>::masks(s + pos, d, q, b.dm, b.qm);
        if (n - pos < 64) {
            const std::uint64_t keep = (std::uint64_t(1) << (n - pos)) - 1;
            b.dm &= keep;
            b.qm &= keep;
        }
        return b;
    }

    // Up to the block of the first quote, the fields are the stretches between delimiters, taken straight from
    // the masks; from that block on, the bytes inside quotes are marked as well (marked). With `src`, the line
    // is read from there and copied into the storage on the way; without, it is in the storage already.
    template <ScanLevel L> static inline void split(TStringList& list, const char* src, std::size_t n)
    {
        char* const s = list.m_storage.data();
        const char d = list.Delimiter;
        const char q = list.QuoteChar;
        std::size_t fieldStart = 0;
        for (std::size_t pos = 0; pos < n; pos += 64) {
            const Block b = scan<L>(s, src, n, pos, d, q);
            if (b.qm) {
                list.m_quoted = true;
                marked(list, src, n, b, fieldStart, Level<L> {});
                return;
            }
            if (b.dm)
                fieldStart = emitFields(list, b.dm, pos, fieldStart);
        }
        list.push(fieldStart, n - fieldStart);
    }

    // The splitting of a line that holds a quote, from the block of its first quote on. The parity of the
    // quotes up to each byte marks the bytes inside quotes, so the delimiters between fields are those outside.
    // That equals the splitting steps as long as each quote that opens stands at the start of a field or right
    // after another quote (the second of a doubled pair), and each quote that closes is followed by a
    // delimiter, another quote or the line's end. A line that breaks the form anywhere, such as one with a quote
    // inside an unquoted field or bytes after a closing quote, is split again by the general steps from its
    // start.
    template <ScanLevel L, bool Special>
    static inline void splitMarked(TStringList& list, const char* src, std::size_t n, Block b, std::size_t fieldStart)
    {
        char* const s = list.m_storage.data();
        const char d = list.Delimiter;
        const char q = list.QuoteChar;
        std::size_t pos = b.pos;
        std::uint64_t dm = b.dm;
        std::uint64_t qm = b.qm;
        if (d == q)
            return general<L>(list, src, n, pos);
        std::uint64_t inside = 0; // all ones when the byte before the block lies inside quotes
        std::uint64_t afterDelimiter = pos == 0 || s[pos - 1] == d; // bit 0: a field may start at the block
        std::uint64_t afterQuote = 0;
        std::uint64_t afterClosing = 0;
        Quotes quotes { s, q, 0, 0, 0, 0 };
        list.m_undoubled = n + kPad;
        for (;;) {
            const std::uint64_t valid = n - pos < 64 ? (std::uint64_t(1) << (n - pos)) - 1 : ~std::uint64_t(0);
            const std::uint64_t in = Scan64<L>::prefixXor(qm) ^ inside;
            const std::uint64_t opening = qm & in;
            const std::uint64_t closing = qm & ~in;
            const std::uint64_t prevQuote = qm << 1 | afterQuote;
            const std::uint64_t badOpening = opening & ~(dm << 1 | afterDelimiter | prevQuote);
            const std::uint64_t badClosing = (closing << 1 | afterClosing) & ~(dm | qm) & valid;
            if (badOpening | badClosing)
                return general<L>(list, src, n, pos);
            quotes.pairs = opening & prevQuote; // second quotes of doubled pairs
            if constexpr (Special)
                quotes.inner = quotes.pairs | (dm & in);
            const std::uint64_t ends = dm & ~in;
            if (ends) {
                fieldStart = emitFields<true, Special>(list, ends, pos, fieldStart, &quotes);
            } else {
                if (quotes.pairs)
                    quotes.doubled = kDoubled;
                if (Special && quotes.inner)
                    quotes.special = kSpecial;
            }
            afterDelimiter = dm >> 63;
            afterQuote = qm >> 63;
            afterClosing = closing >> 63;
            inside = static_cast<std::uint64_t>(static_cast<std::int64_t>(in) >> 63);
            pos += 64;
            if (pos >= n)
                break;
            const Block next = scan<L>(s, src, n, pos, d, q);
            dm = next.dm;
            qm = next.qm;
        }
        // An unclosed quote takes the rest of the line.
        if (inside)
            list.push(fieldStart + 1, (n - fieldStart - 1) | quotes.doubled);
        else if (fieldStart < n && s[fieldStart] == q)
            list.push(fieldStart + 1, (n - fieldStart - 2) | quotes.doubled | quotes.special | kQuotedForm);
        else
            list.push(fieldStart, n - fieldStart);
    }

    // The general steps over the whole line, once the stored line holds every block from pos on.
    template <ScanLevel L>
    static inline void general(TStringList& list, const char* src, std::size_t n, std::size_t pos)
    {
        if (src && n - pos > 64)
            std::memcpy(list.m_storage.data() + pos + 64, src + pos + 64, n - pos - 64 + kReadAhead);
        list.m_count = 0;
        Window<L> w { list.m_storage.data(), n, list.Delimiter, list.QuoteChar };
        quoted(list, w, 0, true);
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

    // The quoted lines' steps stay out of the plain lines' path, which then keeps its values in registers.
    template <ScanLevel L> struct Level {
    };
    template <ScanLevel L>
    static inline void marked(TStringList& list, const char* src, std::size_t n, Block b, std::size_t fieldStart)
    {
        if (list.FindSpecial)
            splitMarked<L, true>(list, src, n, b, fieldStart);
        else
            splitMarked<L, false>(list, src, n, b, fieldStart);
    }
    static void marked(
        TStringList& list, const char* src, std::size_t n, Block b, std::size_t fieldStart, Level<ScanLevel::Plain>)
    {
        marked<ScanLevel::Plain>(list, src, n, b, fieldStart);
    }
#ifdef NODRELL_SCAN_X86
    static void marked(
        TStringList& list, const char* src, std::size_t n, Block b, std::size_t fieldStart, Level<ScanLevel::Sse2>)
    {
        marked<ScanLevel::Sse2>(list, src, n, b, fieldStart);
    }
    __attribute__((target("avx2,bmi,popcnt,pclmul"), flatten, noinline)) static void marked(
        TStringList& list, const char* src, std::size_t n, Block b, std::size_t fieldStart, Level<ScanLevel::Avx2>)
    {
        marked<ScanLevel::Avx2>(list, src, n, b, fieldStart);
    }
#endif

    // The general steps stay out of the marked path too: they run for malformed lines alone.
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
    __attribute__((target("avx2,bmi,popcnt,pclmul"), flatten)) static void avx2(
        TStringList& list, const char* src, std::size_t n)
    {
        split<ScanLevel::Avx2>(list, src, n);
    }
#endif

    // The fields of a line without a quote are its delimiters plus one; a quote anywhere gives -1.
    template <ScanLevel L> static inline long long count(const char* src, std::size_t n, char d, char q)
    {
        long long delimiters = 0;
        for (std::size_t pos = 0; pos < n; pos += 64) {
            std::uint64_t dm;
            std::uint64_t qm;
            Scan64<L>::masks(src + pos, d, q, dm, qm);
            if (n - pos < 64) {
                const std::uint64_t keep = (std::uint64_t(1) << (n - pos)) - 1;
                dm &= keep;
                qm &= keep;
            }
            if (qm)
                return -1;
            delimiters += __builtin_popcountll(dm);
        }
        return delimiters + 1;
    }
#ifdef NODRELL_SCAN_X86
    __attribute__((target("avx2,bmi,popcnt,pclmul"), flatten)) static long long countAvx2(
        const char* src, std::size_t n, char d, char q)
    {
        return count<ScanLevel::Avx2>(src, n, d, q);
    }
#endif
    static long long countFields(const char* src, std::size_t n, char d, char q)
    {
        switch (scanLevel()) {
#ifdef NODRELL_SCAN_X86
        case ScanLevel::Avx2:
            return countAvx2(src, n, d, q);
        case ScanLevel::Sse2:
            return count<ScanLevel::Sse2>(src, n, d, q);
#endif
        default:
            return count<ScanLevel::Plain>(src, n, d, q);
        }
    }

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

// Where the quotes stand among the 16 bytes from p, bit 0 for p[0].
static inline unsigned quotes16(const char* p, char q)
{
#ifdef NODRELL_SCAN_X86
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(q))));
#else
    unsigned m = 0;
    for (unsigned k = 0; k < 16; ++k)
        m |= unsigned(p[k] == q) << k;
    return m;
#endif
}

// Every quote of the field's bytes is one of a doubled pair. The bytes are read in 16-byte steps, which the
// spare bytes after the line allow, and each pair is written as one quote after the line's rebuilt fields.
std::string_view TStringList::undouble(const Field& f) const
{
    char* const s = m_storage.data();
    const std::size_t from = f.offset;
    const std::size_t to = from + (f.length & kLength);
    const std::size_t fieldOut = m_undoubled;
    std::size_t o = fieldOut;
    std::size_t j = from; // the next byte to keep
    for (std::size_t t = from; t < to; t += 16) {
        unsigned m = quotes16(s + t, QuoteChar);
        if (to - t < 16)
            m &= (1u << (to - t)) - 1;
        if (j > t)
            m &= ~0u << (j - t); // the second quote of a pair that began in the step before
        while (m) {
            const std::size_t k = t + static_cast<std::size_t>(__builtin_ctz(m));
            copyForward(s + o, s + j, k + 1 - j);
            o += k + 1 - j;
            j = k + 2;
            m &= m - 1;
            m &= ~(2u << (k - t));
        }
    }
    copyForward(s + o, s + j, to - j);
    o += to - j;
    m_undoubled = o;
    const_cast<Field&>(f) = Field { fieldOut, o - fieldOut };
    return std::string_view(s + fieldOut, o - fieldOut);
}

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

long long TStringList::unquotedFieldCount(std::string_view line) const
{
    if (line.empty())
        return 0;
    return SplitPaths::countFields(line.data(), line.size(), Delimiter, QuoteChar);
}

void TStringList::Clear()
{
    m_count = 0;
    m_quoted = false;
}

} // namespace rtl
