#include "logic/outputline.h"

#include "rtl/bytescan.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace logic
{

namespace
{

    // Short fields are the common case: one pass over the bytes costs less than three library calls.
    constexpr std::size_t kScanByLibrary = 32;

    bool holds(const char* p, std::size_t n, char c)
    {
        return std::memchr(p, c, n) != nullptr;
    }

    char* put(char* out, const char* p, std::size_t n)
    {
        if (n != 0)
            std::memcpy(out, p, n);
        return out + n;
    }

    // Writes a field as one column of a line joined by `delimiter`: a field holding a double quote is enclosed in
    // double quotes with each of its double quotes doubled; one holding a comma or the delimiter is enclosed in
    // double quotes; any other field is copied unchanged. `out` has room for twice the field and two quotes.
    char* putField(char* out, std::string_view field, char delimiter)
    {
        const std::size_t n = field.size();
        if (n == 0)
            return out;
        const char* p = field.data();
        bool quote = false;
        bool enclose = false;
        if (n < kScanByLibrary) {
            for (std::size_t i = 0; i < n; ++i) {
                const char c = p[i];
                quote |= c == '"';
                enclose |= c == ',' || c == delimiter;
            }
        } else {
            quote = holds(p, n, '"');
            enclose = !quote && (holds(p, n, ',') || (delimiter != ',' && holds(p, n, delimiter)));
        }
        if (quote) {
            const char* end = p + n;
            *out++ = '"';
            for (const char* q = static_cast<const char*>(std::memchr(p, '"', n)); q;
                 q = static_cast<const char*>(std::memchr(p, '"', static_cast<std::size_t>(end - p)))) {
                out = put(out, p, static_cast<std::size_t>(q + 1 - p));
                *out++ = '"';
                p = q + 1;
            }
            out = put(out, p, static_cast<std::size_t>(end - p));
            *out++ = '"';
        } else if (enclose) {
            *out++ = '"';
            out = put(out, p, n);
            *out++ = '"';
        } else {
            out = put(out, p, n);
        }
        return out;
    }

    // The byte loops of the writer, one set per scan level, chosen at run time as rtl's reader and splitter
    // choose theirs (rtl::scanLevel()), so that tests and fuzz targets can hold each set against the same rules.
    // The Avx2 level uses the Sse2 loops: the fields are short, and 16-byte steps serve them well.
    template <rtl::ScanLevel L> struct FieldBytes;

    template <> struct FieldBytes<rtl::ScanLevel::Plain> {
        // A field of a record, as putField writes it.
        static char* recordField(char* out, std::string_view field, char delimiter)
        {
            return putField(out, field, delimiter);
        }

        // A field that the input quoted in the output's own form, given as that form (each quote inside doubled,
        // the enclosing quotes included): the same bytes are its output when it needs enclosing (it holds a
        // quote, a comma or the delimiter), and the bytes between the quotes when it does not.
        static char* quotedForm(char* out, std::string_view form, char delimiter)
        {
            const char* p = form.data() + 1;
            const std::size_t n = form.size() - 2;
            const bool enclose = holds(p, n, '"') || holds(p, n, ',') || holds(p, n, delimiter);
            return enclose ? put(out, form.data(), form.size()) : put(out, p, n);
        }

        // quotedForm when the split has told whether the field needs enclosing.
        static char* seenForm(char* out, std::string_view form, bool enclose)
        {
            const std::size_t skip = enclose ? 0 : 1;
            return put(out, form.data() + skip, form.size() - 2 * skip);
        }
    };

#ifdef NODRELL_SCAN_X86
    // Copies n bytes in steps of 16: reads and writes up to 15 bytes past either end.
    inline char* copy16(char* out, const char* p, std::size_t n)
    {
        for (std::size_t t = 0; t < n; t += 16)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + t), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t)));
        return out + n;
    }

    template <> struct FieldBytes<rtl::ScanLevel::Sse2> {
        // The field may be read 16 bytes past its end, and `out` has 16 spare bytes past the field's room. Up to
        // 64 bytes, the quotes and the bytes that need enclosing are found in one pass of 16-byte loads, and the
        // bytes move in 16-byte steps.
        static char* recordField(char* out, std::string_view field, char delimiter)
        {
            const std::size_t n = field.size();
            if (n == 0)
                return out;
            if (n > 64)
                return putField(out, field, delimiter);
            const char* p = field.data();
            const __m128i qv = _mm_set1_epi8('"');
            const __m128i cv = _mm_set1_epi8(',');
            const __m128i dv = _mm_set1_epi8(delimiter);
            std::uint64_t qm = 0;
            std::uint64_t em = 0;
            for (std::size_t t = 0; t < n; t += 16) {
                const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + t));
                qm |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(b, qv)))) << t;
                const __m128i e = _mm_or_si128(_mm_cmpeq_epi8(b, cv), _mm_cmpeq_epi8(b, dv));
                em |= std::uint64_t(static_cast<unsigned>(_mm_movemask_epi8(e))) << t;
            }
            const std::uint64_t keep = n == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
            qm &= keep;
            em &= keep;
            if (qm) {
                *out++ = '"';
                std::size_t pos = 0;
                do {
                    const std::size_t k = static_cast<std::size_t>(__builtin_ctzll(qm));
                    out = copy16(out, p + pos, k + 1 - pos);
                    *out++ = '"';
                    pos = k + 1;
                    qm &= qm - 1;
                } while (qm);
                out = copy16(out, p + pos, n - pos);
                *out++ = '"';
            } else if (em) {
                *out++ = '"';
                out = copy16(out, p, n);
                *out++ = '"';
            } else {
                out = copy16(out, p, n);
            }
            return out;
        }

        // A form of up to 32 bytes is looked at and moved as 32 bytes, with no branch on its bytes or its length;
        // the form may be read that far (rtl::TStringList::kFormReadAhead), and `out` has room for it.
        static char* quotedForm(char* out, std::string_view form, char delimiter)
        {
            const char* f = form.data();
            const std::size_t n = form.size() - 2; // the bytes between the quotes
            if (n > 30)
                return FieldBytes<rtl::ScanLevel::Plain>::quotedForm(out, form, delimiter);
            const __m128i qv = _mm_set1_epi8('"');
            const __m128i cv = _mm_set1_epi8(',');
            const __m128i dv = _mm_set1_epi8(delimiter);
            const __m128i lo = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 1));
            const __m128i hi = _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + 17));
            const auto hits = [&](__m128i b) {
                const __m128i e
                    = _mm_or_si128(_mm_cmpeq_epi8(b, qv), _mm_or_si128(_mm_cmpeq_epi8(b, cv), _mm_cmpeq_epi8(b, dv)));
                return static_cast<std::uint32_t>(_mm_movemask_epi8(e));
            };
            const std::uint32_t em = (hits(lo) | hits(hi) << 16) & ((std::uint32_t(1) << n) - 1);
            const std::size_t enclose = em != 0;
            const char* from = f + 1 - enclose;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
            return out + n + 2 * enclose;
        }

        // A form of up to 32 bytes moves as 32 bytes, with no branch on its length.
        static char* seenForm(char* out, std::string_view form, bool enclose)
        {
            if (form.size() > 32)
                return FieldBytes<rtl::ScanLevel::Plain>::seenForm(out, form, enclose);
            const std::size_t skip = enclose ? 0 : 1;
            const char* from = form.data() + skip;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(out + 16), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 16)));
            return out + form.size() - 2 * skip;
        }
    };
