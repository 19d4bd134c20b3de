/*
 * Lays a model's rows out in equal cells, paints the visible ones and turns mouse and key input
 * into focus, selection and callbacks. A picture's path starts in a paint, which queues the
 * visible names that have none; idle time then reads their bytes and submits them, and a later
 * idle pass turns the worker's results into bitmaps, caches them by name and repaints. A name
 * waits in m_wanted until it is read and in m_decoding until its result is taken. Press, motion
 * and release share the press fields to tell a click, a drag and a label edit apart. Row numbers
 * hold only until the model changes, so Reload must follow such a change.
 */
#include "browsers/views/ThumbnailList.h"
#include "browsers/editing/InPlaceLabelEdit.h"

#include <algorithm>
#include <cstdlib>

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>
#include <wx/stopwatch.h>

#include "app/deposits/DepositRecords.h"
#include "browsers/models/ThumbnailZoom.h"
#include "browsers/views/ListPictureDecoder.h"
#include "browsers/views/ListPictureWorker.h"
#include "browsers/views/MomentLog.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr int kPad = 6;
constexpr int kListIconSize = 16;
constexpr int kIconLabelWidth = 180;
constexpr int kThumbLabelLines = 2;

}  // namespace

// Each pass of the loop cuts one full line off the front, and what is left becomes the last line,
// shortened if it must be. With maxLines 1 the loop does not run at all; with 2 it runs at most
// once.
std::vector<wxString> WrapListLabel(const wxString& text, const wxDC& dc, int width, int maxLines)
{
    std::vector<wxString> lines;
    wxString rest = text;
    while (int(lines.size()) + 1 < maxLines && dc.GetTextExtent(rest).x > width) {
        // Each entry is the width of the text up to and including that character, so counting the
        // entries within the width gives the number of characters that fit.
        wxArrayInt ends;
        dc.GetPartialTextExtents(rest, ends);
        size_t fit = 0;
        while (fit < ends.size() && ends[fit] <= width) ++fit;
        // At least one character is taken even when none fits, so that the rest gets shorter with
        // every pass and the loop ends.
        fit = std::max<size_t>(fit, 1);
        // Lines break after the last space that fits; a word is broken only when it alone is too wide, and then
        // after a separator when one lies in the second half of what fits.
        size_t cut = fit;
        // The search includes the character just after those that fit, since a space there may
        // hang over the edge unseen. With "Front door" and fit 5, the space at 5 gives cut 6:
        // "Front " and "door". A space at 0 is passed over, as it would make a blank line.
        const size_t space = rest.find_last_of(' ', fit);
        if (space != wxString::npos && space > 0) {
            cut = space + 1;
        } else {
            // With fit 10 this tries i from 10 down to 7, that is the characters at 9 to 6; an
            // earlier separator would leave the line too short, so the word is then cut at fit.
            for (size_t i = fit; i > fit / 2 + 1; --i)
                if (wxString("_-.").find(rest[i - 1]) != wxString::npos) {
                    cut = i;
                    break;
                }
        }
        lines.push_back(rest.Left(cut));
        rest = rest.Mid(cut);
    }
    // Empty text still gives one empty line, while text used up by the last cut adds none.
    if (!rest.empty() || lines.empty()) lines.push_back(wxControl::Ellipsize(rest, dc, wxELLIPSIZE_END, width));
    return lines;
}

