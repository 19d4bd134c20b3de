// The Large Thumb, Small Icon and List modes of a deposit list: a control of our own that lays the model's rows
// out in cells and draws only the rows on screen. Pictures of the rows on screen are read while the program is
// idle and decoded on a thread of their own, into a cache bounded in bytes by what a few screens of the current
// cells hold; a row shows the placeholder until its picture is ready.
// Not bound to the frame: the deposit pane and the archive's own dialog both use it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include <wx/bitmap.h>
#include <wx/timer.h>
#include <wx/vscroll.h>

#include "browsers/models/ByteBoundedCache.h"
#include "browsers/models/CutMarks.h"
#include "browsers/models/DepositListModel.h"
#include "browsers/models/ListViewMode.h"

class CListPictureWorker;
class wxDC;

// `text` in at most `maxLines` lines of `width` pixels; the last line that does not fit ends in an ellipsis.
std::vector<wxString> WrapListLabel(const wxString& text, const wxDC& dc, int width, int maxLines);

class CThumbnailList : public wxVScrolledWindow {
public:
    // Reads a row's stored thumbnail (`icon` false) or icon; false when it has none or cannot be read now.
    using PictureReader = std::function<bool(const DepositRow& row, bool icon, std::vector<uint8_t>& bytes)>;

    // The cache keeps the pictures of kScreensKept screens (the one shown and those either side), in at most
    // `cacheBytes`.
    static constexpr int kScreensKept = 5;
    CThumbnailList(wxWindow* parent, wxWindowID id, const DepositListModel& model, PictureReader reader,
                   size_t cacheBytes = 64u << 20);
    ~CThumbnailList() override;

    // Large Thumb cells are (32 x zoom) x (24 x zoom) pixels; the other modes show the 16 x 16 icons.
    void SetMode(ListViewMode mode, int zoom);
    void SetThumbnailFormat(int32_t format) { m_thumbnailFormat = format; }
    // The model's rows changed: the selection goes, and so do pictures of rows that were refilled.
    void Reload();

    std::vector<size_t> SelectedRows() const;
    // Rows shown dimmed (cut, or asked about for deleting); a reload clears them.
    CutMarks& Marks() { return m_marks; }
    const CutMarks& Marks() const { return m_marks; }
    size_t SelectedCount() const;
    void SelectOnly(long row);
    // Selects exactly `rows` and puts the focus on `focus` (-1 leaves it on the first row).
    void SelectRows(const std::vector<size_t>& rows, long focus);
    void SelectAllRows();
    long FocusedRow() const { return m_focus; }
    // The row under a point in client coordinates, or -1.
    long RowAt(const wxPoint& point) const;
    wxRect CellRect(size_t row) const;

    // Asks for the pictures of the rows on screen that are not decoded yet (each paint does).
    void QueueVisible();
    // Reads what was asked for, for at most `budgetMs`, hands it to the decoding thread and shows the pictures
    // that thread finished; true while any remain to read or to decode.
    bool DecodePending(int budgetMs);
    size_t CachedPictures() const { return m_cache.Count(); }
    size_t CachedBytes() const { return m_cache.Bytes(); }
    size_t CacheBudget() const { return m_cache.Budget(); }

    // At most one row selected: Shift and Ctrl select only the row they reach, Select All changes nothing.
    void SetSingleSelection(bool single) { m_single = single; }
    // The decoded picture shown for a row name; null while none is (an invalid bitmap: it could not be decoded).
    const wxBitmap* CachedPicture(const std::u16string& name) { return m_cache.Get(name); }

    std::function<void(size_t row)> m_onActivate;
    // After a click, a key or a Select call set the selection (a reload clears it without telling).
    std::function<void()> m_onSelectionChange;
    // A press of the left button on a row, whatever it does to the selection.
    std::function<void(size_t row)> m_onClick;
    // The pointer moved far enough with the left button down on a row: a drag of the selection begins.
    std::function<void()> m_onBeginDrag;
    // A slow second click on the one selected row, or F2: the owner may edit that row's label in place.
    std::function<void(size_t row)> m_onEditLabel;
    // Where a row's label is drawn, in client coordinates.
    wxRect LabelRect(size_t row) const;
    // The lines a row's label is drawn in: two in Large Thumb, one in the other modes.
    std::vector<wxString> LabelLines(size_t row);
    // The picture of a row that brings none of its own (a sub-category), fitted into `box`; an invalid bitmap
    // gives the library's placeholder.
    std::function<wxBitmap(const DepositRow& row, const wxSize& box)> m_rowPlaceholder;

private:
    wxCoord OnGetRowHeight(size_t row) const override;
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMotion(wxMouseEvent& event);
    void CellBoxes(const wxRect& cell, wxRect& box, wxRect& label) const;
    void OnKey(wxKeyEvent& event);
    void OnIdle(wxIdleEvent& event);
    void Relayout();
    void FitCacheToScreen();
    int Columns() const { return m_columns; }
    void MoveFocus(long row, bool extend);
    void SelectionChanged();
    const wxBitmap& Placeholder();
    void DropPictures();
    bool TakeDecoded();
    // The library's folder picture, for folder rows without a picture of their own.
    const wxBitmap& FolderPicture();

    const DepositListModel& m_model;
    PictureReader m_reader;
    ListViewMode m_mode = ListViewMode::kLargeThumb;
    int m_zoom = 2;
    int32_t m_thumbnailFormat = 2;
    wxSize m_picture{64, 48};  // the picture's box in a cell
    wxSize m_cell{76, 70};
    int m_columns = 1;
    uint64_t m_generation = 0;
    bool m_reloaded = false;  // no paint since the last reload
    std::vector<char> m_selected;
    long m_focus = -1, m_anchor = -1;
    bool m_single = false;
    size_t m_cacheLimit;
    ByteBoundedCache<std::u16string, wxBitmap> m_cache;  // by row name; invalid bitmaps mark failed decodes
    std::vector<std::pair<size_t, std::u16string>> m_wanted;  // rows (and names) still without pictures
    std::unique_ptr<CListPictureWorker> m_decoder;
    uint64_t m_pictureToken = 0;                  // changes whenever the cached pictures go
    std::unordered_set<std::u16string> m_decoding;  // names handed to the decoder, not back yet
    wxBitmap m_placeholder, m_placeholderScaled, m_folderPicture;
    // A press on a row: the selection it keeps for a drag, and whether it was a second click on the only one.
    long m_pressRow = -1;
    wxPoint m_pressPoint;
    bool m_pressOnSelected = false, m_pressOnSole = false, m_dragStarted = false;
    // The rows and the row the last left press saw: a double click opens only that row in those rows.
    uint64_t m_downGeneration = ~uint64_t(0);
    std::u16string m_downName;
    wxTimer m_editTimer;
    long m_editRow = -1;
    CutMarks m_marks;
};
