#include "check.h"
#include "logic/outputline.h"
#include "reference.h"
#include "rtl/stringlist.h"

#include <string>
#include <vector>

// Builds an output line from fields and fixed texts with one of the output delimiters, then reads it back with
// that delimiter: the record must split into the very same fields.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const char kDelimiters[] = { ',', ';', ':', '\t' };
    fuzz::Input in(data, size);
    const char d = kDelimiters[in.byte() % 4];
    const unsigned char kinds = in.byte(); // bit k: column k is a fixed text

    std::vector<std::string> fields;
    while (!in.empty() && fields.size() < 32)
        fields.emplace_back(in.until('\x01'));
    if (fields.empty())
        fields.emplace_back();

    std::string line;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (k < 8 && ((kinds >> k) & 1))
            logic::appendFixedText(line, fields[k]);
        else
            logic::appendField(line, fields[k], d);
        line += d;
    }
    logic::endLine(line);

    rtl::TStringList back;
    back.Delimiter = d;
    back.setDelimitedText(line);
    // A single empty field is written as the empty line, which is no record at all.
    if (fields.size() == 1 && fields[0].empty() && !(kinds & 1)) {
        FUZZ_CHECK(line.empty() && back.Count() == 0, "lone empty field");
        return 0;
    }
    FUZZ_CHECK(back.Count() == static_cast<int>(fields.size()), "field count after the round trip");
    for (std::size_t k = 0; k < fields.size(); ++k)
        FUZZ_CHECK(back[static_cast<long long>(k)] == fields[k], "field after the round trip");
    FUZZ_CHECK(ref::split(line, d) == fields, "reference split of the written line");
    return 0;
}
