#pragma once
// The hit list of a find dialog and its current hit: what Find All leaves and Find Next and Find Previous
// step through, wrapping at both ends. Each hit remembers the output-pane line that Find All added for it.
#include <cstddef>
#include <vector>

#include "browsers/output/FindResult.h"

class CFindStepper {
 public:
  // Find All's start: no hits, no current hit.
  void Clear();
  // Find All's end: the lines it handed to the output pane, each with the line index the pane gave it (-1:
  // refused); the first hit becomes current, nothing is selected yet.
  void SetHits(std::vector<FindResult> hits, std::vector<int> lines);

  bool Empty() const { return m_hits.empty(); }
  size_t Count() const { return m_hits.size(); }
  int Current() const { return m_current; }
  const FindResult& Hit(size_t index) const { return m_hits.at(index); }
  // The output line of a hit; -1 when the pane refused it or the index is outside the list.
  int LineOf(int index) const;

  // The hit after (before) the current one, wrapping; it becomes current. -1 without hits.
  int Next();
  int Previous();

 private:
  std::vector<FindResult> m_hits;
  std::vector<int> m_lines;
  int m_current = -1;
};
