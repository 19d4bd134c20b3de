/*
 * Turns a rule and the view's state into a yes or no; every rule but kAlways also needs an open
 * archive, so a leftover selection cannot enable a command.
 */
#include "browsers/models/BrowseCommandRules.h"

bool IsCommandEnabled(EnableRule rule, const BrowseState& state) {
  switch (rule) {
    case EnableRule::kAlways: return true;
    case EnableRule::kArchiveOpen: return state.archiveOpen;
    case EnableRule::kRowsSelected: return state.archiveOpen && state.selectedRows > 0;
    case EnableRule::kNodeSelected: return state.archiveOpen && state.nodeSelected;
    case EnableRule::kNotAtRoot: return state.archiveOpen && !state.currentIsRoot;
    case EnableRule::kNodeNotRoot: return state.archiveOpen && state.nodeSelected && !state.selectedIsRoot;
  }
  return false;
}
