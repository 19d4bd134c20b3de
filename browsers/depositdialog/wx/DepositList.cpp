/*
 * Fills and sorts a list control from a map of entry details. Fill keeps one row per entry shown
 * and stores the row's index as the item's data, so sorting moves the items while the rows stay
 * put. Entries start with a default picture, and their stored bytes wait in a queue that the
 * control's idle events work off in short slices. Attach has to come first, as the other steps use
 * the control it stores. After SetView, Fill has to run again, because the columns, the cell size
 * and the queued image numbers belong to the view that was filled.
 */
#include "browsers/depositdialog/wx/DepositList.h"

#include <chrono>
#include <ctime>

#include "browsers/depositdialog/DepositFilterEntries.h"
#include "browsers/depositdialog/wx/DepositDialogPictures.h"
#include "app/properties/AttributeTexts.h"
#include "engine/ItemName.h"
#include "engine/WideString.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr uint8_t kHiddenAttribute = 0x08;
// Column titles: name, size, type, write time, creation time, attributes.
constexpr uint32_t kColumnTitles[kDepositListColumns] = {102, 142, 563, 108, 429, 308};

long StyleOf(DepositListView view) {
  switch (view) {
    case DepositListView::kSmallIcons: return wxLC_SMALL_ICON;
    case DepositListView::kList: return wxLC_LIST;
    case DepositListView::kDetails: return wxLC_REPORT;
    case DepositListView::kLargeThumbnails: break;
  }
  return wxLC_ICON;
}

// Local time; the text is empty when the time cannot be converted.
std::u16string TimeText(uint64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm local{};
  char text[128];
  if (!localtime_r(&t, &local) || std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local) == 0) return {};
  return Utf8ToUtf16(text);
}

wxListColumnFormat FormatOf(int format) {
  return format == 1 ? wxLIST_FORMAT_RIGHT : format == 2 ? wxLIST_FORMAT_CENTRE : wxLIST_FORMAT_LEFT;
}

// Compares instead of subtracting, since the difference of two 64-bit sizes or times need not fit
// an int.
template <class T>
int Order(T a, T b) {
  return a < b ? -1 : (a > b ? 1 : 0);
}

struct SortContext {
  const std::vector<CDepositList::Row>* rows;
  int column;
  bool ascending;
};

// The control passes the two items' data, which are indexes into the rows, not their places in the
// list.
int wxCALLBACK CompareItems(wxIntPtr a, wxIntPtr b, wxIntPtr data) {
  const auto* context = reinterpret_cast<const SortContext*>(data);
  return CompareDepositRows((*context->rows)[size_t(a)], (*context->rows)[size_t(b)], context->column,
                            context->ascending);
}

}  // namespace

std::u16string CDepositList::Row::Text(size_t column) const {
  switch (column) {
    case 0: return name;
    case 1: return Utf8ToUtf16(std::to_string(size));
    case 2: return typeName;
    case 3: return TimeText(modified);
    case 4: return TimeText(created);
    case 5: return FormatAttributeLetters(attributes);
    default: return {};
  }
}

// The folder test comes before the column and is negated with the rest, so descending order puts
// folders last. Equal sizes or times give 0, with no fallback to the name. Names that differ in
// case alone still get a fixed order: "Abc" comes before "abc" when ascending.
int CompareDepositRows(const CDepositList::Row& a, const CDepositList::Row& b, int column, bool ascending) {
  int result;
  if (a.IsFolder() != b.IsFolder())
    result = a.IsFolder() ? -1 : 1;
  else if (column == 1)
    result = Order(a.size, b.size);
  else if (column == 3)
    result = Order(a.modified, b.modified);
  else if (column == 4)
    result = Order(a.created, b.created);
  else if ((result = CompareNoCase(a.name, b.name)) == 0)
    result = Order(a.name, b.name);
  return ascending ? result : -result;
}

void CDepositList::Attach(wxListCtrl* list, bool multiSelect) {
  m_list = list;
  long style = m_list->GetWindowStyleFlag();
  if (multiSelect)
    style &= ~wxLC_SINGLE_SEL;
  else
    style |= wxLC_SINGLE_SEL;
  style &= ~wxLC_EDIT_LABELS;
  m_list->SetWindowStyleFlag(style);
  // The handlers hold `this`, so this object must outlive the control's events. RequestMore keeps
  // idle events coming while pictures wait; without it decoding would pause until the next user
  // input.
  m_list->Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
    if (DecodePending(20)) event.RequestMore();
    event.Skip();
  });
  m_list->Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
    // The event gives the place among the shown columns. With the type column hidden, place 2 is
    // column 3, the write time.
    if (event.GetColumn() >= 0 && size_t(event.GetColumn()) < m_shownColumns.size())
      ClickColumn(int(m_shownColumns[size_t(event.GetColumn())]));
  });
}

