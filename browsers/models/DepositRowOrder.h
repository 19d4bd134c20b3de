#pragma once
// The order of the deposit lists. Folders come first when ascending and last when descending; then the key of
// the sort column decides, and equal keys fall back to the name, so every column gives one stable order.
#include <cstdint>
#include <string_view>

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

// What a row is sorted by; the texts belong to whoever made the keys.
struct RowSortKeys {
  bool folder = false;
  uint64_t size = 0, modified = 0, created = 0;
  uint8_t attributes = 0;
  std::u16string_view typeName;
  std::string_view collationKey;  // of the name (see NameCollation.h)
  std::u16string_view name;
};

// Negative, zero or positive.
int CompareDepositRows(const RowSortKeys& a, const RowSortKeys& b, const SortState& sort);
