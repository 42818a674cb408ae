#include "rtl/textfile.h"

#include "rtl/bytescan.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rtl
{

namespace
{

    // Codes for using a file in the wrong state; they show as unknown run-time errors.
    constexpr int kNotOpen = 103;
    constexpr int kNotForInput = 104;
    constexpr int kNotForOutput = 105;

    // Bytes after the buffer's capacity, so that a 64-byte step that starts inside it stays inside the vector,
    // and a line ending at the buffer's end still has its read-ahead bytes.
    constexpr std::size_t kPad = 64;
    static_assert(kPad >= kReadAhead);

    // Where LF and CR stand among words * 64 bytes from s, one word per 64 bytes, bit 0 for the first byte.
    template <ScanLevel L> inline void terminatorMasksWith(const char* s, std::size_t words, std::uint64_t* out)
    {
        for (std::size_t w = 0; w < words; ++w)
            out[w] = Scan64<L>::either(s + 64 * w, '\n', '\r');
    }

#ifdef NODRELL_SCAN_X86
    __attribute__((target("avx2"), flatten)) void terminatorMasksAvx2(
        const char* s, std::size_t words, std::uint64_t* out)
    {
        terminatorMasksWith<ScanLevel::Avx2>(s, words, out);
    }
#endif

    inline void terminatorMasks(const char* s, std::size_t words, std::uint64_t* out)
    {
        switch (scanLevel()) {
#ifdef NODRELL_SCAN_X86
        case ScanLevel::Avx2:
            terminatorMasksAvx2(s, words, out);
            break;
        case ScanLevel::Sse2:
            terminatorMasksWith<ScanLevel::Sse2>(s, words, out);
            break;
#endif
        default:
            terminatorMasksWith<ScanLevel::Plain>(s, words, out);
        }
    }

    // A replaced file's pages are sent to the disk in steps of this size while it is written, so that the
    // fsync at its close finds little left to do.
    constexpr std::uint64_t kWritebackStep = std::uint64_t(8) << 20;

    // Writing past RLIMIT_FSIZE or into a closed pipe must fail the write, not end the process.
    void ignoreWriteSignals()
    {
        static std::once_flag once;
        std::call_once(once, [] {
            signal(SIGXFSZ, SIG_IGN);
            signal(SIGPIPE, SIG_IGN);
        });
    }

    int openFd(const std::string& path, int flags)
    {
        if (path.find('\0') != std::string::npos)
            return -ENOENT;
        int fd;
        do
            fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
        while (fd < 0 && errno == EINTR);
        return fd < 0 ? -errno : fd;
    }

    int openCode(int err)
    {
        const int code = ioCodeFromErrno(err);
        return code != 0 ? code : 2;
    }

} // namespace

std::string ioErrorText(int code)
{
    switch (code) {
    case 2:
        return "File not found";
    case 3:
        return "Invalid filename";
    case 4:
        return "Too many open files";
    case 5:
        return "Access denied";
    case 6:
        return "Invalid file handle";
    case 101:
        return "Disk Full";
    default: {
        char buf[64];
        std::snprintf(buf, sizeof buf, "Unknown Run-Time error : %3.3d", code);
        return buf;
    }
    }
}

int ioCodeFromErrno(int err)
{
    switch (err) {
    case ENOENT:
        return 2;
    case ENAMETOOLONG:
        return 3;
    case ENFILE:
    case EMFILE:
        return 4;
    case EACCES:
    case EISDIR:
    case EROFS:
    case EBUSY:
    case EEXIST:
    case ENOTDIR:
    case ENOTEMPTY:
        return 5;
    case EBADF:
        return 6;
    case EIO:
    case ENOSPC:
    case EPIPE:
        return 101;
    default:
        return err;
    }
}

EInOutError::EInOutError(int code)
    : std::runtime_error(ioErrorText(code))
    , m_code(code)
{
}

EInOutError::EInOutError(int code, const std::string& detail)
    : std::runtime_error(ioErrorText(code) + detail)
    , m_code(code)
{
}

TextFile::TextFile(std::size_t bufferSize)
    : m_buf((bufferSize ? bufferSize : 1) + kPad)
    , m_cap(bufferSize ? bufferSize : 1)
{
}

TextFile::~TextFile()
{
    discard();
}

void TextFile::discard() noexcept
{
    if (m_fd < 0)
        return;
    // Never finished: a new file is dropped and the target keeps what it held; a file written in place keeps
    // the lines written so far.
    if (m_writing && !m_replace.replaces()) {
        try {
            flush();
        } catch (const EInOutError&) {
        }
    }
    reset();
}

void TextFile::reset()
{
    if (m_replace.isOpen())
        m_replace.abandon();
    else if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_writing = false;
    m_pendingCR = false;
    m_pos = m_end = 0;
    m_lineSize = 0;
    m_written = m_writtenBack = 0;
}

int TextFile::openReadBytes(const std::string& path)
{
    reset();
    const int fd = openFd(path, O_RDONLY);
    if (fd < 0)
        return openCode(-fd);
    m_fd = fd;
    return 0;
}

int TextFile::openReplaceBytes(const std::string& target)
{
    reset();
    if (target.empty() || target.find('\0') != std::string::npos)
        return 2;
    ignoreWriteSignals();
    const int err = m_replace.open(target);
    if (err != 0)
        return openCode(err);
    m_fd = m_replace.fd();
    m_writing = true;
    return 0;
}

bool TextFile::fill()
{
    if (m_fd < 0)
        throw EInOutError(kNotOpen);
    if (m_writing)
        throw EInOutError(kNotForInput);
    for (;;) {
        const ssize_t got = ::read(m_fd, m_buf.data(), m_cap);
        if (got >= 0) {
            m_pos = 0;
            m_end = static_cast<std::size_t>(got);
            m_winValid = false;
            return got > 0;
        }
        if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)
            throw EInOutError(ioCodeFromErrno(errno));
    }
}

