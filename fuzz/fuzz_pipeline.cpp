#include "check.h"
#include "logic/outputline.h"
#include "reference.h"
#include "rtl/bytescan.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// The path the program's bytes take: a file read through a buffer of 1 byte up, each line split in place
// (setBufferedText, which reads past the line), then the record written as an output line by a column map
// (which reads past each field). Every scan level runs the same input and each must match the slow rules.
// NODRELL_FUZZ_SCAN_LEVEL=plain, sse2 or avx2 keeps a run to one level.
namespace
{

struct PipelineLevels {
    std::vector<rtl::ScanLevel> levels;
};

const PipelineLevels& pipelineLevels()
{
    static const PipelineLevels chosen = [] {
        PipelineLevels p;
        const rtl::ScanLevel all[] = { rtl::ScanLevel::Plain, rtl::ScanLevel::Sse2, rtl::ScanLevel::Avx2 };
        const char* only = std::getenv("NODRELL_FUZZ_SCAN_LEVEL");
        const char* names[] = { "plain", "sse2", "avx2" };
        for (int k = 0; k < 3; ++k) {
            if (only && std::strcmp(only, names[k]) != 0)
                continue;
            // A level the processor lacks falls back to a lower one, which is run anyway.
            if (rtl::setScanLevel(all[k]) == all[k])
                p.levels.push_back(all[k]);
        }
        FUZZ_CHECK(!p.levels.empty(), "NODRELL_FUZZ_SCAN_LEVEL names no level this processor has");
        return p;
    }();
    return chosen;
}

std::size_t pipelineBuffer(unsigned char b)
{
    // Mostly the small sizes where lines and CR LF pairs straddle loads; now and then up to 128 KiB.
    return b < 200 ? std::size_t(1) + b : std::size_t(64) << ((b - 200) % 12);
}

// The output line the slow rules give for a record, or nothing when an entry names a field it lacks.
bool pipelineExpected(std::string& out, const std::vector<std::string>& fields,
    const std::vector<std::int32_t>& columns, const std::vector<std::string>& texts, std::int32_t first,
    std::int32_t count, char delimiter)
{
    for (std::int32_t k = first; k < count; ++k) {
        const std::size_t i = static_cast<std::size_t>(k);
        const std::int32_t e = i < columns.size() ? columns[i] : 0;
        if (e > 0) {
            if (static_cast<std::size_t>(e) > fields.size())
                return false;
            out += ref::outputField(fields[static_cast<std::size_t>(e) - 1], delimiter);
        } else if (e < 0) {
            out += ref::outputFixedText(texts[i]);
        } else {
            out += "\"\"";
        }
        out += delimiter;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const char kPipelineDelimiters[] = { ',', ';', ':', '\t' };
    fuzz::Input in(data, size);
    const std::size_t buffer = pipelineBuffer(in.byte());
    const unsigned char choice = in.byte();
    const char d = choice < 200 ? kPipelineDelimiters[choice % 4] : static_cast<char>(in.byte());
    const char out = kPipelineDelimiters[in.byte() % 4];
    // The column map: up to 8 entries, and a count that may run past them (unassigned columns).
    const std::size_t entries = in.byte() % 9;
    std::vector<std::int32_t> columns;
    std::vector<std::string> texts(entries);
    for (std::size_t k = 0; k < entries; ++k) {
        const unsigned char b = in.byte();
        columns.push_back(b >= 0x80 ? -1 : b % 13); // 0 unassigned, 1 to 12 a field, or a fixed text
        if (columns.back() < 0)
            texts[k] = std::string(in.until('\x01'));
    }
    const auto count = static_cast<std::int32_t>(entries + in.byte() % 3);
    const auto first = static_cast<std::int32_t>(in.byte() % (count + 1));
    const std::string_view content = in.rest();
    const logic::ColumnMap map { columns, texts };

    const std::string path = fuzz::memoryFile(content);
    const auto lines = ref::lines(content);

    const rtl::ScanLevel before = rtl::scanLevel();
    for (const rtl::ScanLevel level : pipelineLevels().levels) {
        rtl::setScanLevel(level);
        rtl::TextFile file(buffer);
        FUZZ_CHECK(file.openReadBytes(path) == 0, "open");
        rtl::TStringList record; // one for the whole file: it reuses its storage from line to line
        record.Delimiter = d;
        std::string line;
        for (const std::string& expectedLine : lines) {
            FUZZ_CHECK(!file.eof(), "eof before the last line");
            const std::string_view got = file.readLine();
            FUZZ_CHECK(got == expectedLine, "line");
            record.setBufferedText(got);
            const auto fields = ref::split(expectedLine, d);
            FUZZ_CHECK(record.Count() == static_cast<int>(fields.size()), "field count");
            for (std::size_t i = 0; i < fields.size(); ++i)
                FUZZ_CHECK(record[static_cast<long long>(i)] == fields[i], "field");

            // The line is appended to, not started afresh, as the conversion appends to a line begun earlier.
            const std::string start = line.substr(0, line.size() % 5);
            std::string expected = start;
            const bool fits = pipelineExpected(expected, fields, columns, texts, first, count, out);
            // Plain as the conversion finds it: the split saw no quote and the delimiters allow it.
            const bool plain = !record.holdsQuote() && logic::unquotedFieldsArePlain(got, d, out);
            for (const bool fast : { false, plain }) {
                line = start;
                bool raised = false;
                try {
                    logic::appendColumns(line, record, map, first, count, out, fast);
                } catch (const rtl::EStringListError&) {
                    raised = true;
                }
                FUZZ_CHECK(raised == !fits, "a field the record lacks");
                if (fits)
                    FUZZ_CHECK(line == expected, "output line");
            }
        }
        FUZZ_CHECK(file.eof(), "eof after the last line");
        file.close();
    }
    rtl::setScanLevel(before);
    return 0;
}
