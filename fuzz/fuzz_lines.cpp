#include "check.h"
#include "reference.h"
#include "rtl/textfile.h"

#include <string>

// Reads a file through a buffer of 1 to 256 bytes, so that terminators, CR LF pairs and long lines fall across
// buffer loads, and compares the lines with a split of the whole file.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    fuzz::Input in(data, size);
    const std::size_t buffer = 1 + in.byte(); // 1 to 256: below, at and above any internal block of 64
    const unsigned char pattern = in.byte(); // when to ask eof() before a read
    const std::string_view content = in.rest();

    const std::string path = fuzz::memoryFile(content);

    const auto expected = ref::lines(content);
    rtl::TextFile file(buffer);
    FUZZ_CHECK(file.openReadBytes(path) == 0, "open");
    std::size_t k = 0;
    for (;;) {
        // Sometimes read without asking eof() first: a read at the end must give the empty line.
        const bool ask = (pattern >> (k % 8)) & 1;
        if (ask || k >= expected.size()) {
            const bool eof = file.eof();
            FUZZ_CHECK(eof == (k >= expected.size()), "eof");
            if (eof)
                break;
        }
        const std::string_view line = file.readLine();
        FUZZ_CHECK(line == expected[k], "line");
        ++k;
    }
    FUZZ_CHECK(file.readLine().empty(), "read past the end");
    FUZZ_CHECK(file.eof(), "eof after the end");
    file.close();
    return 0;
}
