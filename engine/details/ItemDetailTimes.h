#pragma once
// The last-write times of a folder's records taken from its record table alone: a search by date needs
// nothing else of the details, neither the records' pictures nor a place in the detail cache.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// Name and last-write time of each record.
using ItemDetailTimeList = std::vector<std::pair<std::u16string, uint64_t>>;

class ItemDetailTimes {
 public:
  void Clear() { rows_.clear(); }
  void Reserve(size_t records) { rows_.reserve(records); }
  // The next record image (768 bytes) in the deposit's order.
  void Add(const uint8_t* image);
  // After the last Add: the rows under the records' keys in name order, where a later record of a name
  // replaces an earlier one (as the records' map keeps them).
  void Finish();
  size_t Size() const { return rows_.size(); }
  ItemDetailTimeList& Rows() { return rows_; }

 private:
  ItemDetailTimeList rows_;
  std::u16string key_;  // reused by every Add
};