// The model is held by reference and must outlive the control. The lambda runs on the worker's
// thread, so it does no more than wake the event loop; the results are taken in OnIdle.
CThumbnailList::CThumbnailList(wxWindow* parent, wxWindowID id, const DepositListModel& model, PictureReader reader,
                               size_t cacheBytes)
    : wxVScrolledWindow(parent, id, wxDefaultPosition, wxDefaultSize, wxWANTS_CHARS | wxBORDER_NONE),
      m_model(model), m_reader(std::move(reader)), m_cacheLimit(cacheBytes), m_cache(cacheBytes),
      m_decoder(std::make_unique<CListPictureWorker>([] { wxWakeUpIdle(); }))
{
    // The buffered paint DC needs this style: the system does not erase the background, and
    // OnPaint clears the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    Bind(wxEVT_PAINT, &CThumbnailList::OnPaint, this);
    Bind(wxEVT_SIZE, &CThumbnailList::OnSize, this);
    Bind(wxEVT_LEFT_DOWN, &CThumbnailList::OnMouse, this);
    // The second press of a quick pair arrives as a double click in place of a press, so both go
    // to one handler.
    Bind(wxEVT_LEFT_DCLICK, &CThumbnailList::OnMouse, this);
    Bind(wxEVT_RIGHT_DOWN, &CThumbnailList::OnMouse, this);
    Bind(wxEVT_LEFT_UP, &CThumbnailList::OnMouseUp, this);
    Bind(wxEVT_MOTION, &CThumbnailList::OnMotion, this);
    // The row is checked against the model again here, because time has passed since the release
    // that set it.
    m_editTimer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_onEditLabel && m_editRow >= 0 && size_t(m_editRow) < m_model.Count()) m_onEditLabel(size_t(m_editRow));
        m_editRow = -1;
    });
    Bind(wxEVT_KEY_DOWN, &CThumbnailList::OnKey, this);
    Bind(wxEVT_IDLE, &CThumbnailList::OnIdle, this);
    // The dotted focus frame is drawn only while the control has the focus, so gaining or losing
    // it needs a repaint.
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
    Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) { Refresh(); event.Skip(); });
    // Replaces the default cell size by one measured from the font and does the first layout.
    SetMode(ListViewMode::kLargeThumb, 2);
}

// Defined here because the unique_ptr needs the worker's full type to delete it, and the header
// only declares it.
CThumbnailList::~CThumbnailList() = default;

// The picture being decoded at this moment cannot be called back. The new token makes TakeDecoded
// drop it, so that an old picture does not land in the emptied cache.
void CThumbnailList::DropPictures()
{
    m_cache.Clear();
    m_decoder->CancelWaiting(nullptr);
    m_decoding.clear();
    ++m_pictureToken;
}

void CThumbnailList::SetMode(ListViewMode mode, int zoom)
{
    zoom = ClampZoom(zoom);
    // Compared before the members are overwritten. Small Icon and List show the same 16 pixel
    // icons, so changing between them, or changing the zoom there, keeps the cache.
    const bool pictureChanged = (mode == ListViewMode::kLargeThumb) != (m_mode == ListViewMode::kLargeThumb) ||
                                (mode == ListViewMode::kLargeThumb && zoom != m_zoom);
    m_mode = mode;
    m_zoom = zoom;
    const int text = GetCharHeight();
    if (mode == ListViewMode::kLargeThumb) {
        m_picture = wxSize(kZoomCellWidth * zoom, kZoomCellHeight * zoom);
        // At zoom 2 with text 16 pixels high, the picture is 64 x 48 and the cell 64 + 12 = 76
        // wide and 48 + 32 + 18 = 98 high.
        m_cell = wxSize(m_picture.x + 2 * kPad, m_picture.y + kThumbLabelLines * text + 3 * kPad);
    } else {
        m_picture = wxSize(kListIconSize, kListIconSize);
        m_cell = wxSize(kListIconSize + kIconLabelWidth + 2 * kPad, std::max(kListIconSize, text) + kPad);
    }
    if (pictureChanged) {
        DropPictures();
        // Both are made on demand at the size of m_picture, so clearing them has them built anew
        // at the next paint.
        m_placeholderScaled = m_folderPicture = wxBitmap();
    }
    Relayout();
}

