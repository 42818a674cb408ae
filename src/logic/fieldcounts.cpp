/*
 * Implements the two out-of-line paths of FieldCounts: the bulk entry, and the slow lookup that
 * finds or makes a count's row when neither the last hit nor the small table has it.
 */
#include "fieldcounts.h"

#include <algorithm>

namespace logic
{

void FieldCounts::enter(std::int32_t fields, std::int64_t records)
{
    enter(fields);
    // enter(fields) has added one record and pointed m_last at the row, so records - 1 more makes
    // the full amount; for example, 5 records add 1, then 4.
    m_rows[m_last].records += records - 1;
}

void FieldCounts::enterSlow(std::int32_t fields)
{
    std::size_t row = m_rows.size();
    if (fields >= 0 && fields < kSmall) {
        const auto at = static_cast<std::size_t>(fields);
        if (at >= m_small.size())
            m_small.resize(std::min(static_cast<std::size_t>(kSmall), std::max(at + 1, 2 * m_small.size())), 0);
        if (m_small[at] != 0)
            row = m_small[at] - 1;
        else
            m_small[at] = static_cast<std::uint32_t>(row + 1);
    } else {
        row = m_large.try_emplace(fields, row).first->second;
    }
    if (row == m_rows.size())
        m_rows.push_back({ fields, 1 });
    else
        ++m_rows[row].records;
    m_last = row;
}

} // namespace logic
