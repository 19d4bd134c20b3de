#include "browsers/views/DepositDetailList.h"
#include "browsers/editing/InPlaceLabelEdit.h"

#include <wx/settings.h>
#include <wx/utils.h>

#include <algorithm>
#include <cstdlib>

#include <wx/artprov.h>

#include "browsers/views/ListPictureDecoder.h"
#include "platform/wx/ResourceText.h"

namespace {

constexpr int kDetailIconSize = 16;
constexpr int kFileIcon = 0, kFolderIcon = 1;

}  // namespace

CDepositDetailList::CDepositDetailList(wxWindow* parent, wxWindowID id, const DepositListModel& model)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxBORDER_NONE),
      m_model(model)
{
    Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent& event) {
        // The event names the row clicked or focused, not the first selected one.
        long row = event.GetIndex();
        if (row >= 0 && size_t(row) < m_model.Count() && m_onActivate) m_onActivate(size_t(row));
    });
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        if (!m_wantedIcons.empty() && DecodeIcons(32)) event.RequestMore();
        event.Skip();
    });
    ResetIcons();
    // A double click opens the row its first press was on, in the rows of that press; when a refill came in
    // between (a folder opened), the second press only selects what lies there now.
    if (wxWindow* rows = RowsWindow()) {
        auto nameAt = [this](const wxPoint& point, long& row) {
            int flags = 0;
            row = HitTest(point, flags);
            return row >= 0 && size_t(row) < m_model.Count() ? m_model.At(size_t(row)).name : std::u16string();
        };
        rows->Bind(wxEVT_LEFT_DOWN, [this, nameAt](wxMouseEvent& event) {
            long row = -1;
            m_downName = nameAt(event.GetPosition(), row);
            m_downGeneration = m_model.Generation();
            m_downPoint = wxGetMousePosition();
            m_dragPending = row >= 0;
            if (row >= 0 && m_onClick) m_onClick(size_t(row));
            event.Skip();
        });
        // The list itself asks for a drag after a few motion events, however short: the drag begins here
        // instead, once the pointer has gone past the desktop's drag threshold, once per press on a row.
        rows->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
            if (m_dragPending && event.LeftIsDown()) BeginDragPastThreshold();
            event.Skip();
        });
        rows->Bind(wxEVT_LEFT_UP, [this](wxMouseEvent& event) {
            m_dragPending = false;
            event.Skip();
        });
        rows->Bind(wxEVT_LEFT_DCLICK, [this, nameAt](wxMouseEvent& event) {
            long row = -1;
            const std::u16string name = nameAt(event.GetPosition(), row);
            if (row >= 0 && m_downGeneration == m_model.Generation() && name == m_downName) {
                event.Skip();
                return;
            }
            SelectOnly(row);
            m_downName = name;
            m_downGeneration = m_model.Generation();
        });
    }
    Bind(wxEVT_LIST_COL_CLICK, [this](wxListEvent& event) {
        int column = event.GetColumn();
        if (column >= 0 && size_t(column) < m_columns.size() && m_onColumnClick)
            m_onColumnClick(m_columns[size_t(column)].column);
    });
}

void CDepositDetailList::BeginDragPastThreshold()
{
    const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X));
    const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y));
    const wxPoint moved = wxGetMousePosition() - m_downPoint;
    if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
    m_dragPending = false;
    if (m_onBeginDrag) m_onBeginDrag();
}

wxWindow* CDepositDetailList::RowsWindow()
{
    // The generic list draws its rows in a child window of its own (the header is another); its mouse events
    // never reach the list itself. The type is private to the toolkit, so the child is found by its address.
    for (wxWindow* child : GetChildren())
        if (static_cast<void*>(child) == static_cast<void*>(m_mainWin)) return child;
    return nullptr;
}

void CDepositDetailList::SetColumns(const std::vector<ShownColumn>& columns)
{
    m_columns = columns;
    DeleteAllColumns();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        const ShownColumn& shown = m_columns[i];
        wxListColumnFormat format = shown.format == 1 ? wxLIST_FORMAT_RIGHT
                                    : shown.format == 2 ? wxLIST_FORMAT_CENTRE
                                                        : wxLIST_FORMAT_LEFT;
        int width = std::max(shown.width, MinimumColumnWidth(shown.column));
        InsertColumn(long(i), LoadResString(kListColumnTitles[size_t(shown.column)]), format, width);
    }
}

int CDepositDetailList::NameColumnWidth() const
{
    return GetTextExtent(wxString(32, '0')).x + kDetailIconSize + 12;
}

int CDepositDetailList::MinimumColumnWidth(ListColumn column) const
{
    constexpr int kPadding = 16;
    int width = GetTextExtent(LoadResString(kListColumnTitles[size_t(column)])).x + kPadding;
    switch (column) {
        // Names like "IMG_20260716_093000.jpg" must be readable without a drag of the header.
        case ListColumn::kName: width = std::max(width, NameColumnWidth()); break;
        // A type name of a few words, and a whole date and time.
        case ListColumn::kType: width = std::max(width, GetTextExtent(wxString(20, '0')).x + kPadding); break;
        case ListColumn::kModified:
        case ListColumn::kCreated:
            width = std::max(width, GetTextExtent(ToWx(ListTimeText(1797000000))).x + kPadding);
            break;
        default: break;
    }
    return width;
}