void CThumbnailList::Reload()
{
    // A name half typed over the rows is kept, as by Enter, before the rows change under it.
    EndLabelEdits(*this);
    // With the generation unchanged the pictures stay: they are kept by name, so a new order of
    // the same rows does not matter to them.
    if (m_model.Generation() != m_generation) {
        // New rows may carry new pictures under old names.
        DropPictures();
        m_generation = m_model.Generation();
    }
    m_selected.assign(m_model.Count(), 0);
    // The first row gets the focus but is not selected.
    m_focus = m_anchor = m_model.Count() ? 0 : -1;
    m_editTimer.Stop();
    // A pending edit or press holds a row number of the old rows, which may now mean another row.
    m_editRow = m_pressRow = -1;
    m_marks.Clear();
    m_wanted.clear();
    m_reloaded = true;
    Relayout();
    ScrollToRow(0);
}

void CThumbnailList::Relayout()
{
    const int width = std::max(1, GetClientSize().x);
    m_columns = m_mode == ListViewMode::kList ? 1 : std::max(1, width / m_cell.x);
    // Rounds up, so that a partly filled last line counts: 10 rows in 4 columns give (10 + 3) / 4
    // = 3 lines.
    const size_t rows = (m_model.Count() + size_t(m_columns) - 1) / size_t(m_columns);
    SetRowCount(rows);
    FitCacheToScreen();
    RefreshAll();
    Refresh();
}

void CThumbnailList::FitCacheToScreen()
{
    // Two lines are added for those partly visible at the top and bottom. A height of 600 with
    // cells 98 high gives 6 + 2 = 8 lines; with 5 columns of 64 x 48 pictures that is 40 x 12352
    // bytes a screen, and 2470400 for five screens.
    const size_t lines = size_t(std::max(1, GetClientSize().y) / std::max(1, m_cell.y)) + 2;
    const size_t picture = size_t(m_picture.x) * size_t(m_picture.y) * 4 + 64;
    m_cache.SetBudget(std::min(m_cacheLimit, lines * size_t(m_columns) * picture * kScreensKept));
}

void CThumbnailList::OnSize(wxSizeEvent& event)
{
    // Only the cells move; the order stays as it was sorted.
    const size_t first = GetVisibleRowsBegin() * size_t(m_columns);
    Relayout();
    if (m_columns > 0) ScrollToRow(first / size_t(m_columns));
    event.Skip();
}

// To the base class a row is a whole line of cells, not a row of the model; the same holds for
// ScrollToRow and the visible range.
wxCoord CThumbnailList::OnGetRowHeight(size_t) const { return m_cell.y; }

wxRect CThumbnailList::CellRect(size_t row) const
{
    const size_t line = row / size_t(m_columns), column = row % size_t(m_columns);
    const int width = m_mode == ListViewMode::kList ? std::max(m_cell.x, GetClientSize().x) : m_cell.x;
    const long top = (long(line) - long(GetVisibleRowsBegin())) * m_cell.y;
    return wxRect(int(column) * width, int(top), width, m_cell.y);
}

// The inverse of CellRect, so both must use the same cell width.
long CThumbnailList::RowAt(const wxPoint& point) const
{
    // Division rounds toward zero, so a point slightly outside would otherwise count as in the
    // first line or column.
    if (point.x < 0 || point.y < 0) return -1;
    const size_t line = GetVisibleRowsBegin() + size_t(point.y / m_cell.y);
    const int width = m_mode == ListViewMode::kList ? std::max(m_cell.x, GetClientSize().x) : m_cell.x;
    const size_t column = size_t(point.x / width);
    // The strip to the right of the last column belongs to no row; without this check it would
    // give the first row of the next line.
    if (column >= size_t(m_columns)) return -1;
    const size_t row = line * size_t(m_columns) + column;
    return row < m_model.Count() ? long(row) : -1;
}

