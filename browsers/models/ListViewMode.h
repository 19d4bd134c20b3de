#pragma once
// How a deposit list shows its rows; the values are the list styles' low two bits the commands set.
enum class ListViewMode : int { kLargeThumb = 0, kDetail = 1, kSmallIcon = 2, kList = 3 };

// The mode a view-mode command (32773, 32775, 59410, 59411) chooses; false for another command.
inline bool ListViewModeOfCommand(int commandId, ListViewMode& mode) {
  switch (commandId) {
    case 32773: mode = ListViewMode::kLargeThumb; return true;
    case 32775: mode = ListViewMode::kSmallIcon; return true;
    case 59410: mode = ListViewMode::kList; return true;
    case 59411: mode = ListViewMode::kDetail; return true;
    default: return false;
  }
}
