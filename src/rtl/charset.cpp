/*
 * Converts text between the bytes of the process's character set and UTF-16 code units. The
 * character set is read once, on first use, from LC_ALL, LC_CTYPE or LANG, and kept in g_charset
 * with an atomic state that tells UTF-8 from any other set. UTF-8 goes through the hand-written
 * codecs below; any other set goes through iconv, with one converter per direction and thread that
 * is reopened whenever the generation count moves. resetCharset clears the state, so the next
 * public call reads the environment again and the converters follow.
 */
#include "rtl/charset.h"

#include <atomic>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <mutex>

namespace rtl
{

namespace
{

    // Guards g_charset while readCharset writes it and while Converter::get copies it, and
    // serializes readCharset against resetCharset.
    std::mutex g_charsetMutex;
    std::string g_charset;
    // 0 not read yet, 1 UTF-8, 2 another character set; bumped generation invalidates cached converters.
    std::atomic<int> g_state { 0 };
    // Bumped on every read of the character set, so a thread's converter opened for the old set is
    // seen as stale and reopened.
    std::atomic<unsigned> g_generation { 0 };

    // Drops '-' and '_' and lowercases ASCII letters before comparing, so "UTF-8", "utf8" and
    // "Utf_8" all count as UTF-8.
    bool namesUtf8(std::string_view name)
    {
        std::string folded;
        for (char c : name) {
            if (c == '-' || c == '_')
                continue;
            folded += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        }
        return folded == "utf8";
    }

    // Asks the C library without touching the process's own locale; a locale that is not installed falls
    // back to the character set its name carries.
    std::string charsetOfLocale(const char* name)
    {
        // A null base makes a fresh locale object, which is freed as soon as its CODESET is read.
        if (locale_t loc = newlocale(LC_CTYPE_MASK, name, static_cast<locale_t>(nullptr))) {
            std::string codeset = nl_langinfo_l(CODESET, loc);
            freelocale(loc);
            if (!codeset.empty())
                return codeset;
        }
        // Fallback by name: "de_DE.ISO-8859-1@euro" gives "ISO-8859-1"; a name with no dot gives
        // the ASCII set for "C" or "POSIX" and UTF-8 for anything else.
        std::string_view n(name);
        const auto dot = n.find('.');
        if (dot != std::string_view::npos) {
            auto codeset = n.substr(dot + 1);
            codeset = codeset.substr(0, codeset.find('@'));
            if (!codeset.empty())
                return std::string(codeset);
        }
        if (n == "C" || n == "POSIX")
            return "ANSI_X3.4-1968";
        return "UTF-8";
    }

    void readCharset()
    {
        std::lock_guard lock(g_charsetMutex);
        // Another thread may have read the set while this one waited for the lock.
        if (g_state.load(std::memory_order_acquire) != 0)
            return;
        std::string charset = "UTF-8";
        // The first variable that is set and non-empty decides; with none of them set the set is
        // UTF-8.
        for (const char* var : { "LC_ALL", "LC_CTYPE", "LANG" }) {
            const char* value = std::getenv(var);
            if (value && *value) {
                charset = charsetOfLocale(value);
                break;
            }
        }
        g_charset = charset;
        // The generation moves before the state is published with release order, so a thread that
        // sees the new state also sees the new generation.
        g_generation.fetch_add(1, std::memory_order_relaxed);
        g_state.store(namesUtf8(charset) ? 1 : 2, std::memory_order_release);
    }

    int state()
    {
        int s = g_state.load(std::memory_order_acquire);
        if (s == 0) {
            readCharset();
            s = g_state.load(std::memory_order_acquire);
        }
        return s;
    }

    // An explicit byte order keeps iconv from writing a byte-order mark and makes its units match
    // char16_t in memory.
    constexpr const char* kUtf16 = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

    // One converter per direction and thread, reopened when the character set is read again.
    struct Converter {
        // iconv_open's failure value, which also marks a converter not yet opened; after a failed
        // open the next get tries again.
        iconv_t cd = reinterpret_cast<iconv_t>(-1);
        unsigned generation = ~0u;
        ~Converter()
        {
            if (cd != reinterpret_cast<iconv_t>(-1))
                iconv_close(cd);
        }
        iconv_t get(bool toUnicodeSide)
        {
            const unsigned gen = g_generation.load(std::memory_order_relaxed);
            if (cd == reinterpret_cast<iconv_t>(-1) || generation != gen) {
                if (cd != reinterpret_cast<iconv_t>(-1))
                    iconv_close(cd);
                std::string charset;
                {
                    std::lock_guard lock(g_charsetMutex);
                    charset = g_charset;
                }
                cd = toUnicodeSide ? iconv_open(kUtf16, charset.c_str()) : iconv_open(charset.c_str(), kUtf16);
                generation = gen;
            } else {
                // Returns a reused converter to its initial shift state, so a stateful encoding
                // starts each conversion afresh.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
            return cd;
        }
    };