// OnPaint and LabelRect both take their boxes from here, which keeps the label rectangle given to
// callers equal to the one drawn.
void CThumbnailList::CellBoxes(const wxRect& cell, wxRect& box, wxRect& label) const
{
    if (m_mode == ListViewMode::kLargeThumb) {
        box = wxRect(cell.x + kPad, cell.y + kPad, m_picture.x, m_picture.y);
        label = wxRect(cell.x + 2, box.GetBottom() + kPad / 2, cell.width - 4, kThumbLabelLines * GetCharHeight() + 2);
    } else {
        box = wxRect(cell.x + kPad / 2, cell.y + (cell.height - kListIconSize) / 2, kListIconSize, kListIconSize);
        label = wxRect(box.GetRight() + 4, cell.y, cell.width - kListIconSize - kPad - 4, cell.height);
    }
}

wxRect CThumbnailList::LabelRect(size_t row) const
{
    wxRect box, label;
    CellBoxes(CellRect(row), box, label);
    return label;
}

// If the resource cannot be loaded, a bitmap of the box's size is kept instead, so the load is not
// tried again at each paint.
const wxBitmap& CThumbnailList::Placeholder()
{
    if (!m_placeholderScaled.IsOk()) {
        const uint16_t id = m_mode == ListViewMode::kLargeThumb ? IDB_DEFAULT_THUMBNAIL : IDB_DEFAULT_SMALL_IMAGE;
        wxImage image = LoadResImage(id);
        if (image.IsOk()) m_placeholderScaled = wxBitmap(image.Scale(m_picture.x, m_picture.y, wxIMAGE_QUALITY_NORMAL));
        else m_placeholderScaled = wxBitmap(m_picture.x, m_picture.y);
    }
    return m_placeholderScaled;
}

const wxBitmap& CThumbnailList::FolderPicture()
{
    if (!m_folderPicture.IsOk()) {
        wxImage image = m_mode == ListViewMode::kLargeThumb
                            ? LoadResImage(kFolderThumbBitmap)
                            : wxArtProvider::GetBitmap(wxART_FOLDER, wxART_LIST, m_picture).ConvertToImage();
        if (!image.IsOk()) return Placeholder();
        // The smaller ratio keeps the proportions: a 100 x 50 image in a 64 x 48 box is scaled by
        // 0.64 to 64 x 32.
        const double scale = std::min(double(m_picture.x) / image.GetWidth(), double(m_picture.y) / image.GetHeight());
        image.Rescale(std::max(1, int(image.GetWidth() * scale)), std::max(1, int(image.GetHeight() * scale)),
                      wxIMAGE_QUALITY_HIGH);
        m_folderPicture = wxBitmap(image);
    }
    return m_folderPicture;
}

// The width and line count must match those in OnPaint, or the lines reported here differ from the
// lines drawn.
std::vector<wxString> CThumbnailList::LabelLines(size_t row)
{
    if (row >= m_model.Count()) return {};
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    return WrapListLabel(ToWx(std::u16string(m_model.Name(row))), dc, LabelRect(row).width - 4,
                         m_mode == ListViewMode::kLargeThumb ? kThumbLabelLines : 1);
}

