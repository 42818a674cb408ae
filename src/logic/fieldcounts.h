#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace logic
{

// How many records have each field count, in the order in which the counts first appear. The last hit is
// tried first, since records of one file mostly share their count; otherwise a count's row is found in
// constant time, through a table indexed by the count for the usual small counts and a hash map beyond, so
// that a file with thousands of counts costs no more per record than a clean one.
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
        if (fields >= 0 && static_cast<std::size_t>(fields) < m_small.size() && m_small[fields] != 0) {
            m_last = m_small[fields] - 1;
            ++m_rows[m_last].records;
            return;
        }
        enterSlow(fields);
    }
    // As many records of one field count at once, at least one.
    void enter(std::int32_t fields, std::int64_t records);
    const std::vector<Row>& rows() const noexcept { return m_rows; }

private:
    void enterSlow(std::int32_t fields);

    // Counts below this have their row in m_small, which grows to the largest such count seen.
    static constexpr std::int32_t kSmall = 4096;

    std::vector<Row> m_rows;
    std::size_t m_last = 0;
    std::vector<std::uint32_t> m_small; // row + 1 by field count; 0 for a count not seen yet
    std::unordered_map<std::int32_t, std::size_t> m_large; // row by field count, for the other counts
};

} // namespace logic
