#include "check.h"
#include "logic/outputline.h"
#include "reference.h"
#include "rtl/bytescan.h"
#include "rtl/stringlist.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Splits a line into a record at every scan level the processor has and compares the fields with the
// step-by-step rule, and the record written out as an output line with what its fields encode to; then splits a second
// line into the same list, since the list reuses its storage from line to line. The lines are split both as copies and
// where they lie with bytes after them, as the reader gives them.
namespace
{

// Output columns 1 to n in order.
const logic::ColumnMap& inOrder(std::size_t n)
{
    static logic::ColumnMap map;
    map.columns.resize(n);
    for (std::size_t k = 0; k < n; ++k)
        map.columns[k] = static_cast<std::int32_t>(k) + 1;
    return map;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const char kDelimiters[] = { ',', ';', ':', '\t' };
    fuzz::Input in(data, size);
    const unsigned char choice = in.byte();
    const char d = choice < 200 ? kDelimiters[choice % 4] : static_cast<char>(in.byte());
    const std::string_view first = in.until('\n');
    const std::string_view second = in.rest();
    const auto firstFields = ref::split(first, d);
    const auto secondFields = ref::split(second, d);

    std::string buffer;
    std::string output;
    std::string encoded;
    for (const rtl::ScanLevel level : { rtl::ScanLevel::Plain, rtl::ScanLevel::Sse2, rtl::ScanLevel::Avx2 }) {
        if (rtl::setScanLevel(level) != level)
            continue;
        rtl::TStringList list;
        list.Delimiter = d;
        for (const bool inPlace : { false, true }) {
            list.FindSpecial = inPlace;
            for (const auto& [line, expected] : { std::pair { first, &firstFields },
                     std::pair { second, &secondFields }, std::pair { first, &firstFields } }) {
                if (inPlace) {
                    // Bytes after the line that a scan reads and must ignore: quotes and delimiters.
                    buffer.assign(line);
                    for (std::size_t k = 0; k < rtl::kReadAhead; ++k)
                        buffer.push_back(k % 2 ? '"' : d);
                    list.setBufferedText(std::string_view(buffer.data(), line.size()));
                } else {
                    list.setDelimitedText(line);
                }
                FUZZ_CHECK(list.Count() == static_cast<int>(expected->size()), "field count");
                // Written out before any field is read, the record gives what its fields encode to.
                for (const char out : { ',', ';' }) {
                    output.clear();
                    logic::appendColumns(
                        output, list, inOrder(expected->size()), 0, static_cast<std::int32_t>(expected->size()), out);
                    encoded.clear();
                    for (const std::string& field : *expected)
                        encoded += ref::outputField(field, out) + out;
                    FUZZ_CHECK(output == encoded, "output of the record");
                }
                for (std::size_t i = 0; i < expected->size(); ++i) {
                    const std::string_view form = list.quotedForm(static_cast<long long>(i));
                    FUZZ_CHECK(form.empty() || form == ref::quotedForm((*expected)[i]), "quoted form");
                    bool special = false;
                    if (!list.quotedForm(static_cast<long long>(i), special).empty() && list.FindSpecial) {
                        const std::string& field = (*expected)[i];
                        const bool holds = field.find('"') != std::string::npos || field.find(d) != std::string::npos;
                        FUZZ_CHECK(special == holds, "quote or delimiter in a quoted field");
                    }
                }
                for (std::size_t i = 0; i < expected->size(); ++i)
                    FUZZ_CHECK(list[static_cast<long long>(i)] == (*expected)[i], "field");
                FUZZ_CHECK(list.holdsQuote() == (line.find('"') != std::string_view::npos), "quote seen");
                bool raised = false;
                try {
                    (void)list[list.Count()];
                } catch (const rtl::EStringListError&) {
                    raised = true;
                }
                FUZZ_CHECK(raised, "index past the record");
            }
        }
    }
    rtl::setScanLevel(rtl::bestScanLevel());
    return 0;
}
