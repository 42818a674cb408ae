/*
 * Times reading and splitting every line of the narrow, wide, quoted and longline files with a
 * comma delimiter and double quotes. The field counts and the sizes of each line's last field are
 * summed and both totals are passed to nodrellbench::keep.
 */
#include "bench.h"
#include "rtl/stringlist.h"
#include "rtl/textfile.h"

#include <stdexcept>

namespace
{

// Reads every line and splits it, as the load, the check and the conversion do.
void splitFile(const std::string& path)
{
    rtl::TextFile file;
    if (file.openReadBytes(path) != 0)
        throw std::runtime_error("cannot open " + path);
    rtl::TStringList record;
    record.Delimiter = ',';
    record.QuoteChar = '"';
    std::size_t fields = 0;
    std::size_t bytes = 0;
    while (!file.eof()) {
        record.setBufferedText(file.readLine());
        const int count = record.Count();
        fields += static_cast<std::size_t>(count);
        // A line that splits into no fields has no last field, so record[count - 1] would ask for
        // index -1.
        if (count > 0)
            bytes += record[count - 1].size();
    }
    file.close();
    nodrellbench::keep(fields);
    nodrellbench::keep(bytes);
}

} // namespace

NODRELL_BENCH_CASE("split-narrow", "narrow", splitFile);
NODRELL_BENCH_CASE("split-wide", "wide", splitFile);
NODRELL_BENCH_CASE("split-quoted", "quoted", splitFile);
NODRELL_BENCH_CASE("split-longline", "longline", splitFile);