// A CR that ended the previous line at the end of a buffer load: its LF may open the next load.
void TextFile::settleCR()
{
    m_pendingCR = false;
    if (m_pos == m_end && !fill())
        return;
    if (m_buf[m_pos] == '\n')
        ++m_pos;
}

// The line is followed by kReadAhead set bytes, so that a scan reading past its end reads nothing undefined.
void TextFile::appendToLine(const char* data, std::size_t size)
{
    m_line.reserve(m_lineSize + size + kReadAhead);
    if (size)
        std::memcpy(m_line.data() + m_lineSize, data, size);
    m_lineSize += size;
    std::memset(m_line.data() + m_lineSize, 0, kReadAhead);
}

// The first LF or CR at or after m_pos, or m_end. Terminators are found for 8 KiB of the buffer at a time and
// kept as bit masks, so that a line costs a bit scan rather than a search of its own.
std::size_t TextFile::nextTerminator()
{
    std::size_t from = m_pos;
    for (;;) {
        if (!m_winValid || from < m_win || from >= m_win + 64 * m_winWords) {
            if (from >= m_end)
                return m_end;
            m_win = from & ~std::size_t(63);
            // Whole 64-byte steps; the buffer's spare bytes hold the last one's overhang.
            m_winWords = std::min(kWinWords, (m_end - m_win + 63) / 64);
            terminatorMasks(m_buf.data() + m_win, m_winWords, m_winMasks);
            const std::size_t last = m_win + 64 * (m_winWords - 1);
            if (m_end - last < 64)
                m_winMasks[m_winWords - 1] &= (std::uint64_t(1) << (m_end - last)) - 1;
            m_winValid = true;
        }
        std::size_t w = (from - m_win) / 64;
        std::uint64_t ahead = m_winMasks[w] & (~std::uint64_t(0) << ((from - m_win) % 64));
        while (!ahead && ++w < m_winWords)
            ahead = m_winMasks[w];
        if (ahead)
            return m_win + 64 * w + static_cast<std::size_t>(__builtin_ctzll(ahead));
        from = m_win + 64 * m_winWords;
        if (from >= m_end)
            return m_end;
    }
}

bool TextFile::eofSlow()
{
    if (m_fd < 0)
        throw EInOutError(kNotOpen);
    if (m_writing)
        throw EInOutError(kNotForInput);
    if (m_pendingCR)
        settleCR();
    return m_pos == m_end && !fill();
}

