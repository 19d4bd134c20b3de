#pragma once
// The order of the deposit lists. Folders come first when ascending and last when descending; then the key of
// the sort column decides, and equal keys fall back to the name, so every column gives one stable order.
#include "browsers/models/DepositRow.h"
#include "browsers/models/ListColumnLayout.h"

struct SortState {
  ListColumn column = ListColumn::kName;
  bool ascending = true;

  // A header click: the same column again turns an ascending sort descending; anything else sorts ascending.
  void ClickColumn(ListColumn clicked) {
    ascending = !(clicked == column && ascending);
    column = clicked;
  }
  // The sort commands: that column, ascending, never toggled.
  void SortBy(ListColumn chosen) {
    column = chosen;
    ascending = true;
  }
};

// Negative, zero or positive.
int CompareDepositRows(const DepositRow& a, const DepositRow& b, const SortState& sort);
