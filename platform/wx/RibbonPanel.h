// A ribbon panel of button columns that gives up room step by step before it folds into a single button:
// when the page is short of width, its columns drop their small buttons' labels one by one from the right (the
// pictures and tooltips stay, drawn check boxes keep theirs); only a panel whose columns all show pictures
// alone folds.
#pragma once

#include <vector>

#include <wx/ribbon/panel.h>

class CRibbonCommandBar;

class CRibbonPanel : public wxRibbonPanel {
public:
    CRibbonPanel(wxWindow* parent, const wxString& label, const wxBitmap& icon);

    // Adds a column; `lineAfter` draws a vertical line to its right.
    void AddColumn(CRibbonCommandBar* column, bool lineAfter);

    bool Layout() override;

protected:
    wxSize DoGetBestSize() const override;
    wxSize DoGetNextSmallerSize(wxOrientation direction, wxSize relative_to) const override;
    wxSize DoGetNextLargerSize(wxOrientation direction, wxSize relative_to) const override;

private:
    struct Column {
        CRibbonCommandBar* buttons;
        wxWindow* line;  // or null
    };
    // Calls `each(column, level)` for the columns at a stage, the rightmost first.
    template <typename Each>
    void ForEachColumnAt(size_t stage, Each each) const;
    // The width of the columns at a stage.
    int ContentWidth(size_t stage) const;
    // Stages run from 0 (every label shown) to the number of labels the columns can drop.
    size_t StageCount() const;
    // The first stage whose columns fit `clientWidth`; StageCount() when none does.
    size_t StageFor(int clientWidth) const;
    wxSize PanelSize(size_t stage, int clientHeight) const;
    bool Folded(wxSize at) const;

    std::vector<Column> m_columns;
    static constexpr int kLineGap = 3;
};
