#pragma once
// The rows of a list that were cut (or are about to be deleted), shown dimmed until the next refill or Escape.
#include <cstddef>
#include <vector>

class CutMarks {
public:
    void Mark(const std::vector<size_t>& rows)
    {
        m_cut.clear();
        for (size_t row : rows) {
            if (row >= m_cut.size()) m_cut.resize(row + 1, 0);
            m_cut[row] = 1;
        }
    }
    void Clear() { m_cut.clear(); }
    bool IsCut(size_t row) const { return row < m_cut.size() && m_cut[row]; }
    bool Any() const { return !m_cut.empty(); }

private:
    std::vector<char> m_cut;
};
