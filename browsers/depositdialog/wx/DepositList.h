#pragma once
// The entry list of the deposit dialog: the dialog folder's deposits and folders with their thumbnails (large
// view) or icons, in one of four views, sorted by a column. Drives the list control the dialog template made.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <wx/imaglist.h>
#include <wx/listctrl.h>

#include "engine/ItemDetails.h"

enum class DepositListView { kLargeThumbnails, kSmallIcons, kList, kDetails };

// One of the six columns of the details view (name, size, type, write time, creation time, attributes) as the
// settings give it: shown, alignment (0 left, 1 right, 2 centre) and width in pixels.
struct DepositListColumn {
  bool shown = false;
  int format = 0;
  int width = 80;
};
inline constexpr size_t kDepositListColumns = 6;

class CDepositList {
 public:
  struct Row {
    std::u16string name;
    std::u16string typeName;
    uint64_t size = 0;
    uint64_t created = 0;
    uint64_t modified = 0;
    uint8_t attributes = 0;
    std::u16string Text(size_t column) const;
    bool IsFolder() const { return (attributes & 0x10) != 0; }
  };

  void Attach(wxListCtrl* list, bool multiSelect);
  // The details view's columns; the name column is always shown.
  void SetColumns(const std::array<DepositListColumn, kDepositListColumns>& columns) { m_columns = columns; }
  wxListCtrl* Control() const { return m_list; }

  // Shows the entries of `details` that pass the type pattern (and the read-only rule), hidden entries and
  // the archive's own stores left out, with pictures `zoom` times 32 x 24 in the large view. The stored
  // pictures are taken from `details` and decoded while the program is idle; until then an entry shows the
  // default picture.
  void Fill(ItemDetailMap& details, std::u16string_view pattern, bool hideReadOnly, int zoom,
            int32_t thumbnailFormat);
  // Decodes waiting pictures for about `budgetMs`; true when some still wait.
  bool DecodePending(int budgetMs);
  size_t PendingPictures() const { return m_pending.size() - m_nextPending; }
  void SetView(DepositListView view);
  DepositListView View() const { return m_view; }

  // A click on a column (0 name, 1 size, 2 type, 3 write time, 4 creation time, 5 attributes): the same column
  // again turns the order round, another sorts by it ascending.
  void ClickColumn(int column);
  void ReverseSort();
  int SortColumn() const { return m_sortColumn; }
  bool Ascending() const { return m_ascending; }
  // Puts the items in the current order without filling again.
  void Sort();

  // The row of a list item, in display order.
  const Row& RowAt(long item) const;
  long Count() const { return m_list ? m_list->GetItemCount() : 0; }
  std::vector<std::u16string> NamesInOrder() const;
  std::vector<long> SelectedItems() const;

 private:
  wxListCtrl* m_list = nullptr;
  DepositListView m_view = DepositListView::kLargeThumbnails;
  struct PendingPicture {
    int image;
    std::vector<uint8_t> bytes;
    bool folder;
  };

  std::array<DepositListColumn, kDepositListColumns> m_columns = {
      {{true, 0, 120}, {true, 1, 80}, {true, 0, 80}, {true, 0, 80}, {false, 0, 80}, {false, 0, 80}}};
  std::vector<size_t> m_shownColumns;  // the list's columns by their place
  std::vector<Row> m_rows;  // by item data
  std::vector<PendingPicture> m_pending;
  size_t m_nextPending = 0;
  wxSize m_cell;
  int32_t m_thumbnailFormat = 0;
  wxImageList m_thumbnails, m_icons;
  int m_sortColumn = 0;
  bool m_ascending = true;
};

// The list's order of two rows: a folder before a deposit when ascending; column 1 by size, 3 by write time,
// 4 by creation time, any other by name (without case, then with it).
int CompareDepositRows(const CDepositList::Row& a, const CDepositList::Row& b, int column, bool ascending);
