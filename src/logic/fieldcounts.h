#pragma once

#include <cstdint>
#include <vector>

namespace logic
{

// How many records have each field count, in the order in which the counts first appear. A file has few
// distinct counts, so a linear search beats any map; the last hit is tried first since records of one file
// mostly share their count.
class FieldCounts
{
public:
    struct Row {
        std::int32_t fields;
        std::int64_t records;
    };

    void enter(std::int32_t fields)
    {
        if (m_last < m_rows.size() && m_rows[m_last].fields == fields) {
            ++m_rows[m_last].records;
            return;
        }
        enterSlow(fields);
    }
    const std::vector<Row>& rows() const noexcept { return m_rows; }

private:
    void enterSlow(std::int32_t fields);

    std::vector<Row> m_rows;
    std::size_t m_last = 0;
};

} // namespace logic
