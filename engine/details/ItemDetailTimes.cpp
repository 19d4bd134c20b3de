#include "engine/details/ItemDetailTimes.h"

#include "engine/base/WideString.h"
#include "engine/details/ItemDetails.h"

void ItemDetailTimes::Add(const uint8_t* image) {
  ReadDetailKey(image, 2 * kDetailNameUnits, key_);
  rows_.emplace_back(key_, DetailLastWrite(image));
}

void ItemDetailTimes::Finish() {
  // A deposit written here is in name order with one record per name: one pass shows it.
  bool ordered = true;
  for (size_t i = 1; i < rows_.size() && ordered; ++i) ordered = CompareNoCase(rows_[i - 1].first, rows_[i].first) < 0;
  if (ordered) return;
  std::vector<std::u16string> keys;
  keys.reserve(rows_.size());
  for (const auto& row : rows_) keys.push_back(row.first);
  ItemDetailTimeList sorted;
  for (uint32_t position : DetailKeyOrder(keys)) sorted.push_back(std::move(rows_[position]));
  rows_ = std::move(sorted);
}
