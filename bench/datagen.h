#pragma once

#include <string>

namespace nodrellbench
{

// Writes the data files that are missing from dir: narrow.csv of `mb` MB, wide, quoted and dirty of a quarter
// of that, longline of a tenth; sample and sample-quoted, the first 100 MB (at most) of narrow and quoted; tiny,
// the first MB of narrow; and, whatever `mb`, manycounts and manycounts-friendly (69 MB of many field counts in
// two orders) and the window's own cases: hugefield (one field of 200 MB without a line end), emptyfields (a
// line of 1,000,000 empty fields), fixwide and fixwider (listings of 10,000 and 30,000 lines with room for as
// many fields). The content depends on nothing but the sizes.
int generateData(const std::string& dir, long mb);

// The file of more lines than a 32-bit count holds, made only when asked (4.3 GB): a header `a`, 2^31 + 100
// lines `1`, then one line `1,2`. Its cases are left out of the table while it is missing.
inline constexpr const char* kManyLinesKey = "manylines";
int generateManyLines(const std::string& dir);

} // namespace nodrellbench