#endif

    // What the 16-byte steps of recordField and the 32 bytes of quotedForm and seenForm may write past the room
    // of the last field.
    constexpr std::size_t kStepSlack = 32;

    char* putFixedText(char* out, std::string_view text)
    {
        *out++ = '"';
        for (char c : text) {
            *out++ = c;
            if (c == '"')
                *out++ = '"';
        }
        *out++ = '"';
        return out;
    }

    // Room for every byte the writer may put: a field or text doubled and quoted, and one delimiter each.
    std::size_t room(std::size_t n)
    {
        return 2 * n + 3;
    }

} // namespace

void appendFixedText(std::string& line, std::string_view text)
{
    const std::size_t start = line.size();
    line.resize(start + room(text.size()));
    char* end = putFixedText(line.data() + start, text);
    line.resize(static_cast<std::size_t>(end - line.data()));
}

void appendDate(std::string& line, std::string_view date, char delimiter)
{
    std::string_view text = date;
    if (!text.empty() && text.back() == ';')
        text.remove_suffix(1);
    const char special[] = { '"', ',', ';', delimiter };
    if (text.find_first_of(std::string_view(special, sizeof special)) == std::string_view::npos) {
        line += date;
        return;
    }
    appendFixedText(line, text);
    line += date.substr(text.size());
}