void CThumbnailList::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(GetBackgroundColour());
    dc.Clear();
    dc.SetFont(GetFont());
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    const wxColour selectedBack = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
    const wxColour selectedText = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHTTEXT);
    // Only queues names; the reading waits for idle time, so a paint does not wait for the
    // archive.
    QueueVisible();
    const size_t firstLine = GetVisibleRowsBegin(), endLine = GetVisibleRowsEnd();
    const size_t count = m_model.Count();
    for (size_t line = firstLine; line < endLine; ++line) {
        for (int column = 0; column < m_columns; ++column) {
            const size_t row = line * size_t(m_columns) + size_t(column);
            if (row >= count) break;
            const std::u16string name(m_model.Name(row));
            const wxRect cell = CellRect(row);
            const bool selected = row < m_selected.size() && m_selected[row];
            const wxBitmap* picture = m_cache.Get(name);
            const wxBitmap& shown = picture && picture->IsOk() ? *picture
                                    : m_model.IsFolder(row)        ? FolderPicture()
                                                                   : Placeholder();
            wxRect box;
            wxRect label;
            CellBoxes(cell, box, label);
            const bool cut = m_marks.IsCut(row);
            // Centred in the box, since a picture that keeps its proportions may be smaller than
            // the box.
            dc.DrawBitmap(cut ? shown.ConvertToDisabled() : shown, box.x + (box.width - shown.GetWidth()) / 2,
                          box.y + (box.height - shown.GetHeight()) / 2, true);
            if (selected) {
                dc.SetBrush(wxBrush(selectedBack));
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.DrawRectangle(label);
            }
            dc.SetTextForeground(cut ? wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT) : selected ? selectedText : text);
            const std::vector<wxString> lines =
                WrapListLabel(ToWx(name), dc, label.width - 4,
                              m_mode == ListViewMode::kLargeThumb ? kThumbLabelLines : 1);
            wxString shownName;
            for (const wxString& line : lines) shownName += (shownName.empty() ? "" : "\n") + line;
            dc.DrawLabel(shownName, label, m_mode == ListViewMode::kLargeThumb ? wxALIGN_CENTRE : wxALIGN_CENTRE_VERTICAL);
            if (long(row) == m_focus && HasFocus()) {
                dc.SetBrush(*wxTRANSPARENT_BRUSH);
                dc.SetPen(wxPen(text, 1, wxPENSTYLE_DOT));
                dc.DrawRectangle(wxRect(cell).Deflate(1));
            }
        }
    }
    // Logs only the first paint after a reload, and only when there are rows.
    if (m_reloaded && count > 0) LogMoment("first rows painted", count);
    m_reloaded = false;
}

// Builds the queue anew for the present scroll position. Names whose jobs were cancelled leave
// m_decoding, as otherwise they would count as under way and not be queued when scrolled back into
// view.
void CThumbnailList::QueueVisible()
{
    m_wanted.clear();
    std::unordered_set<std::u16string> visible;
    const size_t end = std::min(m_model.Count(), GetVisibleRowsEnd() * size_t(m_columns));
    for (size_t row = GetVisibleRowsBegin() * size_t(m_columns); row < end; ++row)
        visible.emplace(m_model.Name(row));
    // What scrolled away is not decoded any more; a picture already being decoded still comes back.
    for (const std::u16string& name : m_decoder->CancelWaiting([&](const std::u16string& key) { return visible.count(key) != 0; }))
        m_decoding.erase(name);
    for (size_t row = GetVisibleRowsBegin() * size_t(m_columns); row < end; ++row) {
        std::u16string name(m_model.Name(row));
        if (!m_cache.Get(name) && !m_decoding.count(name)) m_wanted.emplace_back(row, std::move(name));
    }
}

// The 15 ms budget keeps an idle pass short. The last test of m_wanted must come after
// DecodePending, which shortens it.
void CThumbnailList::OnIdle(wxIdleEvent& event)
{
    // Only reading asks for more idle time; the decoder wakes the loop when a picture is done.
    if ((!m_wanted.empty() || !m_decoding.empty()) && DecodePending(15) && !m_wanted.empty()) event.RequestMore();
    event.Skip();
}

bool CThumbnailList::TakeDecoded()
{
    bool shown = false;
    for (CListPictureWorker::Result& result : m_decoder->TakeResults()) {
        // Skipped before the erase below, because the same name may already be with the decoder
        // again under the new token.
        if (result.token != m_pictureToken) continue;
        m_decoding.erase(result.key);
        wxBitmap bitmap = ListPictureBitmap(result.picture);
        if (!bitmap.IsOk() && m_rowPlaceholder) {
            // The rows may have moved since the job was submitted, so the row is looked up by name
            // with the old number as a hint.
            const long row = m_model.FindNear(result.row, result.key);
            if (row >= 0) bitmap = m_rowPlaceholder(m_model.At(size_t(row)), m_picture);
        }
        // Four bytes a pixel plus 64, the same sum FitCacheToScreen uses: 64 x 48 costs 12352. An
        // invalid bitmap still costs 64, so failures count against the budget too.
        const size_t cost = bitmap.IsOk() ? size_t(bitmap.GetWidth()) * size_t(bitmap.GetHeight()) * 4 + 64 : 64;
        m_cache.Put(result.key, bitmap, cost);
        shown = true;
    }
    if (shown) Refresh();
    return shown;
}