void CDepositList::Fill(ItemDetailMap& details, std::u16string_view pattern, bool hideReadOnly, int zoom,
                        int32_t thumbnailFormat) {
  m_list->Freeze();
  m_list->ClearAll();
  m_rows.clear();
  m_pending.clear();
  m_nextPending = 0;
  m_thumbnailFormat = thumbnailFormat;
  const bool large = m_view == DepositListView::kLargeThumbnails;
  // Zoom 3 gives cells of 96 x 72; the other views use 16 x 16 whatever the zoom.
  m_cell = large ? wxSize(32 * zoom, 24 * zoom) : wxSize(16, 16);
  m_thumbnails.Create(32 * zoom, 24 * zoom, false, large ? int(details.size()) : 0);
  m_icons.Create(16, 16, false, large ? 0 : int(details.size()));
  wxImageList& images = large ? m_thumbnails : m_icons;
  const wxBitmap placeholders[] = {DepositCellPicture({}, thumbnailFormat, !large, false, m_cell.x, m_cell.y),
                                   DepositCellPicture({}, thumbnailFormat, !large, true, m_cell.x, m_cell.y)};
  // Columns exist only in the details view.
  const bool withColumns = m_view == DepositListView::kDetails;
  m_shownColumns.clear();
  for (size_t c = 0; withColumns && c < kDepositListColumns; ++c) {
    if (c != 0 && !m_columns[c].shown) continue;
    m_list->InsertColumn(long(m_shownColumns.size()), LoadResString(kColumnTitles[c]), FormatOf(m_columns[c].format),
                         m_columns[c].width);
    m_shownColumns.push_back(c);
  }
  for (auto& [key, record] : details) {
    const std::u16string name = record.Name();
    const uint8_t attributes = record.Attributes();
    if ((attributes & kHiddenAttribute) || IsReservedItemName(name)) continue;
    if (!PassesDepositFilter(name, attributes, pattern, hideReadOnly)) continue;
    const bool folder = (attributes & 0x10) != 0;
    // Each entry gets its own copy of the placeholder, because DecodePending later replaces the
    // image at this number and a shared one would change other entries too.
    const int image = images.Add(placeholders[folder]);
    std::vector<uint8_t>& picture = large ? record.thumbnail : record.icon;
    // The bytes are moved out of `details`, so filling the same view again from the same map finds
    // no stored pictures.
    if (!picture.empty()) m_pending.push_back({image, std::move(picture), folder});
    const long item = m_list->InsertItem(m_list->GetItemCount(), ToWx(name), image);
    // The row is added just below, so the present size is its index.
    m_list->SetItemData(item, long(m_rows.size()));
    m_rows.push_back({name, record.TypeName(), record.Size(), record.CreationTime(), record.LastWriteTime(),
                      attributes});
    // Place 0 is the label set by InsertItem. Outside the details view no columns are shown and
    // the loop does nothing.
    for (size_t place = 1; place < m_shownColumns.size(); ++place)
      m_list->SetItem(item, long(place), ToWx(m_rows.back().Text(m_shownColumns[place])));
  }
  // SetImageList leaves ownership with this object, so both image lists must live as long as the
  // control uses them.
  m_list->SetImageList(&m_thumbnails, wxIMAGE_LIST_NORMAL);
  m_list->SetImageList(&m_icons, wxIMAGE_LIST_SMALL);
  Sort();
  m_list->Thaw();
}

// Decodes at least one picture even when the budget is 0, so repeated calls always come to an end.
// The time is checked between pictures, and a slow one can overrun the budget.
bool CDepositList::DecodePending(int budgetMs) {
  if (PendingPictures() == 0) return false;
  wxImageList& images = m_view == DepositListView::kLargeThumbnails ? m_thumbnails : m_icons;
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(budgetMs);
  do {
    PendingPicture& next = m_pending[m_nextPending++];
    images.Replace(next.image, DepositCellPicture(next.bytes, m_thumbnailFormat,
                                                  m_view != DepositListView::kLargeThumbnails, next.folder, m_cell.x,
                                                  m_cell.y));
    // Swapping with an empty vector frees the bytes now; the queue entry itself stays until the
    // next Fill.
    std::vector<uint8_t>().swap(next.bytes);
  } while (PendingPictures() > 0 && std::chrono::steady_clock::now() < end);
  m_list->Refresh();
  return PendingPictures() > 0;
}

void CDepositList::SetView(DepositListView view) {
  m_view = view;
  m_list->SetSingleStyle(wxLC_MASK_TYPE, false);
  m_list->SetSingleStyle(StyleOf(view), true);
}

// Clicking column 1 twice sorts by size ascending, then descending; clicking column 3 after that
// starts ascending again.
void CDepositList::ClickColumn(int column) {
  if (column == m_sortColumn) {
    m_ascending = !m_ascending;
  } else {
    m_sortColumn = column;
    m_ascending = true;
  }
  Sort();
}

// Changes the direction alone; the items move at the next Sort or Fill.
void CDepositList::ReverseSort() { m_ascending = !m_ascending; }

void CDepositList::Sort() {
  // The context can live on the stack because SortItems finishes before it returns.
  SortContext context{&m_rows, m_sortColumn, m_ascending};
  m_list->SortItems(CompareItems, reinterpret_cast<wxIntPtr>(&context));
}

// `item` must be from 0 to Count() - 1; the index is not checked.
const CDepositList::Row& CDepositList::RowAt(long item) const { return m_rows[size_t(m_list->GetItemData(item))]; }

std::vector<std::u16string> CDepositList::NamesInOrder() const {
  std::vector<std::u16string> names;
  for (long i = 0; i < Count(); ++i) names.push_back(RowAt(i).name);
  return names;
}

std::vector<long> CDepositList::SelectedItems() const {
  std::vector<long> items;
  // -1 both starts the search before the first item and reports its end, so the result is in
  // display order and empty without a selection.
  for (long i = m_list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); i != -1;
       i = m_list->GetNextItem(i, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
    items.push_back(i);
  return items;
}