bool unquotedFieldsArePlain(std::string_view line, char inputDelimiter, char outputDelimiter)
{
    const char* p = line.data();
    const std::size_t n = line.size();
    if (n == 0)
        return true;
    if (inputDelimiter != ',' && holds(p, n, ','))
        return false;
    return outputDelimiter == inputDelimiter || outputDelimiter == ',' || !holds(p, n, outputDelimiter);
}

bool copiesColumns(const ColumnMap& map, std::int32_t count)
{
    for (std::int32_t k = 0; k < count; ++k)
        if (map.entry(k) != k + 1)
            return false;
    return true;
}

void appendColumns(std::string& line, const rtl::TStringList& record, const ColumnMap& map, std::int32_t first,
    std::int32_t count, char delimiter, bool plain)
{
    const std::size_t start = line.size();
    try {
        line.resize(writeColumns(line, start, record, map, first, count, delimiter, plain));
    } catch (...) {
        line.resize(start);
        throw;
    }
}

namespace
{

    // One pass: each column goes straight in, with a check of the room left before it.
    template <rtl::ScanLevel L>
    std::size_t writeColumnsWith(std::string& buffer, std::size_t at, const rtl::TStringList& record,
        const ColumnMap& map, std::int32_t first, std::int32_t count, char delimiter, bool plain)
    {
        // The split has seen whether a quoted field holds the quote or its delimiter; when those are the double quote
        // and the comma, and the output's delimiter is the comma too, that is all the encoding looks for.
        const bool seen = record.FindSpecial && record.QuoteChar == '"' && record.Delimiter == ',' && delimiter == ',';
        char* base = buffer.data();
        char* out = base + at;
        char* limit = base + buffer.size();
        // Room for `need` bytes and the steps' slack.
        const auto ensure = [&](std::size_t need) {
            if (static_cast<std::size_t>(limit - out) >= need + kStepSlack) [[likely]]
                return;
            const std::size_t pos = static_cast<std::size_t>(out - base);
            buffer.resize(std::max(2 * buffer.size(), pos + need + kStepSlack));
            base = buffer.data();
            out = base + pos;
            limit = base + buffer.size();
        };
        for (std::int32_t k = first; k < count; ++k) {
            const std::int32_t e = map.entry(k);
            if (e > 0) {
                bool special = false;
                const std::string_view form = plain ? std::string_view() : record.quotedForm(e - 1, special);
                if (!form.empty()) {
                    ensure(form.size() + 1);
                    out = seen ? FieldBytes<L>::seenForm(out, form, special)
                               : FieldBytes<L>::quotedForm(out, form, delimiter);
                } else {
                    const std::string_view field = record[static_cast<long long>(e) - 1];
                    ensure(room(field.size()));
                    out = plain ? put(out, field.data(), field.size())
                                : FieldBytes<L>::recordField(out, field, delimiter);
                }
            } else if (e < 0) {
                const std::string_view text = map.fixedText(k);
                ensure(room(text.size()));
                out = putFixedText(out, text);
            } else {
                ensure(3);
                *out++ = '"';
                *out++ = '"';
            }
            *out++ = delimiter;
        }
        return static_cast<std::size_t>(out - base);
    }

} // namespace

std::size_t writeColumns(std::string& buffer, std::size_t at, const rtl::TStringList& record, const ColumnMap& map,
    std::int32_t first, std::int32_t count, char delimiter, bool plain)
{
    switch (rtl::scanLevel()) {
#ifdef NODRELL_SCAN_X86
    case rtl::ScanLevel::Avx2:
    case rtl::ScanLevel::Sse2:
        return writeColumnsWith<rtl::ScanLevel::Sse2>(buffer, at, record, map, first, count, delimiter, plain);
#endif
    default:
        return writeColumnsWith<rtl::ScanLevel::Plain>(buffer, at, record, map, first, count, delimiter, plain);
    }
}

} // namespace logic
