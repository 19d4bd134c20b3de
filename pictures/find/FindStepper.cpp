/*
 * Keeps the hits, their output lines and the current index in step; the index is -1 exactly when
 * there are no hits.
 */
#include "pictures/find/FindStepper.h"

#include <utility>

void CFindStepper::Clear() {
  m_hits.clear();
  m_lines.clear();
  m_current = -1;
}

void CFindStepper::SetHits(std::vector<FindResult> hits, std::vector<int> lines) {
  m_hits = std::move(hits);
  m_lines = std::move(lines);
  // Gives each hit a line entry: missing ones become -1, surplus ones are dropped.
  m_lines.resize(m_hits.size(), -1);
  m_current = m_hits.empty() ? -1 : 0;
}

int CFindStepper::LineOf(int index) const {
  return index >= 0 && size_t(index) < m_lines.size() ? m_lines[size_t(index)] : -1;
}

int CFindStepper::Next() {
  if (m_hits.empty()) return -1;
  // With three hits, index 2 goes on to 0.
  m_current = m_current + 1 >= int(m_hits.size()) ? 0 : m_current + 1;
  return m_current;
}

int CFindStepper::Previous() {
  if (m_hits.empty()) return -1;
  m_current = m_current - 1 < 0 ? int(m_hits.size()) - 1 : m_current - 1;
  return m_current;
}