// Takes finished pictures before and after reading, so that quick decodes show in the same pass.
// The clock is looked at between rows only, so one slow read can exceed the budget.
bool CThumbnailList::DecodePending(int budgetMs)
{
    TakeDecoded();
    if (m_wanted.empty()) return !m_decoding.empty();
    wxStopWatch clock;
    const bool icons = m_mode != ListViewMode::kLargeThumb;
    size_t done = 0;
    bool refused = false;
    for (; done < m_wanted.size() && clock.Time() < budgetMs; ++done) {
        const auto& [wantedRow, name] = m_wanted[done];
        const long row = m_model.FindNear(wantedRow, name);
        // Passes over a row that is gone and a name already dealt with: two rows of one name queue
        // it twice, and share one picture.
        if (row < 0 || m_cache.Get(name) || m_decoding.count(name)) continue;
        const DepositRow& item = m_model.At(size_t(row));
        CListPictureWorker::Job job{m_pictureToken, name, size_t(row), {}, m_thumbnailFormat, m_picture.x, m_picture.y};
        // A row with no stored picture is submitted all the same, so that its name comes back
        // through TakeDecoded and gets a cache entry.
        const bool read = m_reader && m_reader(item, icons, job.bytes);
        if (!read && (icons ? item.iconLength : item.thumbnailLength) != 0) {
            // Not readable now (the worker holds the archive): the refill after its end asks again.
            refused = true;
            break;
        }
        m_decoding.insert(name);
        m_decoder->Submit(std::move(job));
    }
    // After a refusal the whole queue goes, which stops idle time from asking over and over; the
    // next paint fills it again. Otherwise only the rows handled go: with 12 queued and 5 done, 7
    // remain.
    if (refused) m_wanted.clear();
    else m_wanted.erase(m_wanted.begin(), m_wanted.begin() + long(done));
    TakeDecoded();
    return !m_wanted.empty() || !m_decoding.empty();
}

std::vector<size_t> CThumbnailList::SelectedRows() const
{
    std::vector<size_t> rows;
    // Bounded by both counts, since the flags may be older than the model's rows until Reload
    // runs.
    for (size_t i = 0; i < m_selected.size() && i < m_model.Count(); ++i)
        if (m_selected[i]) rows.push_back(i);
    return rows;
}

size_t CThumbnailList::SelectedCount() const
{
    return size_t(std::count(m_selected.begin(), m_selected.end(), char(1)));
}

// A row of -1 clears the selection but leaves the focus and the anchor where they were.
void CThumbnailList::SelectOnly(long row)
{
    m_selected.assign(m_model.Count(), 0);
    if (row >= 0 && size_t(row) < m_selected.size()) {
        m_selected[size_t(row)] = 1;
        m_focus = m_anchor = row;
        const size_t line = size_t(row) / size_t(m_columns);
        // The last visible line may be cut off by the lower edge, so it counts as out of view and
        // is scrolled to the top.
        if (line < GetVisibleRowsBegin() || line + 1 >= GetVisibleRowsEnd()) ScrollToRow(line);
    }
    Refresh();
    SelectionChanged();
}

