#pragma once
// The lines of one result list of the output pane, without a window: each line's text, its selection and the
// hit it names. The list owns the hits; a line may have none (after ClearRecords), and then it can be copied
// but not opened.
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/output/FindResult.h"

class FindResultList {
 public:
  // Appends a line showing `shownText` and keeping a copy of the hit; its index.
  size_t Add(std::u16string_view folderPath, std::u16string_view depositName, std::u16string_view shownText);

  size_t Count() const { return lines_.size(); }
  const std::u16string& Text(size_t index) const { return lines_.at(index).text; }
  // Null for a line without a hit.
  const FindResult* Record(size_t index) const { return lines_.at(index).record.get(); }

  bool IsSelected(size_t index) const { return lines_.at(index).selected; }
  void SetSelected(size_t index, bool selected) { lines_.at(index).selected = selected; }
  std::vector<size_t> SelectedIndexes() const;  // ascending
  void SelectAll();
  void InvertSelection();

  // The selected lines in order, each followed by CR LF (a line's hit text, or its own text without one);
  // empty when nothing is selected.
  std::u16string CopyText() const;
  // The archive paths of the selected hits in order; lines without a hit or without a folder are skipped.
  std::vector<std::u16string> OpenPaths() const;

  // Removes the selected lines with their hits; the removed indexes, highest first, so that a display
  // removing them in that order never shifts a line still to go.
  std::vector<size_t> DeleteSelected();
  // Frees every hit; the lines stay.
  void ClearRecords();
  // Every hit freed and every line removed.
  void ClearAll();

 private:
  struct Line {
    std::u16string text;
    std::unique_ptr<FindResult> record;
    bool selected = false;
  };
  std::vector<Line> lines_;
};