std::string_view TextFile::readLineSlow()
{
    if (m_fd < 0)
        throw EInOutError(kNotOpen);
    if (m_writing)
        throw EInOutError(kNotForInput);
    if (m_pendingCR)
        settleCR();
    bool spanning = false;
    for (;;) {
        if (m_pos == m_end && !fill())
            return spanning ? std::string_view(m_line.data(), m_lineSize) : std::string_view();
        const char* base = m_buf.data();
        const std::size_t avail = m_end - m_pos;
        std::size_t stop = nextTerminator();
        const bool byCR = stop < m_end && base[stop] == '\r';
        if (stop == m_end) {
            if (!spanning)
                m_lineSize = 0;
            appendToLine(base + m_pos, avail);
            spanning = true;
            m_pos = m_end;
            continue;
        }
        std::string_view line(base + m_pos, stop - m_pos);
        m_pos = stop + 1;
        if (byCR) {
            if (m_pos < m_end) {
                if (base[m_pos] == '\n')
                    ++m_pos;
            } else {
                m_pendingCR = true;
            }
        }
        if (!spanning)
            return line;
        appendToLine(line.data(), line.size());
        return std::string_view(m_line.data(), m_lineSize);
    }
}

void TextFile::writeLine(std::string_view line)
{
    if (m_fd < 0)
        throw EInOutError(kNotOpen);
    if (!m_writing)
        throw EInOutError(kNotForOutput);
    const std::size_t cap = m_cap;
    if (line.size() >= cap - m_end) {
        flush();
        if (line.size() >= cap) { // larger than the buffer: straight to the file
            writeAll(line.data(), line.size());
            line = std::string_view();
        }
    }
    if (!line.empty()) {
        std::memcpy(m_buf.data() + m_end, line.data(), line.size());
        m_end += line.size();
    }
    m_buf[m_end++] = '\n';
}

// A short write is continued, so that the call that cannot store anything reports why (a file size limit is
// not a full disk); a write that stores nothing without an error counts as a full disk.
void TextFile::writeAll(const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(m_fd, data, size);
        if (put > 0) {
            data += put;
            size -= static_cast<std::size_t>(put);
        } else if (put == 0) {
            throw EInOutError(101);
        } else if (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
            throw EInOutError(ioCodeFromErrno(errno));
        }
    }
}

void TextFile::flush()
{
    const std::size_t n = m_end;
    m_end = 0;
    if (n == 0)
        return;
    writeAll(m_buf.data(), n);
    m_written += n;
    if (m_replace.replaces() && m_written - m_writtenBack >= kWritebackStep) {
        // Only starts the writing; a failure shows at the fsync, so its result is not needed here.
        ::sync_file_range(m_fd, static_cast<off_t>(m_writtenBack), static_cast<off_t>(m_written - m_writtenBack),
            SYNC_FILE_RANGE_WRITE);
        m_writtenBack = m_written;
    }
}

void TextFile::close()
{
    if (m_fd < 0)
        return;
    const int fd = m_fd;
    const bool replacing = m_replace.isOpen();
    int code = 0;
    if (m_writing) {
        try {
            flush();
        } catch (const EInOutError& e) {
            code = e.code();
        }
    }
    m_fd = -1;
    m_writing = false;
    m_pendingCR = false;
    m_pos = m_end = 0;
    m_lineSize = 0;
    m_written = m_writtenBack = 0;
    if (replacing) {
        if (code != 0)
            m_replace.abandon();
        else if (const int err = m_replace.commit(); err != 0)
            code = ioCodeFromErrno(err);
        // A name the replacement could not take away again is the user's to remove.
        if (code != 0 && !m_replace.leftBehind().empty())
            throw EInOutError(code, " (left behind: " + m_replace.leftBehind() + ")");
    } else if (::close(fd) != 0 && code == 0 && errno != EINTR) {
        code = ioCodeFromErrno(errno);
    }
    if (code != 0)
        throw EInOutError(code);
}

bool sameFileBytes(const std::string& a, const std::string& b)
{
    if (a.find('\0') != std::string::npos || b.find('\0') != std::string::npos)
        return false;
    struct stat sa;
    struct stat sb;
    if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

} // namespace rtl
