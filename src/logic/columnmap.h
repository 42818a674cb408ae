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

// The column map, indexed by output column (0-based here): columns[k] > 0 takes input column columns[k]
// (1-based), 0 leaves the output column unassigned, < 0 writes the fixed text texts[k].
struct ColumnMap {
    std::vector<std::int32_t> columns;
    std::vector<std::string> texts;

    // Sizes both arrays to `count` entries and clears every entry, old ones included.
    void reset(std::size_t count)
    {
        columns.assign(count, 0);
        texts.assign(count, std::string());
    }
    // Entries past the map are unassigned, so a column count above the map's length writes empty columns.
    std::int32_t entry(std::int64_t k) const noexcept
    {
        return k >= 0 && static_cast<std::size_t>(k) < columns.size() ? columns[static_cast<std::size_t>(k)] : 0;
    }
    std::string_view fixedText(std::int64_t k) const noexcept
    {
        return k >= 0 && static_cast<std::size_t>(k) < texts.size()
            ? std::string_view(texts[static_cast<std::size_t>(k)])
            : std::string_view();
    }
};

// Tests the selection cell of input column `icolumn` (0-based) and records it in the map when it is
// accepted. Returns the message when the cell is rejected; then nothing is recorded. `maxcolumns` is the
// column count; the map's length is the number of preview columns.
std::optional<std::string> checkSelectionCell(
    std::int32_t icolumn, std::string_view cell, columnmode mode, std::int32_t maxcolumns, ColumnMap& map);

} // namespace logic
