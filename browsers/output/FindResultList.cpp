/*
 * Keeps the result lines in a vector whose positions are the line indexes, with a selection flag
 * per line that copying, opening and deleting go by. Deleting moves later lines down, so an index
 * returned by Add holds only until an earlier line goes.
 */
#include "browsers/output/FindResultList.h"

#include <algorithm>

size_t FindResultList::Add(std::u16string_view folderPath, std::u16string_view depositName,
                           std::u16string_view shownText) {
  Line line;
  line.text = shownText;
  line.record = std::make_unique<FindResult>(
      FindResult{std::u16string(folderPath), std::u16string(depositName), std::u16string(shownText)});
  lines_.push_back(std::move(line));
  return lines_.size() - 1;
}

std::vector<size_t> FindResultList::SelectedIndexes() const {
  std::vector<size_t> out;
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].selected) out.push_back(i);
  return out;
}

void FindResultList::SelectAll() {
  for (Line& line : lines_) line.selected = true;
}

void FindResultList::InvertSelection() {
  for (Line& line : lines_) line.selected = !line.selected;
}

std::u16string FindResultList::CopyText() const {
  std::u16string out;
  for (const Line& line : lines_) {
    if (!line.selected) continue;
    out += line.record ? line.record->shownText : line.text;
    out += u"\r\n";
  }
  return out;
}

std::vector<std::u16string> FindResultList::OpenPaths() const {
  std::vector<std::u16string> out;
  for (const Line& line : lines_)
    if (line.selected && line.record && !line.record->folderPath.empty()) out.push_back(line.record->FullPath());
  return out;
}

std::vector<size_t> FindResultList::DeleteSelected() {
  std::vector<size_t> removed = SelectedIndexes();
  std::reverse(removed.begin(), removed.end());
  for (size_t index : removed) lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index));
  return removed;
}

// Pointers obtained from Record dangle after this, and CopyText falls back on each line's own
// text.
void FindResultList::ClearRecords() {
  for (Line& line : lines_) line.record.reset();
}

void FindResultList::ClearAll() {
  ClearRecords();
  lines_.clear();
}
