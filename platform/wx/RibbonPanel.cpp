/*
 * Fits a panel's columns to the width it is given by dropping button labels in numbered stages.
 * The page asks for the next smaller or larger size, which is worked out from the widths of the
 * stages, and Layout later derives the stage again from the width the panel really got. No stage
 * is stored, so the size methods and Layout agree only as long as they share StageFor and
 * ContentWidth. Folding, and everything about a folded panel, is left to the base class.
 */
#include "platform/wx/RibbonPanel.h"

#include <algorithm>

#include <wx/dcclient.h>
#include <wx/ribbon/art.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "platform/wx/RibbonCommandBar.h"

CRibbonPanel::CRibbonPanel(wxWindow* parent, const wxString& label, const wxBitmap& icon)
    : wxRibbonPanel(parent, wxID_ANY, label, icon)
{
    // The sizer gives the base class the narrowest width the columns can take; Layout places them.
    SetSizer(new wxBoxSizer(wxHORIZONTAL));
}

void CRibbonPanel::AddColumn(CRibbonCommandBar* column, bool lineAfter)
{
    column->AllowCompact();
    GetSizer()->Add(column, 0, wxALIGN_TOP);
    wxWindow* line = nullptr;
    if (lineAfter) {
        line = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_VERTICAL);
        GetSizer()->Add(line, 0, wxEXPAND | wxLEFT | wxRIGHT, kLineGap);
    }
    // Kept in order from left to right, which both the placing in Layout and the dropping of
    // labels from the right rely on.
    m_columns.push_back({column, line});
}

size_t CRibbonPanel::StageCount() const
{
    size_t count = 0;
    for (const Column& column : m_columns) count += column.buttons->CanCompact() ? column.buttons->CompactLevels() : 0;
    return count;
}

// Stage n drops n labels, those of the rightmost column first.
template <typename Each>
void CRibbonPanel::ForEachColumnAt(size_t stage, Each each) const
{
    // With 3 labels to drop in the left column and 2 in the right one, stage 3 gives the right
    // column level 2 and leaves 1 for the left. Columns at level 0 are visited too, so that Layout
    // can bring their labels back.
    for (size_t i = m_columns.size(); i-- > 0;) {
        CRibbonCommandBar* buttons = m_columns[i].buttons;
        const size_t level = buttons->CanCompact() ? std::min(stage, buttons->CompactLevels()) : 0;
        stage -= level;
        each(m_columns[i], level);
    }
}

int CRibbonPanel::ContentWidth(size_t stage) const
{
    int width = 0;
    ForEachColumnAt(stage, [&width](const Column& column, size_t level) {
        // Asks for the size at a level without switching the column to it, so stages can be
        // compared freely. Columns of 80 and 60 with a line of 2 between them need 80 + 2 + 2 * 3
        // + 60 = 148.
        width += column.buttons->SizeAt(level).x;
        if (column.line) width += column.line->GetBestSize().x + 2 * kLineGap;
    });
    return width;
}

size_t CRibbonPanel::StageFor(int clientWidth) const
{
    const size_t stages = StageCount();
    // Starts with the most labels: if stages 0 to 2 need 148, 148 and 130, a width of 140 gives
    // stage 2.
    for (size_t stage = 0; stage <= stages; ++stage)
        if (ContentWidth(stage) <= clientWidth) return stage;
    return stages;
}

// Adds the art provider's frame and caption to the content. m_art must be set, which callers check
// directly or through Folded.
wxSize CRibbonPanel::PanelSize(size_t stage, int clientHeight) const
{
    wxClientDC dc(const_cast<CRibbonPanel*>(this));
    return m_art->GetPanelSize(dc, this, wxSize(ContentWidth(stage), clientHeight), nullptr);
}

bool CRibbonPanel::Folded(wxSize at) const
{
    // Tests the size passed in, which may be one the page is only considering. An opened panel
    // counts as folded as well, since its columns then sit in the pop-up and must not be placed
    // here.
    return !m_art || m_columns.empty() || IsMinimised(at) || const_cast<CRibbonPanel*>(this)->GetExpandedPanel() != nullptr;
}

wxSize CRibbonPanel::DoGetBestSize() const
{
    // A folded panel's pop-up takes this size: every label shown.
    if (!m_art || m_columns.empty()) return wxRibbonPanel::DoGetBestSize();
    int height = 0;
    for (const Column& column : m_columns) height = std::max(height, column.buttons->WholeSize().y);
    return PanelSize(0, height);
}

wxSize CRibbonPanel::DoGetNextSmallerSize(wxOrientation direction, wxSize relative_to) const
{
    if (direction != wxHORIZONTAL || Folded(relative_to)) return wxRibbonPanel::DoGetNextSmallerSize(direction, relative_to);
    wxClientDC dc(const_cast<CRibbonPanel*>(this));
    const wxSize client = m_art->GetPanelClientSize(dc, this, relative_to, nullptr);
    // The next stage that is narrower: a label under a wider one gives nothing.
    const size_t stage = StageFor(client.x);
    // With widths of 148, 148 and 130, stage 0 goes straight to stage 2. Once no later stage is
    // narrower, the base class decides, and that is where folding comes in.
    for (size_t next = stage + 1; next <= StageCount(); ++next)
        if (ContentWidth(next) < ContentWidth(stage)) return PanelSize(next, client.y);
    return wxRibbonPanel::DoGetNextSmallerSize(direction, relative_to);
}

wxSize CRibbonPanel::DoGetNextLargerSize(wxOrientation direction, wxSize relative_to) const
{
    if (direction != wxHORIZONTAL || Folded(relative_to)) return wxRibbonPanel::DoGetNextLargerSize(direction, relative_to);
    wxClientDC dc(const_cast<CRibbonPanel*>(this));
    const wxSize client = m_art->GetPanelClientSize(dc, this, relative_to, nullptr);
    // From the narrowest stage up: a panel squeezed below even that one (as the page leaves a panel it
    // folded for a moment) grows back to it first.
    for (size_t stage = StageCount() + 1; stage-- > 0;) {
        // Whole panel widths are compared here, frame included. If even stage 0 is not wider,
        // relative_to comes back unchanged, meaning that the panel cannot grow.
        const wxSize larger = PanelSize(stage, client.y);
        if (larger.x > relative_to.x) return larger;
    }
    return relative_to;
}

bool CRibbonPanel::Layout()
{
    if (Folded(GetSize())) return wxRibbonPanel::Layout();
    wxClientDC dc(this);
    wxPoint origin;
    const wxSize client = m_art->GetPanelClientSize(dc, this, GetSize(), &origin);
    // The levels are set before the loop below asks the columns for their best sizes, so that the
    // sizes are those of the chosen stage.
    ForEachColumnAt(StageFor(client.x),
                    [](const Column& column, size_t level) { column.buttons->SetCompactLevel(level); });
    int x = origin.x;
    for (const Column& column : m_columns) {
        const wxSize size = column.buttons->GetBestSize();
        column.buttons->SetSize(x, origin.y, size.x, size.y);
        x += size.x;
        if (column.line) {
            const int width = column.line->GetBestSize().x;
            // The line spans the full client height, while the columns keep their own. The step of
            // width + 2 * kLineGap has to match the sum in ContentWidth, or the columns would
            // outgrow the stage chosen for them.
            column.line->SetSize(x + kLineGap, origin.y, width, client.y);
            x += width + 2 * kLineGap;
        }
    }
    return true;
}