void CDepositDetailList::ResetIcons()
{
    if (!m_iconsMade) m_icons.Create(kDetailIconSize, kDetailIconSize, true, 2);
    m_iconsMade = true;
    m_icons.RemoveAll();
    m_icons.Add(wxArtProvider::GetBitmap(wxART_NORMAL_FILE, wxART_LIST, wxSize(kDetailIconSize, kDetailIconSize)));
    m_icons.Add(wxArtProvider::GetBitmap(wxART_FOLDER, wxART_LIST, wxSize(kDetailIconSize, kDetailIconSize)));
    SetImageList(&m_icons, wxIMAGE_LIST_SMALL);
    m_iconIndex.clear();
    m_wantedIcons.clear();
    m_iconGeneration = m_model.Generation();
}

void CDepositDetailList::SetIconReader(std::function<bool(const DepositRow& row, std::vector<uint8_t>& bytes)> reader,
                                       int32_t thumbnailFormat)
{
    m_iconReader = std::move(reader);
    m_thumbnailFormat = thumbnailFormat;
}

int CDepositDetailList::OnGetItemImage(long item) const
{
    if (item < 0 || size_t(item) >= m_model.Count()) return -1;
    const size_t row = size_t(item);
    const bool folder = m_model.IsFolder(row);
    if (m_iconIndex.empty() && (!m_iconReader || m_model.IconLength(row) == 0)) return folder ? kFolderIcon : kFileIcon;
    std::u16string name(m_model.Name(row));
    auto found = m_iconIndex.find(name);
    if (found != m_iconIndex.end()) return found->second;
    if (m_iconReader && m_model.IconLength(row) != 0 && m_wantedIcons.size() < 256)
        m_wantedIcons.emplace_back(item, std::move(name));
    return folder ? kFolderIcon : kFileIcon;
}

bool CDepositDetailList::DecodeIcons(size_t most)
{
    if (m_model.Generation() != m_iconGeneration) ResetIcons();
    std::vector<uint8_t> bytes;
    size_t done = 0;
    for (; done < m_wantedIcons.size() && done < most; ++done) {
        const auto& [wantedRow, name] = m_wantedIcons[done];
        const long row = m_model.FindNear(wantedRow, name);
        if (row < 0 || m_iconIndex.count(name)) continue;
        const DepositRow& item = m_model.At(size_t(row));
        bytes.clear();
        // Not readable now (the worker holds the archive): the refill after its end asks again.
        if (!m_iconReader(item, bytes)) {
            m_wantedIcons.clear();
            return false;
        }
        wxBitmap icon = DecodeListPicture(bytes, m_thumbnailFormat, kDetailIconSize, kDetailIconSize);
        int index = item.IsFolder() ? kFolderIcon : kFileIcon;
        if (icon.IsOk()) {
            // The image list's cells are all 16 x 16: a smaller icon is centred on a transparent cell.
            wxImage cell(kDetailIconSize, kDetailIconSize);
            cell.InitAlpha();
            std::fill(cell.GetAlpha(), cell.GetAlpha() + kDetailIconSize * kDetailIconSize, 0);
            cell.Paste(icon.ConvertToImage(), (kDetailIconSize - icon.GetWidth()) / 2, (kDetailIconSize - icon.GetHeight()) / 2,
                       wxIMAGE_ALPHA_BLEND_COMPOSE);
            index = m_icons.Add(wxBitmap(cell));
        }
        m_iconIndex[name] = index;
    }
    m_wantedIcons.erase(m_wantedIcons.begin(), m_wantedIcons.begin() + long(done));
    Refresh();
    return !m_wantedIcons.empty();
}

void CDepositDetailList::Reload()
{
    // A name half typed over the rows is kept, as by Enter, before the rows change under it.
    EndLabelEdits(*this);
    if (m_model.Generation() != m_iconGeneration) ResetIcons();
    // A new count clears the control's selection; the rows keep their order in the model.
    SetItemCount(long(m_model.Count()));
    m_marks.Clear();
    Refresh();
}

wxItemAttr* CDepositDetailList::OnGetItemAttr(long item) const
{
    if (item < 0 || !m_marks.IsCut(size_t(item))) return nullptr;
    m_cutAttr.SetTextColour(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
    return &m_cutAttr;
}

wxString CDepositDetailList::OnGetItemText(long item, long column) const
{
    if (item < 0 || size_t(item) >= m_model.Count() || column < 0 || size_t(column) >= m_columns.size()) return {};
    return ToWx(m_model.CellText(size_t(item), m_columns[size_t(column)].column));
}

std::vector<size_t> CDepositDetailList::SelectedRows() const
{
    std::vector<size_t> rows;
    for (long item = GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED); item >= 0;
         item = GetNextItem(item, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED))
        rows.push_back(size_t(item));
    return rows;
}

void CDepositDetailList::SelectOnly(long row)
{
    for (size_t selected : SelectedRows()) SetItemState(long(selected), 0, wxLIST_STATE_SELECTED);
    if (row < 0 || size_t(row) >= m_model.Count()) return;
    SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    EnsureVisible(row);
}

void CDepositDetailList::SelectRows(const std::vector<size_t>& rows, long focus)
{
    for (size_t selected : SelectedRows()) SetItemState(long(selected), 0, wxLIST_STATE_SELECTED);
    for (size_t row : rows)
        if (row < m_model.Count()) SetItemState(long(row), wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    if (focus >= 0 && size_t(focus) < m_model.Count()) {
        SetItemState(focus, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
        EnsureVisible(focus);
    }
}

void CDepositDetailList::SelectAllRows()
{
    // -1 selects every row of a virtual list in one step.
    SetItemState(-1, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
}
