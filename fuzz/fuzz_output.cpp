#include "check.h"
#include "logic/outputline.h"
#include "reference.h"
#include "rtl/bytescan.h"
#include "rtl/stringlist.h"

#include <string>
#include <vector>

// Writes fields and fixed texts as an output line with one of the output delimiters, through the conversion's
// own writer (a record split from an input line, a column map) at every scan level, then reads the line back
// with that delimiter: the record must split into the very same fields.
extern "C" int LLVMFuzzerTestOneInput(const unsigned char* data, std::size_t size)
{
    static const char kDelimiters[] = { ',', ';', ':', '\t' };
    fuzz::Input in(data, size);
    const char d = kDelimiters[in.byte() % 4];
    const unsigned char kinds = in.byte(); // bit k: column k is a fixed text
    const unsigned char forms = in.byte(); // bit k: field k stands unquoted in the input line where it can

    std::vector<std::string> fields;
    while (!in.empty() && fields.size() < 32)
        fields.emplace_back(in.until('\x01'));
    if (fields.empty())
        fields.emplace_back();

    // The input line the record is split from (with the output's delimiter), the column map, and the line the
    // output rules give.
    std::string input;
    std::vector<std::int32_t> columns;
    std::vector<std::string> texts;
    std::string expected;
    for (std::size_t k = 0; k < fields.size(); ++k) {
        const std::string& field = fields[k];
        const bool fixed = k < 8 && ((kinds >> k) & 1);
        columns.push_back(fixed ? -1 : static_cast<std::int32_t>(k + 1));
        texts.push_back(fixed ? field : std::string());
        expected += (fixed ? ref::outputFixedText(field) : ref::outputField(field, d)) + d;
        if (k)
            input += d;
        const bool asItIs = k < 8 && ((forms >> k) & 1) && !field.empty() && field.front() != '"'
            && field.find(d) == std::string::npos;
        input += asItIs ? field : ref::quotedForm(field);
    }
    expected.pop_back();
    FUZZ_CHECK(ref::split(input, d) == fields, "reference split of the input line");
    const logic::ColumnMap map { columns, texts };
    const auto count = static_cast<std::int32_t>(fields.size());

    rtl::TStringList record;
    rtl::TStringList back;
    std::string line;
    for (const rtl::ScanLevel level : { rtl::ScanLevel::Plain, rtl::ScanLevel::Sse2, rtl::ScanLevel::Avx2 }) {
        if (rtl::setScanLevel(level) != level)
            continue;
        record.Delimiter = d;
        for (const bool findSpecial : { false, true }) {
            record.FindSpecial = findSpecial;
            record.setDelimitedText(input);
            FUZZ_CHECK(record.Count() == count, "field count of the input line");
            // Plain as the conversion finds it: the split saw no quote and the delimiters allow it.
            const bool plain = !record.holdsQuote() && logic::unquotedFieldsArePlain(input, d, d);
            for (const bool fast : { false, plain }) {
                line.clear();
                logic::appendColumns(line, record, map, 0, count, d, fast);
                logic::endLine(line);
                FUZZ_CHECK(line == expected, "output line");

                back.Delimiter = d;
                back.setDelimitedText(line);
                // A single empty field is written as the empty line, which is no record at all.
                if (fields.size() == 1 && fields[0].empty() && !(kinds & 1)) {
                    FUZZ_CHECK(line.empty() && back.Count() == 0, "lone empty field");
                    continue;
                }
                FUZZ_CHECK(back.Count() == count, "field count after the round trip");
                for (std::size_t k = 0; k < fields.size(); ++k)
                    FUZZ_CHECK(back[static_cast<long long>(k)] == fields[k], "field after the round trip");
            }
        }
    }
    rtl::setScanLevel(rtl::bestScanLevel());
    return 0;
}
