/*
 * Keeps the pictures around the current one in a single array split by a level, so undo and redo
 * only swap pointers.
 */
#include "pictures/document/UndoRing.h"

#include <algorithm>

void CUndoRing::Push(std::unique_ptr<CPicture> previous) {
  if (level_ >= kMaxUndoLevels) {
    // The oldest picture rotates to the back and is freed there, leaving slot 7 for the new one.
    std::rotate(slots_.begin(), slots_.begin() + 1, slots_.end());
    slots_.back().reset();
    level_ = kMaxUndoLevels - 1;
  }
  for (int i = level_; i < kMaxUndoLevels; ++i) slots_[i].reset();
  if (previous && previous->IsValid()) slots_[level_++] = std::move(previous);
}

bool CUndoRing::Undo(std::unique_ptr<CPicture>& current) {
  if (!CanUndo()) return false;
  // From level 3, undo leaves the current picture in slot 2, where redo finds it.
  std::swap(current, slots_[--level_]);
  return true;
}

bool CUndoRing::Redo(std::unique_ptr<CPicture>& current) {
  if (!CanRedo()) return false;
  std::swap(current, slots_[level_++]);
  return true;
}

void CUndoRing::Clear() {
  for (auto& slot : slots_) slot.reset();
  level_ = 0;
}