// Rows out of range are ignored, and a focus out of range leaves focus and anchor as they are. The
// focused row need not be among those selected.
void CThumbnailList::SelectRows(const std::vector<size_t>& rows, long focus)
{
    m_selected.assign(m_model.Count(), 0);
    for (size_t row : rows)
        if (row < m_selected.size()) m_selected[row] = 1;
    if (m_single && rows.size() > 1) {
        // The focused row when it is one of them, else the first.
        const bool focusChosen = focus >= 0 && size_t(focus) < m_selected.size() && m_selected[size_t(focus)];
        const size_t kept = focusChosen ? size_t(focus) : rows.front();
        m_selected.assign(m_model.Count(), 0);
        if (kept < m_selected.size()) m_selected[kept] = 1;
    }
    if (focus >= 0 && size_t(focus) < m_model.Count()) {
        m_focus = m_anchor = focus;
        const size_t line = size_t(focus) / size_t(m_columns);
        if (line < GetVisibleRowsBegin() || line + 1 >= GetVisibleRowsEnd()) ScrollToRow(line);
    }
    Refresh();
    SelectionChanged();
}

// With single selection nothing changes, but the owner is still told.
void CThumbnailList::SelectAllRows()
{
    if (!m_single) m_selected.assign(m_model.Count(), 1);
    Refresh();
    SelectionChanged();
}

void CThumbnailList::SelectionChanged()
{
    if (m_onSelectionChange) m_onSelectionChange();
}

void CThumbnailList::MoveFocus(long row, bool extend)
{
    if (m_model.Count() == 0) return;
    // Keys pass rows beyond either end and rely on this: Up from row 2 in 5 columns asks for -3
    // and lands on 0.
    row = std::clamp<long>(row, 0, long(m_model.Count()) - 1);
    if (extend && !m_single && m_anchor >= 0) {
        // The anchor stays put while the range is built anew. With the anchor at 3, Shift to row 7
        // selects 3 to 7, and Shift to row 1 then selects 1 to 3.
        m_selected.assign(m_model.Count(), 0);
        for (long i = std::min(m_anchor, row); i <= std::max(m_anchor, row); ++i) m_selected[size_t(i)] = 1;
        m_focus = row;
        const size_t line = size_t(row) / size_t(m_columns);
        if (line < GetVisibleRowsBegin() || line + 1 >= GetVisibleRowsEnd()) ScrollToRow(line);
        Refresh();
        SelectionChanged();
    } else {
        SelectOnly(row);
    }
}

void CThumbnailList::OnMouse(wxMouseEvent& event)
{
    SetFocus();
    const long row = RowAt(event.GetPosition());
    // A press ends the wait for a label edit, which is how the second press of a double click
    // keeps the edit from starting.
    m_editTimer.Stop();
    m_editRow = m_pressRow = -1;
    if (event.LeftDClick()) {
        // The row under the pointer opens, whatever else is selected; but only the row the pair's first press
        // was on: when the rows were refilled in between (a folder opened), the second press is a click of its
        // own on whatever lies there now.
        if (row >= 0 && m_downGeneration == m_model.Generation() && m_downName == m_model.At(size_t(row)).name) {
            // Cleared before the callback, which may refill the rows; another double click needs a
            // new first press to match.
            m_downGeneration = ~uint64_t(0);
            if (m_onActivate) m_onActivate(size_t(row));
            return;
        }
    }
    if (event.LeftDown() || event.LeftDClick()) {
        // A double click that did not match counts as the first press of a new pair.
        m_downGeneration = m_model.Generation();
        m_downName = row >= 0 ? m_model.At(size_t(row)).name : std::u16string();
    }
    if (event.RightDown()) {
        // A right press inside the selection keeps it, so the context menu can apply to all the
        // selected rows.
        if (row >= 0 && !(size_t(row) < m_selected.size() && m_selected[size_t(row)])) SelectOnly(row);
        event.Skip();  // the context menu follows
        return;
    }
    if (row < 0) {
        if (!event.ControlDown()) SelectOnly(-1);
        return;
    }
    // Runs before the selection changes, so the owner still sees the old one here.
    if (event.LeftDown() && m_onClick) m_onClick(size_t(row));
    if (event.ShiftDown()) {
        MoveFocus(row, true);
    } else if (event.ControlDown() && !m_single) {
        // Makes sure a flag exists for the row before it is toggled.
        m_selected.resize(m_model.Count(), 0);
        m_selected[size_t(row)] = !m_selected[size_t(row)];
        m_focus = m_anchor = row;
        Refresh();
        SelectionChanged();
    } else {
        m_pressRow = row;
        m_pressPoint = event.GetPosition();
        m_pressOnSelected = size_t(row) < m_selected.size() && m_selected[size_t(row)];
        m_pressOnSole = m_pressOnSelected && SelectedCount() == 1;
        m_dragStarted = false;
        // A press on a selected row keeps the selection until the release, so that all of it can be dragged.
        if (!m_pressOnSelected) SelectOnly(row);
    }
    event.Skip();
}

