#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logic
{

// Which column-mode radio button is on; the selection cells are read differently in each.
enum class columnmode { all, select, homebank };

// The column map, indexed by output column: icolumns[k] > 0 takes input column icolumns[k], 0 leaves the
// output column unassigned, < 0 writes the fixed text scolumns[k].
struct columnmapref {
    std::vector<std::int32_t>& icolumns;
    std::vector<std::string>& scolumns;
};

// Sizes both arrays to `count` entries and clears every entry, old ones included.
void resetColumnMap(columnmapref map, std::size_t count);

// Tests the selection cell of input column `icolumn` (0-based) and records it in the map when it is
// accepted. Returns the message when the cell is rejected; then nothing is recorded. `maxcolumns` is the
// column count; the map's length is the number of preview columns.
std::optional<std::string> checkSelectionCell(
    std::int32_t icolumn, std::string_view cell, columnmode mode, std::int32_t maxcolumns, columnmapref map);

} // namespace logic
