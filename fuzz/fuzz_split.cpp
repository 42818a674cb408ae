#include "check.h"
#include "reference.h"
#include "rtl/stringlist.h"

// Splits a line into a record and compares the fields with the step-by-step rule; then splits a second line
// into the same list, since the list reuses its storage from line to line.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const char kDelimiters[] = { ',', ';', ':', '\t' };
    fuzz::Input in(data, size);
    const unsigned char choice = in.byte();
    const char d = choice < 200 ? kDelimiters[choice % 4] : static_cast<char>(in.byte());
    const std::string_view first = in.until('\n');
    const std::string_view second = in.rest();

    rtl::TStringList list;
    list.Delimiter = d;
    for (std::string_view line : { first, second, first }) {
        list.setDelimitedText(line);
        const auto expected = ref::split(line, d);
        FUZZ_CHECK(list.Count() == static_cast<int>(expected.size()), "field count");
        for (std::size_t i = 0; i < expected.size(); ++i)
            FUZZ_CHECK(list[static_cast<long long>(i)] == expected[i], "field");
        bool raised = false;
        try {
            (void)list[list.Count()];
        } catch (const rtl::EStringListError&) {
            raised = true;
        }
        FUZZ_CHECK(raised, "index past the record");
    }
    return 0;
}
