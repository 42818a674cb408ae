#include "fieldcounts.h"

namespace logic
{

void FieldCounts::enterSlow(std::int32_t fields)
{
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].fields == fields) {
            ++m_rows[i].records;
            m_last = i;
            return;
        }
    }
    m_rows.push_back({ fields, 1 });
    m_last = m_rows.size() - 1;
}

} // namespace logic
