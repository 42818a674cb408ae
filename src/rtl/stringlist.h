#pragma once

#include "rtl/growbuffer.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rtl
{

// A field index outside a record: "List index (%d) out of bounds".
class EStringListError : public std::runtime_error
{
public:
    explicit EStringListError(long long index);
};

// A record: the fields of one line, split by Delimiter with QuoteChar quoting. Only strict splitting exists.
// Fields are views into storage that the list reuses from line to line.
class TStringList
{
public:
    char Delimiter = ',';
    char QuoteChar = '"';
    // Whether the split notes which fields in the quoted form hold QuoteChar or Delimiter (quotedForm's
    // `special`); it costs the split a little per field, which only a writer of the fields wants to pay.
    bool FindSpecial = false;

    // Replaces every field with the fields of the line. The fields stay valid until the next call, whatever
    // becomes of the bytes the line was given in.
    void setDelimitedText(std::string_view line);
    // The same for a line followed by kReadAhead bytes that may be read (TextFile::readLine's lines are), so
    // that the copy and the scan are one pass.
    void setBufferedText(std::string_view line);
    void Clear();
    // The number of fields a line followed by kReadAhead readable bytes splits into when it holds no
    // QuoteChar, found without splitting it; -1 when it holds one. The list's fields stay as they are.
    long long unquotedFieldCount(std::string_view line) const;
    // True when the last line given held QuoteChar.
    bool holdsQuote() const noexcept { return m_quoted; }
    int Count() const noexcept { return static_cast<int>(m_count); }
    // Each field is followed by at least this many bytes of the list's storage that may be read.
    static constexpr std::size_t kFieldReadAhead = 16;
    static constexpr std::size_t kFormReadAhead = 64;
    // Throws EStringListError for an index below 0 or not below Count().
    std::string_view operator[](long long index) const
    {
        const Field& f = field(index);
        if (f.length & kDoubled) [[unlikely]]
            return undouble(f);
        return std::string_view(m_storage.data() + f.offset, f.length & kLength);
    }
    // The field as the line wrote it when it was quoted with each of its quotes doubled, enclosing quotes
    // included ("a""b" for a"b, "x,y" for x,y); the empty view for a field written any other way. Throws as
    // operator[] does. The form lies in the copy of the line, so kFormReadAhead bytes from its start may be read
    // whatever its length.
    std::string_view quotedForm(long long index) const
    {
        bool special;
        return quotedForm(index, special);
    }
    // quotedForm, and in `special` whether the field holds QuoteChar or Delimiter: known for a line split with
    // FindSpecial set, false otherwise and for the empty view.
    std::string_view quotedForm(long long index, bool& special) const
    {
        const Field& f = field(index);
        special = false;
        if (!(f.length & kQuotedForm))
            return {};
        special = (f.length & kSpecial) != 0;
        return std::string_view(m_storage.data() + f.offset - 1, (f.length & kLength) + 2);
    }

private:
    friend struct SplitPaths;
    struct Field {
        std::size_t offset;
        std::size_t length; // and the flags below
    };
    // The field's bytes still hold each quote doubled: they are made single when the field is first asked for,
    // since a check never asks and an output that quotes the same way takes quotedForm instead.
    static constexpr std::size_t kDoubled = std::size_t(1) << 63;
    // A quoted field in the quoted form: its quotes stand right before and after its bytes.
    static constexpr std::size_t kQuotedForm = std::size_t(1) << 62;
    // A field in the quoted form that holds QuoteChar or Delimiter, as the split saw while marking the bytes
    // inside quotes, so that an output joined by the same delimiter knows without a look that it must enclose it.
    static constexpr std::size_t kSpecial = std::size_t(1) << 61;
    static constexpr std::size_t kLength = kSpecial - 1;

    const Field& field(long long index) const
    {
        if (index < 0 || static_cast<unsigned long long>(index) >= m_count)
            throwIndexError(index);
        return m_fields.data()[index];
    }
    std::string_view undouble(const Field& f) const;
    [[noreturn]] static void throwIndexError(long long index);
    char* reserveStorage(std::size_t size);
    void growFields(std::size_t needed);
    void push(std::size_t offset, std::size_t length)
    {
        if (m_count == m_fields.capacity())
            growFields(m_count + 1);
        m_fields.data()[m_count++] = Field { offset, length };
    }

    // A copy of the line, 64 spare bytes, then the quoted fields that had doubled quotes; never shrinks. A field
    // made single on demand goes to m_undoubled and its entry changes, hence `mutable`.
    mutable GrowBuffer<char> m_storage;
    std::string m_scratch; // only for a line that is one of this list's own fields
    mutable GrowBuffer<Field> m_fields; // the first m_count entries are the fields
    mutable std::size_t m_undoubled = 0;
    std::size_t m_count = 0;
    bool m_quoted = false;
};

} // namespace rtl