void CThumbnailList::OnMouseUp(wxMouseEvent& event)
{
    const long row = m_pressRow;
    m_pressRow = -1;
    event.Skip();
    // A release on another row, or after a drag began, leaves the selection as the press left it.
    if (row < 0 || m_dragStarted || RowAt(event.GetPosition()) != row) return;
    if (m_pressOnSole && m_onEditLabel) {
        // A second click on the only selected row edits its label, unless it becomes a double click.
        const int doubleClick = wxSystemSettings::GetMetric(wxSYS_DCLICK_MSEC);
        // The edit waits out the double click time, so a second press can still cancel it.
        m_editRow = row;
        m_editTimer.StartOnce(doubleClick > 0 ? doubleClick : 500);
    } else if (m_pressOnSelected) {
        // The release completes what the press put off: several selected rows shrink to the one
        // clicked.
        SelectOnly(row);
    }
}

void CThumbnailList::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    if (m_pressRow < 0 || m_dragStarted || !event.LeftIsDown()) return;
    // The metric is -1 where the platform does not know it, hence the minimum of 1. With 4 pixels,
    // a move of 3 is still a click, and reaching 4 on either axis starts the drag.
    const int dx = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_X));
    const int dy = std::max(1, wxSystemSettings::GetMetric(wxSYS_DRAG_Y));
    const wxPoint moved = event.GetPosition() - m_pressPoint;
    if (std::abs(moved.x) < dx && std::abs(moved.y) < dy) return;
    m_dragStarted = true;
    // Forgotten before the callback, so the release that ends the drag neither selects nor edits.
    m_pressRow = -1;
    if (m_onBeginDrag) m_onBeginDrag();
}

void CThumbnailList::OnKey(wxKeyEvent& event)
{
    const bool extend = event.ShiftDown();
    const long columns = m_columns;
    // A page is the visible lines times the columns: 6 lines of 5 cells move the focus by 30 rows,
    // in the same column.
    const long visible = long(std::max<size_t>(1, GetVisibleRowsEnd() - GetVisibleRowsBegin())) * columns;
    switch (event.GetKeyCode()) {
        case WXK_LEFT: MoveFocus(m_focus - 1, extend); return;
        case WXK_RIGHT: MoveFocus(m_focus + 1, extend); return;
        case WXK_UP:
            if (event.AltDown()) break;  // the view's parent-folder key
            MoveFocus(m_focus - columns, extend);
            return;
        case WXK_DOWN: MoveFocus(m_focus + columns, extend); return;
        case WXK_PAGEUP: MoveFocus(m_focus - visible, extend); return;
        case WXK_PAGEDOWN: MoveFocus(m_focus + visible, extend); return;
        case WXK_HOME: MoveFocus(0, extend); return;
        case WXK_END: MoveFocus(long(m_model.Count()) - 1, extend); return;
        case WXK_F2:
            // F2 needs the focused row to be selected, while Enter below opens it either way.
            if (m_onEditLabel && m_focus >= 0 && size_t(m_focus) < m_selected.size() && m_selected[size_t(m_focus)])
                m_onEditLabel(size_t(m_focus));
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (m_focus >= 0 && size_t(m_focus) < m_model.Count() && m_onActivate) m_onActivate(size_t(m_focus));
            return;
        default: break;
    }
    // Keys not handled above go on to the parent's handlers.
    event.Skip();
}
