#pragma once
// The rows of one deposit list, their display order and the row last opened. Filled from the engine's details
// read without pictures; shared by the deposit list's Detail table and its thumbnail control, and by the
// archive's own open and save dialog. A folder of many deposits is held packed: the names and the collation
// keys in one buffer each, each folder path and type name once.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "app/helpers/MediaKinds.h"
#include "browsers/models/DepositRow.h"
#include "browsers/models/DepositRowOrder.h"
#include "engine/details/ItemDetailSummary.h"

class ArchiveFileSystem;

class DepositListModel {
 public:
  // Rows of `folder` (one trailing "\"), without hidden entries (attribute 0x08, the special deposits and the
  // kinds `show` hides), in the current sort order. False, with the rows kept, when the folder cannot be read.
  bool Fill(ArchiveFileSystem& fs, std::u16string_view folder, const ShowKinds& show);
  // The same, of those rows only the ones `keep` takes (a type pattern, say).
  using RowFilter = std::function<bool(const DepositRow& row)>;
  bool Fill(ArchiveFileSystem& fs, std::u16string_view folder, const ShowKinds& show, const RowFilter& keep);
  // Rows made by the caller (lists of items from several folders); sorted as usual.
  void SetRows(std::vector<DepositRow> rows);
  // No rows, as when no archive is open.
  void Clear();

  // Sorting keeps the rows; only the display order changes.
  void Sort();
  void ClickColumn(ListColumn column);
  void SortBy(ListColumn column);
  const SortState& Sorting() const { return m_sort; }

  size_t Count() const { return m_order.size(); }
  // A copy of the row at display position `index` (below Count()).
  DepositRow At(size_t index) const;
  // Parts of that row, without copying it.
  std::u16string_view Name(size_t index) const { return NameOf(m_rows[m_order[index]]); }
  bool IsFolder(size_t index) const { return (m_rows[m_order[index]].attributes & kRowFolderAttribute) != 0; }
  uint32_t IconLength(size_t index) const { return m_rows[m_order[index]].iconLength; }
  std::u16string Path(size_t index) const;
  // Display position of the row of that name (compared exactly), or -1.
  long Find(std::u16string_view name) const;
  // The same, looked for first at `hint`, where the row was when it was asked for.
  long FindNear(size_t hint, std::u16string_view name) const;
  // Display positions of the rows of those names that are listed (the first of each name), in the order of `names`.
  std::vector<size_t> FindEach(const std::vector<std::u16string>& names) const;
  const std::u16string& Folder() const { return m_folder; }
  // Changes whenever the rows change, so views can drop what they made of the old ones.
  uint64_t Generation() const { return m_generation; }

  // The text of a row in a column, as the Detail table shows it.
  std::u16string CellText(size_t index, ListColumn column) const;

  // The deposit last opened from this list, by path: it is found again after refills and sorts.
  void SetLastOpened(std::u16string path) { m_lastOpened = std::move(path); }
  void ForgetLastOpened() { m_lastOpened.clear(); }
  const std::u16string& LastOpened() const { return m_lastOpened; }
  // Display position of the last opened deposit, or -1 when none was opened or it is no longer listed.
  long LastOpenedIndex() const;
  // The row Previous (Next) opens from the last opened one, or -1 when there is none in that direction.
  long SteppedIndex(bool next) const;

 private:
  struct StoredRow {
    uint64_t size, created, modified, accessed;
    uint32_t nameAt, nameLength;  // in m_names
    uint32_t keyAt, keyLength;    // in m_keys
    uint32_t folder, typeName;    // in m_folders, m_typeNames
    uint32_t thumbnailLength, iconLength;
    uint8_t attributes;
  };
  class Builder;

  std::u16string_view NameOf(const StoredRow& row) const { return {m_names.data() + row.nameAt, row.nameLength}; }
  RowSortKeys SortKeysOf(const StoredRow& row) const;
  void Take(Builder&& built);

  std::vector<StoredRow> m_rows;
  std::u16string m_names;
  std::string m_keys;
  std::vector<std::u16string> m_folders, m_typeNames;
  std::vector<uint32_t> m_order;
  std::u16string m_folder;
  SortState m_sort;
  std::u16string m_lastOpened;
  uint64_t m_generation = 0;
};

// The row of one child of `folder` (one trailing "\").
DepositRow RowFromSummary(std::u16string folder, const ItemDetailSummary& detail);
DepositRow RowFromView(std::u16string folder, const ItemDetailView& detail);

// Size, time and attribute texts of the lists.
std::u16string ListSizeText(uint64_t size);
std::u16string ListTimeText(uint64_t secondsSince1970);
