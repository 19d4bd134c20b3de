#pragma once
// When the browsers' commands are enabled. Every rule is one of a few states of the view; the update-UI
// handlers ask these, and the command handlers ask them again before they act (a key press is not gated by
// the update-UI pass).
#include <cstddef>

enum class EnableRule { kAlways, kArchiveOpen, kRowsSelected, kNodeSelected, kNotAtRoot, kNodeNotRoot };

struct BrowseState {
  bool archiveOpen = false;
  bool currentIsRoot = true;   // the archive's current folder is "\"
  size_t selectedRows = 0;     // list views
  bool nodeSelected = false;   // tree views
  bool selectedIsRoot = false; // the selected node is the root
};

bool IsCommandEnabled(EnableRule rule, const BrowseState& state);
