#pragma once
// The undo and redo ring of a picture document: up to eight earlier pictures below the current one, and the
// pictures undone above it until the next change.
#include <array>
#include <memory>

#include "imaging/Picture.h"

class CUndoRing {
 public:
  static constexpr int kMaxUndoLevels = 8;

  // Puts `previous` below the current picture, dropping the oldest when the ring is full. Drops every redo
  // picture, also when `previous` is null.
  void Push(std::unique_ptr<CPicture> previous);
  // Exchanges `current` with the picture below (undo) or above (redo) it; false when there is none.
  bool Undo(std::unique_ptr<CPicture>& current);
  bool Redo(std::unique_ptr<CPicture>& current);

  bool CanUndo() const { return level_ > 0; }
  bool CanRedo() const { return level_ < kMaxUndoLevels && slots_[level_] != nullptr; }
  int Level() const { return level_; }
  void Clear();

 private:
  std::array<std::unique_ptr<CPicture>, kMaxUndoLevels> slots_;
  int level_ = 0;  // slots below hold undo pictures, slots from it on redo pictures or null
};
