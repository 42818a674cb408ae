/*
 * Writes the synthetic CSV files that the benchmark cases read, each to DIR/<key>.csv.
 * generateData walks a table of jobs, each pairing a file key and a target size with a body that
 * appends lines to a Writer's buffer, which is flushed in 4 MB chunks. generate writes each file
 * under a .part name and renames it only after a clean close, so an interrupted run leaves no
 * partial file under the final name. Any file already present with a non-zero size is skipped.
 * Each file gets a new Rng with a fixed starting state, so the same request always yields the same
 * contents.
 */
#include "datagen.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace nodrellbench
{

namespace
{

    // A 64-bit xorshift generator with shifts of 13, 7 and 17. Its starting state is non-zero,
    // which it needs, because a zero state stays zero.
    class Rng
    {
    public:
        std::uint64_t next()
        {
            m_state ^= m_state << 13;
            m_state ^= m_state >> 7;
            m_state ^= m_state << 17;
            return m_state;
        }
        // n must be above zero, since `% 0` is undefined.
        unsigned below(unsigned n) { return static_cast<unsigned>(next() % n); }

    private:
        std::uint64_t m_state = 0x9E3779B97F4A7C15ull;
    };

    // Lines go into a large buffer that is written out whenever it fills.
    class Writer
    {
    public:
        // O_TRUNC overwrites a .part file left over from an earlier run.
        explicit Writer(const std::string& path)
            : m_fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666))
        {
            if (m_fd < 0)
                throw std::runtime_error("cannot create " + path);
            // maybeFlush empties the buffer once it reaches kChunk, so the buffer only exceeds
            // kChunk by the last append and rarely needs to grow.
            m_buf.reserve(kChunk + 4096);
        }
        ~Writer()
        {
            if (m_fd >= 0)
                ::close(m_fd);
        }
        std::string& buf() { return m_buf; }
        // Counts both flushed and still-buffered bytes, so the bodies' size loops stop on time and
        // a file overshoots its target by less than one line.
        std::uint64_t written() const { return m_written + m_buf.size(); }
        void maybeFlush()
        {
            if (m_buf.size() >= kChunk)
                flush();
        }
        // The destructor only closes the file, so data reaches it only through finish. A body that
        // throws leaves its tail unwritten, and generate then never renames the .part file.
        void finish()
        {
            flush();
            if (::close(m_fd) != 0)
                throw std::runtime_error("close failed");
            m_fd = -1;
        }

    private:
        void flush()
        {
            const char* p = m_buf.data();
            std::size_t left = m_buf.size();
            while (left > 0) {
                // A partial write continues from where it stopped; 0 or an error throws.
                const ssize_t n = ::write(m_fd, p, left);
                if (n <= 0)
                    throw std::runtime_error("write failed");
                p += n;
                left -= static_cast<std::size_t>(n);
            }
            m_written += m_buf.size();
            m_buf.clear();
        }

        // 4 << 20 is 4,194,304 bytes.
        static constexpr std::size_t kChunk = std::size_t(4) << 20;
        int m_fd;
        std::string m_buf;
        std::uint64_t m_written = 0;
    };

    void word(std::string& out, Rng& rng, unsigned minLen, unsigned maxLen)
    {
        // The length falls in [minLen, maxLen]: 3 and 8 give below(6), so lengths 3 to 8. minLen
        // must not exceed maxLen.
        const unsigned len = minLen + rng.below(maxLen - minLen + 1);
        for (unsigned i = 0; i < len; ++i)
            out.push_back(static_cast<char>('a' + rng.below(26)));
    }

    void number(std::string& out, std::uint64_t value)
    {
        char tmp[24];
        // A 64-bit value has at most 20 digits, which fits in tmp.
        const int n = std::snprintf(tmp, sizeof tmp, "%llu", static_cast<unsigned long long>(value));
        out.append(tmp, static_cast<std::size_t>(n));
    }

    void amount(std::string& out, Rng& rng)
    {
        // Gives 0 to 99999, then two cents digits written by hand so that 5 cents is ".05", as in
        // 4217.05.
        number(out, rng.below(100000));
        out.push_back('.');
        const unsigned cents = rng.below(100);
        out.push_back(static_cast<char>('0' + cents / 10));
        out.push_back(static_cast<char>('0' + cents % 10));
    }

    void date(std::string& out, Rng& rng)
    {
        char tmp[16];
        // Years 2010 to 2024, months 1 to 12 and days 1 to 28, so every date is valid without
        // month lengths.
        std::snprintf(tmp, sizeof tmp, "20%02u-%02u-%02u", 10 + rng.below(15), 1 + rng.below(12), 1 + rng.below(28));
        out += tmp;
    }

    // Ten short columns: the common bank-export shape.
    void narrowLine(std::string& out, Rng& rng, std::uint64_t id, unsigned columns)
    {
        for (unsigned c = 0; c < columns; ++c) {
            if (c)
                out.push_back(',');
            // The column index modulo 10 picks the kind, so with 11 columns (the dirty file)
            // column 10 is an id again, and with 9 the last amount column is dropped.
            switch (c % 10) {
            case 0:
                number(out, id);
                break;
            case 1:
                date(out, rng);
                break;
            case 3:
            case 8:
                amount(out, rng);
                break;
            case 5:
                number(out, rng.below(100000));
                break;
            case 7:
                out.push_back(rng.below(2) ? 'Y' : 'N');
                break;
            default:
                word(out, rng, 3, 8);
            }
        }
        out.push_back('\n');
    }

    void wideLine(std::string& out, Rng& rng, std::uint64_t id)
    {
        number(out, id);
        // An id, then 59 more fields for 60 in all: c % 4 of 0 gives an integer, 1 an amount, and
        // 2 or 3 a word.
        for (unsigned c = 1; c < 60; ++c) {
            out.push_back(',');
            switch (c % 4) {
            case 0:
                number(out, rng.below(1000000));
                break;
            case 1:
                amount(out, rng);
                break;
            default:
                word(out, rng, 2, 7);
            }
        }
        out.push_back('\n');
    }

    // Every field quoted; many hold the delimiter or doubled quotes.
    void quotedLine(std::string& out, Rng& rng, std::uint64_t id)
    {
        for (unsigned c = 0; c < 8; ++c) {
            if (c)
                out.push_back(',');
            out.push_back('"');
            // Four field shapes. Shape 1 holds a comma and doubled quotes, such as "ab ""cdef"",
            // ok"; shape 0 holds an embedded ", ".
            switch (rng.below(4)) {
            case 0:
                word(out, rng, 3, 9);
                out += ", ";
                word(out, rng, 3, 9);
                break;
            case 1:
                word(out, rng, 2, 6);
                out += " \"\"";
                word(out, rng, 2, 8);
                out += "\"\", ok";
                break;
            case 2:
                // id + c keeps the numbers within one line distinct.
                number(out, id + c);
                break;
            default:
                word(out, rng, 4, 12);
            }
            out.push_back('"');
        }
        out.push_back('\n');
    }

    // A line of `fields` fields "x": the field counts of a file that is far from clean.
    void xLine(std::string& out, unsigned fields)
    {
        for (unsigned f = 0; f < fields; ++f) {
            if (f)
                out.push_back(',');
            out.push_back('x');
        }
        out.push_back('\n');
    }

    // Lines of 3000 down to 3 fields and ten million pairs of lines of 1 and 2 fields (69 MB, whatever the
    // size asked for): with the pairs last, each pair's counts sit behind three thousand others in the table.
    void manyCountsBody(Writer& w, bool pairsFirst)
    {
        const auto counts = [&w] {
            // 2998 lines, from 3000 fields down to 3. The loop ends when fields reaches 2, so the
            // unsigned counter never wraps.
            for (unsigned fields = 3000; fields >= 3; --fields) {
                xLine(w.buf(), fields);
                w.maybeFlush();
            }
        };
        if (!pairsFirst)
            counts();
        // Each pair is 6 bytes, so 60 MB in all. A line of f fields is 2f bytes, and the count
        // lines sum to about 9 MB, which makes the 69 MB.
        for (unsigned pair = 0; pair < 10000000; ++pair) {
            w.buf() += "x\nx,x\n";
            w.maybeFlush();
        }
        if (pairsFirst)
            counts();
    }

    void generate(const std::string& path, std::uint64_t bytes, const std::function<void(Writer&, Rng&)>& body)
    {
        const std::string temp = path + ".part";
        Writer w(temp);
        // A fresh generator per file, so a file's contents do not depend on which other files were
        // skipped as existing.
        Rng rng;
        (void)bytes;
        body(w, rng);
        w.finish();
        // The final name appears only after a complete write and close.
        if (::rename(temp.c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot rename " + temp);
    }

    bool exists(const std::string& path)
    {
        struct stat st;
        // An empty file counts as missing and is generated again.
        return ::stat(path.c_str(), &st) == 0 && st.st_size > 0;
    }

} // namespace

int generateData(const std::string& dir, long mb)
{
    // Anything below 1 MB, including a value strtol could not read, becomes 1.
    if (mb < 1)
        mb = 1;
    ::mkdir(dir.c_str(), 0777);
    const std::uint64_t mega = 1000000;
    // For mb = 1000: narrow is 1e9 bytes, quarter 250 MB, tenth 100 MB, sample 100 MB and
    // sampleQuoted 100 MB. For mb = 2, quarter and tenth are raised to their 1 MB floor.
    const std::uint64_t narrow = static_cast<std::uint64_t>(mb) * mega;
    const std::uint64_t quarter = std::max<std::uint64_t>(narrow / 4, mega);
    const std::uint64_t tenth = std::max<std::uint64_t>(narrow / 10, mega);
    const std::uint64_t sample = std::min<std::uint64_t>(narrow, 100 * mega);
    const std::uint64_t sampleQuoted = std::min<std::uint64_t>(quarter, 100 * mega);

    const auto narrowBody = [](Writer& w, Rng& rng, std::uint64_t bytes) {
        // The size is tested before each line, so the last line may cross the target.
        for (std::uint64_t id = 1; w.written() < bytes; ++id) {
            narrowLine(w.buf(), rng, id, 10);
            w.maybeFlush();
        }
    };
    const auto quotedBody = [](Writer& w, Rng& rng, std::uint64_t bytes) {
        for (std::uint64_t id = 1; w.written() < bytes; ++id) {
            quotedLine(w.buf(), rng, id);
            w.maybeFlush();
        }
    };

    struct Job {
        const char* key;
        std::uint64_t bytes;
        std::function<void(Writer&, Rng&, std::uint64_t)> body;
    };
    // sample and tiny use the same body and the same fresh generator as narrow, so each is the
    // start of the narrow file, cut at the first line that reaches its size.
    const Job jobs[] = {
        { "narrow", narrow, narrowBody },
        // The start of the narrow file, for slow peers and for memory on a small file.
        { "sample", sample, narrowBody },
        { "tiny", mega, narrowBody },
        { "wide", quarter,
            [](Writer& w, Rng& rng, std::uint64_t bytes) {
                for (std::uint64_t id = 1; w.written() < bytes; ++id) {
                    wideLine(w.buf(), rng, id);
                    w.maybeFlush();
                }
            } },
        { "quoted", quarter, quotedBody },
        { "sample-quoted", sampleQuoted, quotedBody },
        { "longline", tenth,
            [](Writer& w, Rng& rng, std::uint64_t bytes) {
                // A single line of comma-separated words that grows until the size is reached; its
                // only newline comes at the end.
                for (std::uint64_t id = 1; w.written() < bytes; ++id) {
                    if (id > 1)
                        w.buf().push_back(',');
                    word(w.buf(), rng, 3, 8);
                    w.maybeFlush();
                }
                w.buf().push_back('\n');
            } },
        { "manycounts", 69 * mega, [](Writer& w, Rng&, std::uint64_t) { manyCountsBody(w, false); } },
        { "manycounts-friendly", 69 * mega, [](Writer& w, Rng&, std::uint64_t) { manyCountsBody(w, true); } },
        { "dirty", quarter,
            [](Writer& w, Rng& rng, std::uint64_t bytes) {
                for (std::uint64_t id = 1; w.written() < bytes; ++id) {
                    // One line in a thousand has a field more or a field less.
                    const unsigned columns = id % 1000 == 0 ? (id % 2000 == 0 ? 11 : 9) : 10;
                    narrowLine(w.buf(), rng, id, columns);
                    w.maybeFlush();
                }
            } },
    };
    // The window's own limits: files whose size is set by what they test, not by `mb`.
    const auto fixListing = [](unsigned width) {
        // `a`, then one line of `width` fields, then `width` lines of two fields: every line but the first is
        // listed, and the listing has room for `width` fields per line.
        return [width](Writer& w, Rng&, std::uint64_t) {
            w.buf() += "a\n";
            for (unsigned i = 0; i < width; ++i)
                w.buf() += i ? ",x" : "x";
            w.buf().push_back('\n');
            for (unsigned i = 0; i < width; ++i) {
                w.buf() += "x,y\n";
                w.maybeFlush();
            }
        };
    };
    const Job screenJobs[] = {
        // One field of 200 MB with no line end: the header caption of the preview.
        { "hugefield", 200 * mega,
            [](Writer& w, Rng& rng, std::uint64_t bytes) {
                // Words separated by spaces, with no comma and no newline, until 200 MB.
                while (w.written() < bytes) {
                    word(w.buf(), rng, 3, 8);
                    w.buf().push_back(' ');
                    w.maybeFlush();
                }
            } },
        // A 1 MB line of 1,000,000 empty fields.
        { "emptyfields", mega,
            [](Writer& w, Rng&, std::uint64_t) {
                // 999999 commas separate 1,000,000 empty fields; with the newline the file is
                // exactly 1,000,000 bytes.
                w.buf().assign(999999, ',');
                w.buf().push_back('\n');
            } },
        { "fixwide", 60000, fixListing(10000) },
        { "fixwider", 180000, fixListing(30000) },
    };
    // Both tables are put into one list so that a single loop generates them.
    std::vector<const Job*> all;
    for (const auto& job : jobs)
        all.push_back(&job);
    for (const auto& job : screenJobs)
        all.push_back(&job);
    for (const Job* jobp : all) {
        const Job& job = *jobp;
        const std::string path = dir + "/" + job.key + ".csv";
        // An existing file is kept even when mb has changed; it must be deleted to be built at the
        // new size.
        if (exists(path))
            continue;
        std::fprintf(stderr, "generating %s (%.1f MB)\n", path.c_str(),
            static_cast<double>(job.bytes) / static_cast<double>(mega));
        try {
            generate(path, job.bytes, [&](Writer& w, Rng& rng) { job.body(w, rng, job.bytes); });
        } catch (const std::exception& e) {
            std::fprintf(stderr, "nodrell_bench: %s\n", e.what());
            // Stops at the first failure with status 1; files finished before it remain.
            return 1;
        }
    }
    return 0;
}

int generateManyLines(const std::string& dir)
{
    ::mkdir(dir.c_str(), 0777);
    const std::string path = dir + "/" + kManyLinesKey + ".csv";
    if (exists(path))
        return 0;
    // 2^31 + 100 is 2,147,483,748 lines, more than a signed 32-bit count holds. At 2 bytes each,
    // plus "a\n" and "1,2\n", the size is 2 * lines + 6.
    const std::uint64_t lines = (std::uint64_t(1) << 31) + 100;
    std::fprintf(stderr, "generating %s (%.1f MB)\n", path.c_str(), static_cast<double>(2 * lines + 6) / 1e6);
    try {
        // The byte count is 0 because this body sets its own length.
        generate(path, 0, [lines](Writer& w, Rng&) {
            w.buf() += "a\n";
            // A million lines at a time: one append per line would cost more than the write.
            std::string block;
            for (int i = 0; i < 1000000; ++i)
                block += "1\n";
            std::uint64_t left = lines;
            // 2,147,483,748 lines make 2147 full blocks, leaving 483,748 lines that the next
            // append takes as 2 * 483,748 bytes of the block.
            for (; left >= 1000000; left -= 1000000) {
                w.buf() += block;
                w.maybeFlush();
            }
            w.buf().append(block, 0, 2 * left);
            // The last line has two fields and comes after the line count has passed 2^31.
            w.buf() += "1,2\n";
        });
    } catch (const std::exception& e) {
        std::fprintf(stderr, "nodrell_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace nodrellbench
