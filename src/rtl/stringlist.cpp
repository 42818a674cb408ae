#include "rtl/stringlist.h"

#include <cstring>

namespace rtl
{

EStringListError::EStringListError(long long index)
    : std::runtime_error("List index (" + std::to_string(index) + ") out of bounds")
{
}

// The line is copied once into m_storage, so the fields stay valid whatever the caller does with its buffer
// until the next call. Unquoted fields are offsets into that copy; a quoted field is unescaped in place,
// which only ever moves bytes to the left. Once the storage and the field vector have grown to the longest
// line seen, splitting allocates nothing.
void TStringList::setDelimitedText(std::string_view line)
{
    m_fields.clear();
    m_storage.assign(line.data(), line.size());
    char* const s = m_storage.data();
    const std::size_t n = m_storage.size();
    const char d = Delimiter;
    const char q = QuoteChar;
    std::size_t i = 0;
    bool first = true;
    while (i < n) {
        if (!first && s[i] == d) {
            ++i;
            if (i == n) {
                m_fields.emplace_back(n, 0);
                break;
            }
        }
        if (s[i] == q) {
            const std::size_t start = i + 1;
            std::size_t out = start;
            std::size_t j = start;
            for (;;) {
                const void* hit = j < n ? std::memchr(s + j, q, n - j) : nullptr;
                const std::size_t k = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : n;
                if (out != j)
                    std::memmove(s + out, s + j, k - j);
                out += k - j;
                if (k == n) { // no closing quote: the field takes the rest of the line
                    i = n;
                    break;
                }
                if (k + 1 < n && s[k + 1] == q) {
                    s[out++] = q;
                    j = k + 2;
                    continue;
                }
                i = k + 1;
                break;
            }
            m_fields.emplace_back(start, out - start);
        } else {
            const void* hit = std::memchr(s + i, d, n - i);
            const std::size_t e = hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - s) : n;
            m_fields.emplace_back(i, e - i);
            i = e;
        }
        first = false;
    }
}

void TStringList::Clear()
{
    m_fields.clear();
    m_storage.clear();
}

std::string_view TStringList::operator[](long long index) const
{
    if (index < 0 || index >= static_cast<long long>(m_fields.size()))
        throw EStringListError(index);
    const auto& f = m_fields[static_cast<std::size_t>(index)];
    return std::string_view(m_storage.data() + f.first, f.second);
}

} // namespace rtl