    thread_local Converter t_toUnicode;
    thread_local Converter t_fromUnicode;

    std::u16string utf8ToUnicode(std::string_view bytes)
    {
        std::u16string out;
        // Each input byte gives at most one unit (a four-byte sequence gives two), so the output
        // never needs more room than the byte count.
        out.resize(bytes.size());
        char16_t* o = out.data();
        const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
        const std::size_t n = bytes.size();
        std::size_t i = 0;
        while (i < n) {
            const unsigned c = s[i];
            if (c < 0x80) {
                *o++ = static_cast<char16_t>(c);
                ++i;
                continue;
            }
            unsigned need = 0;
            char32_t cp = 0;
            char32_t min = 0;
            // Lead bytes 0x80 to 0xC1 and 0xF5 to 0xFF keep need at 0 and become '?'.
            if (c >= 0xC2 && c <= 0xDF) {
                need = 1;
                cp = c & 0x1F;
                min = 0x80;
            } else if (c >= 0xE0 && c <= 0xEF) {
                need = 2;
                cp = c & 0x0F;
                min = 0x800;
            } else if (c >= 0xF0 && c <= 0xF4) {
                need = 3;
                cp = c & 0x07;
                min = 0x10000;
            }
            // Every continuation byte must lie inside the input; a sequence cut short at the end
            // gives '?' for its lead byte.
            bool ok = need != 0 && i + need < n;
            if (ok) {
                for (unsigned k = 1; k <= need; ++k) {
                    const unsigned b = s[i + k];
                    if ((b & 0xC0) != 0x80) {
                        ok = false;
                        break;
                    }
                    cp = (cp << 6) | (b & 0x3F);
                }
            }
            // Rejects overlong forms, values above U+10FFFF and encoded surrogates; E0 80 80, for
            // instance, yields 0, which is below 0x800.
            if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)))
                ok = false;
            // Only one byte is consumed, so the bytes after a bad lead byte are read again as
            // fresh starts.
            if (!ok) {
                *o++ = u'?';
                ++i;
                continue;
            }
            // For U+1F600: 0x1F600 - 0x10000 = 0xF600, giving 0xD800 + 0x3D = 0xD83D and 0xDC00 +
            // 0x200 = 0xDE00.
            if (cp >= 0x10000) {
                cp -= 0x10000;
                *o++ = static_cast<char16_t>(0xD800 + (cp >> 10));
                *o++ = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            } else {
                *o++ = static_cast<char16_t>(cp);
            }
            i += need + 1;
        }
        out.resize(static_cast<std::size_t>(o - out.data()));
        return out;
    }

    // Stops at the first unit that has no UTF-8 form (a lone surrogate) unless lossy, which writes '?' for it.
    bool unicodeToUtf8(std::u16string_view text, std::string& out, bool lossy)
    {
        out.clear();
        out.reserve(text.size());
        const std::size_t n = text.size();
        for (std::size_t i = 0; i < n; ++i) {
            char32_t c = text[i];
            if (c < 0x80) {
                out.push_back(static_cast<char>(c));
                continue;
            }
            if (c >= 0xD800 && c <= 0xDFFF) {
                // Only a high surrogate followed by a low one forms a character; a lone unit of
                // either kind has no UTF-8 form.
                if (c <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                    c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                    ++i;
                } else {
                    if (!lossy)
                        return false;
                    out.push_back('?');
                    continue;
                }
            }
            if (c < 0x800) {
                out.push_back(static_cast<char>(0xC0 | (c >> 6)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else if (c < 0x10000) {
                out.push_back(static_cast<char>(0xE0 | (c >> 12)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            } else {
                out.push_back(static_cast<char>(0xF0 | (c >> 18)));
                out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
                out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
            }
        }
        return true;
    }

    std::u16string iconvToUnicode(std::string_view bytes)
    {
        std::u16string out;
        iconv_t cd = t_toUnicode.get(true);
        // Without a converter ASCII is kept and every other byte becomes '?'.
        if (cd == reinterpret_cast<iconv_t>(-1)) { // an unknown character set: keep ASCII, mark the rest
            out.reserve(bytes.size());
            for (char c : bytes)
                out.push_back(static_cast<unsigned char>(c) < 0x80 ? static_cast<char16_t>(c) : u'?');
            return out;
        }
        out.resize(bytes.size() + 4);
        char* in = const_cast<char*>(bytes.data());
        std::size_t inLeft = bytes.size();
        std::size_t done = 0;
        while (inLeft > 0) {
            // Keeps at least inLeft + 4 units free after done, which also leaves room for the '?'
            // written on a bad byte.
            if (out.size() - done < inLeft + 4)
                out.resize(done + inLeft + 4);
            char* o = reinterpret_cast<char*>(out.data() + done);
            std::size_t outLeft = (out.size() - done) * sizeof(char16_t);
            const std::size_t before = outLeft;
            const std::size_t r = iconv(cd, &in, &inLeft, &o, &outLeft);
            done += (before - outLeft) / sizeof(char16_t);
            if (r == static_cast<std::size_t>(-1)) {
                // The output was full: grow it and carry on from where iconv stopped.
                if (errno == E2BIG) {
                    out.resize(out.size() * 2 + 8);
                    continue;
                }
                // A byte the character set does not define, or a sequence cut short by the end.
                out[done++] = u'?';
                ++in;
                --inLeft;
                // A bad byte may leave the converter in the middle of a sequence, so it is reset
                // before the next byte.
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        out.resize(done);
        return out;
    }

    bool iconvFromUnicode(std::u16string_view text, std::string& out, bool lossy)
    {
        out.clear();
        iconv_t cd = t_fromUnicode.get(false);
        if (cd == reinterpret_cast<iconv_t>(-1)) {
            for (char16_t c : text) {
                if (c >= 0x80 && !lossy)
                    return false;
                out.push_back(c < 0x80 ? static_cast<char>(c) : '?');
            }
            return true;
        }
        // A first guess of four bytes per unit; E2BIG doubles the buffer.
        out.resize(text.size() * 4 + 16);
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data()));
        std::size_t inLeft = text.size() * sizeof(char16_t);
        std::size_t done = 0;
        for (;;) {
            char* o = out.data() + done;
            std::size_t outLeft = out.size() - done;
            const std::size_t before = outLeft;
            // With no input left, a null input makes iconv write any closing shift sequence; empty
            // text goes straight to this flush.
            const std::size_t r = iconv(cd, inLeft ? &in : nullptr, &inLeft, &o, &outLeft);
            done += before - outLeft;
            if (r != static_cast<std::size_t>(-1)) {
                if (inLeft == 0)
                    break;
                continue;
            }
            if (errno == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            if (!lossy)
                return false;
            // Skip the whole character: a surrogate pair is one.
            std::size_t skip = sizeof(char16_t);
            // in points at the unit iconv could not convert.
            const char16_t unit = *reinterpret_cast<const char16_t*>(in);
            if (unit >= 0xD800 && unit <= 0xDBFF && inLeft >= 2 * sizeof(char16_t))
                skip = 2 * sizeof(char16_t);
            if (skip > inLeft)
                skip = inLeft;
            in += skip;
            inLeft -= skip;
            // Makes room for the '?' when the buffer is exactly full.
            if (done == out.size())
                out.resize(out.size() * 2 + 1);
            out[done++] = '?';
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (inLeft == 0)
                break;
        }
        out.resize(done);
        return true;
    }

} // namespace

// Reads the character set first if it has not been read yet.
const std::string& processCharset()
{
    state();
    return g_charset;
}

bool charsetIsUtf8()
{
    return state() == 1;
}

// Does not clear g_charset; the next read replaces it and bumps the generation, which makes every
// thread reopen its converters.
void resetCharset()
{
    std::lock_guard lock(g_charsetMutex);
    g_state.store(0, std::memory_order_release);
}

std::u16string toUnicode(std::string_view bytes)
{
    return charsetIsUtf8() ? utf8ToUnicode(bytes) : iconvToUnicode(bytes);
}

// Gives false when some character has no form in the character set.
bool fromUnicode(std::u16string_view text, std::string& out)
{
    return charsetIsUtf8() ? unicodeToUtf8(text, out, false) : iconvFromUnicode(text, out, false);
}

// Writes '?' for each character that cannot be encoded; a surrogate pair counts as one character.
std::string fromUnicodeLossy(std::u16string_view text)
{
    std::string out;
    if (charsetIsUtf8())
        unicodeToUtf8(text, out, true);
    else
        iconvFromUnicode(text, out, true);
    return out;
}

} // namespace rtl
