#pragma once

#include "rtl/growbuffer.h"
#include "rtl/replacefile.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rtl
{

// An I/O failure after a successful open: the code and text the user sees in the "Exception" box.
class EInOutError : public std::runtime_error
{
public:
    explicit EInOutError(int code);
    // The code's text followed by `detail`.
    EInOutError(int code, const std::string& detail);
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// 2 "File not found", 3 "Invalid filename", 4 "Too many open files", 5 "Access denied",
// 6 "Invalid file handle", 101 "Disk Full", else "Unknown Run-Time error : %3.3d".
std::string ioErrorText(int code);
// Maps a system errno to the code above (ENOSPC -> 101, EACCES -> 5, EFBIG -> 27, ...).
int ioCodeFromErrno(int err);

// A text file read or written line by line through a buffer. Opening returns a result code (0 when open);
// every later failure throws EInOutError. The destructor closes without throwing.
class TextFile
{
public:
    static constexpr std::size_t kDefaultBuffer = std::size_t(1) << 20;

    explicit TextFile(std::size_t bufferSize = kDefaultBuffer);
    ~TextFile();
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    // Paths are the bytes that name the file (the window makes them from a dialog's path); an empty path, or
    // one holding NUL, names no file.
    int openReadBytes(const std::string& path);
    // Opens `path` for writing as a plain overwrite would (a missing file is created 0666 less the umask),
    // refusing what that refuses, without truncating yet (see ReplaceFile). Where the lines go to a new file, a
    // successful close() puts it in place of `path` and a failed close(), or destruction without close(),
    // leaves `path` as it was; a file written in place keeps what reached it, and a file the open created is
    // removed again. A temporary name that the close could not remove again is named in the error's text.
    int openReplaceBytes(const std::string& path);

    // The next line without its terminator (LF, CR LF, lone CR). The view stays valid until the next call; the
    // kReadAhead bytes after it may be read too (TStringList::setBufferedText does).
    // At end of file it gives the empty line and consumes nothing.
    std::string_view readLine()
    {
        // A whole line inside the stretch whose terminators are known: a bit scan and no call.
        if (m_winValid && !m_writing && !m_pendingCR && m_pos < m_end && m_pos >= m_win) {
            const std::size_t rel = m_pos - m_win;
            std::size_t w = rel / 64;
            if (w < m_winWords) {
                std::uint64_t ahead = m_winMasks[w] & (~std::uint64_t(0) << (rel % 64));
                while (!ahead && ++w < m_winWords)
                    ahead = m_winMasks[w];
                if (ahead) {
                    const std::size_t stop = m_win + 64 * w + static_cast<std::size_t>(__builtin_ctzll(ahead));
                    const char* base = m_buf.data();
                    const std::string_view line(base + m_pos, stop - m_pos);
                    m_pos = stop + 1;
                    if (base[stop] == '\r') {
                        if (m_pos == m_end)
                            m_pendingCR = true;
                        else if (base[m_pos] == '\n')
                            ++m_pos;
                    }
                    return line;
                }
            }
        }
        return readLineSlow();
    }
    // True as soon as no byte is left to read.
    bool eof()
    {
        if (m_pos < m_end && !m_pendingCR && !m_writing && m_fd >= 0)
            return false;
        return eofSlow();
    }
    // The bytes as they are, then one LF.
    void writeLine(std::string_view line);
    // Flushes a file open for writing, then releases it. Throws on a failed flush or close.
    void close();
    // Releases the file without a word, as the destructor does: lines of a file written in place are flushed
    // where they can be, and a file that was to replace its output is left as a failed close() leaves it.
    void discard() noexcept;
    bool isOpen() const noexcept { return m_fd >= 0; }

private:
    std::string_view readLineSlow();
    bool fill(); // reads more bytes into the buffer; false at end of file
    void flush();
    void writeAll(const char* data, std::size_t size);
    void settleCR();
    bool eofSlow();
    std::size_t nextTerminator();
    void appendToLine(const char* data, std::size_t size);
    void reset(); // releases whatever is open, without a word

    int m_fd = -1;
    bool m_writing = false;
    ReplaceFile m_replace; // holds the file while it is open for writing
    bool m_pendingCR = false; // a CR ended the last line and its LF may start the next buffer load
    std::vector<char> m_buf; // m_cap bytes of data, then a few spare bytes for wide loads
    std::size_t m_cap;
    // Terminator bits of the buffer bytes from m_win on, one word per 64 bytes: m_winWords words while
    // m_winValid. A stretch is scanned at once so that a line costs a bit scan, not a call.
    static constexpr std::size_t kWinWords = 128;
    std::size_t m_win = 0;
    std::size_t m_winWords = 0;
    bool m_winValid = false;
    std::uint64_t m_winMasks[kWinWords];
    std::size_t m_pos = 0;
    std::size_t m_end = 0;
    std::uint64_t m_written = 0; // bytes written to the file so far
    std::uint64_t m_writtenBack = 0; // of these, the bytes whose writeback was started
    GrowBuffer<char> m_line; // holds a line that spans buffer loads
    std::size_t m_lineSize = 0;
};

// True when both paths (bytes, as for opening) name one existing file (same device and inode), whatever their
// spelling.
bool sameFileBytes(const std::string& a, const std::string& b);

} // namespace rtl
