/*
 * Turns a ribbon definition into windows. CRibbonHost's constructor stacks a top row (application
 * button, quick-access toolbar, tab-row elements) over the ribbon bar, then has
 * BuildRibbonCategories fill the bar page by page. Columns does the cutting for both the panels
 * and the tab row. The button bars made on the way are collected in m_commandBars, which
 * UpdateRibbonCommandUI later walks together with the row's parts. Pointers to those parts stay
 * null where the definition asks for nothing, so they are tested before use.
 */
#include "platform/wx/RibbonBuilder.h"

#include <wx/ribbon/art.h>
#include <wx/ribbon/bar.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/sizer.h>

#include "platform/wx/QuickAccessToolbar.h"
#include "platform/wx/RibbonApplicationButton.h"
#include "platform/wx/RibbonKeyTips.h"
#include "platform/wx/RibbonPanel.h"

namespace {

// A panel's elements cut at its separators and empty labels into columns of buttons.
std::vector<std::vector<const RibbonElement*>> Columns(const std::vector<RibbonElement>& elements, std::vector<bool>& lineAfter)
{
    // The two lists grow and shrink together: lineAfter[i] says whether a line follows column i.
    // The last column is the open one, and starting with one keeps back() valid. For small A,
    // small B, separator, large C, small D the result is {A, B}, {C}, {D} with lineAfter true,
    // false, false. The pointers refer into `elements`, which must outlive the result.
    std::vector<std::vector<const RibbonElement*>> columns(1);
    lineAfter.assign(1, false);
    auto add = [&](const RibbonElement& element, auto& self) -> void {
        if (element.kind == RibbonElementKind::Group) {
            // A group leaves no trace of its own: its elements go into the open column. The lambda
            // gets itself as a parameter because it cannot name itself.
            for (const RibbonElement& inner : element.elements) self(inner, self);
        } else if (element.kind == RibbonElementKind::Separator || element.kind == RibbonElementKind::Label) {
            if (columns.back().empty()) return;
            lineAfter.back() = element.kind == RibbonElementKind::Separator;
            columns.emplace_back();
            lineAfter.push_back(false);
        } else if (element.IsLarge()) {
            // A large button stands in a column of its own, so the small ones beside it stack in threes
            // as everywhere else.
            if (!columns.back().empty()) columns.emplace_back(), lineAfter.push_back(false);
            columns.back().push_back(&element);
            columns.emplace_back();
            lineAfter.push_back(false);
        } else {
            columns.back().push_back(&element);
        }
    };
    for (const RibbonElement& element : elements) add(element, add);
    while (columns.size() > 1 && columns.back().empty()) columns.pop_back(), lineAfter.pop_back();
    // An empty list still yields one empty column, so its panel gets one button bar without
    // buttons.
    return columns;
}

wxBitmap PanelIcon(const RibbonPanel& panel, const RibbonImageSet& images)
{
    // The first element with a picture index lends the panel its icon; elements inside groups are
    // not searched.
    for (const RibbonElement& element : panel.elements)
        if (element.smallIndex >= 0 || element.largeIndex >= 0) return RibbonElementBitmap(element, images, 32);
    return wxNullBitmap;
}

}  // namespace

void BuildRibbonCategories(wxRibbonBar* bar, const RibbonDefinition& definition, wxWindow* target,
                           std::vector<CRibbonCommandBar*>& made)
{
    RibbonTooltipMode tooltips{definition.enableTooltips, definition.enableTooltipsDescription};
    for (const RibbonCategory& category : definition.categories) {
        // Picture indexes count within their own category's strips, so each category loads its own
        // set.
        RibbonImageSet images = RibbonImageSet::Load(category.images);
        auto* page = new wxRibbonPage(bar, wxID_ANY, RibbonLabel(category.name));
        for (const RibbonPanel& definitionPanel : category.panels) {
            // The art provider sizes the label row by its text, so an unnamed panel gets a blank one and
            // its buttons line up with its neighbours'.
            const wxString label = definitionPanel.name.empty() ? wxString(" ") : RibbonLabel(definitionPanel.name);
            auto* panel = new CRibbonPanel(page, label, PanelIcon(definitionPanel, images));
            std::vector<bool> lineAfter;
            auto columns = Columns(definitionPanel.elements, lineAfter);
            for (size_t i = 0; i < columns.size(); ++i) {
                auto* buttons = new CRibbonCommandBar(panel, target, tooltips);
                for (const RibbonElement* element : columns[i]) buttons->AddElement(*element, images);
                made.push_back(buttons);
                panel->AddColumn(buttons, lineAfter[i]);
            }
        }
    }
    // Realizing computes the layout from the finished contents, so it waits until the pages,
    // panels and buttons are in.
    bar->Realize();
}

wxRect CRibbonBar::GetTabRect(size_t index) const
{
    if (index >= m_pages.GetCount() || !m_pages.Item(index).shown) return wxRect();
    return m_pages.Item(index).rect;
}

// The definition is copied into m_definition, so the caller's may go away after construction;
// LoadResRibbon passes a local one.
CRibbonHost::CRibbonHost(wxWindow* parent, wxWindow* target, const RibbonDefinition& definition, int barId)
    : wxPanel(parent), m_target(target), m_definition(definition)
{
    m_bar = new CRibbonBar(this, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                            wxRIBBON_BAR_FLOW_HORIZONTAL | wxRIBBON_BAR_SHOW_PAGE_LABELS | wxRIBBON_BAR_SHOW_TOGGLE_BUTTON);
    // Window ids above 0x7FFE are refused at construction; the frame's number is set afterwards.
    if (barId != wxID_ANY) m_bar->SetId(barId);
    wxRibbonArtProvider* art = m_bar->GetArtProvider();
    SetDisabledLabelColour(art);
    SetBackgroundColour(art->GetColour(wxRIBBON_ART_TAB_CTRL_BACKGROUND_COLOUR));

    auto* column = new wxBoxSizer(wxVERTICAL);
    // IsEmpty looks at the categories alone: a main button or quick-access items without a
    // category are not shown.
    if (!IsEmpty()) {
        auto* top = new wxBoxSizer(wxHORIZONTAL);
        if (m_definition.hasMainButton) {
            m_applicationButton = new CRibbonApplicationButton(this, m_definition, target);
            top->Add(m_applicationButton, 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 2);
        }
        if (!m_definition.quickAccessItems.empty()) {
            m_quickAccess = new CQuickAccessToolbar(this, m_definition, target);
            m_quickAccess->SetBackgroundColour(GetBackgroundColour());
            top->Add(m_quickAccess, 0, wxALIGN_CENTER_VERTICAL);
        }
        top->AddStretchSpacer();
        if (!m_definition.tabElements.empty()) {
            RibbonTooltipMode tooltips{m_definition.enableTooltips, m_definition.enableTooltipsDescription};
            m_tabRow = new CRibbonToolbar(this, target,
                                          wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND | wxAUI_TB_TEXT | wxAUI_TB_HORZ_LAYOUT);
            m_tabRow->SetBackgroundColour(GetBackgroundColour());
            RibbonImageSet images = RibbonImageSet::Load(m_definition.tabImages);
            std::vector<bool> lineAfter;
            // Columns serves here to flatten groups and leave out separators and labels; the
            // buttons follow each other in one row.
            for (const auto& group : Columns(m_definition.tabElements, lineAfter))
                for (const RibbonElement* element : group) {
                    wxBitmap bitmap = images.Small(element->smallIndex);
                    m_tabRow->AddCommand(*element, bitmap.IsOk() ? bitmap : RibbonElementBitmap(*element, images, 16),
                                         RibbonElementTooltip(*element, tooltips));
                }
            m_tabRow->Realize();
            top->Add(m_tabRow, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        }
        column->Add(top, 0, wxEXPAND);
    }
    BuildRibbonCategories(m_bar, m_definition, target, m_commandBars);
    column->Add(m_bar, 1, wxEXPAND);
    SetSizer(column);
    Fit();
    // Made last because it is handed this host, whose bar and row exist by now.
    if (m_definition.enableKeys && !IsEmpty()) m_keyTips = std::make_unique<CRibbonKeyTips>(this);
}

// Defined here because deleting through the unique_ptr needs the complete CRibbonKeyTips, which
// the header only declares. The key tips go before the child windows, which the wxPanel base
// destroys afterwards.
CRibbonHost::~CRibbonHost() = default;

void CRibbonHost::SetRecentFiles(const std::vector<wxString>& paths)
{
    // Without a main button there is no menu to list them, and the paths are dropped.
    if (m_applicationButton) m_applicationButton->SetRecentFiles(paths);
}

void CRibbonHost::UpdateRibbonCommandUI()
{
    for (CRibbonCommandBar* buttons : m_commandBars) buttons->UpdateCommandUI();
    if (m_tabRow) m_tabRow->UpdateCommandUI();
    if (m_quickAccess) m_quickAccess->UpdateCommandUI();
    if (m_applicationButton && m_applicationButton->GetOpenMenu()) m_applicationButton->GetOpenMenu()->UpdateCommandUI();
}

CRibbonHost* LoadResRibbon(wxWindow* parent, wxWindow* target, uint16_t resourceId, int barId)
{
    RibbonDefinition definition;
    std::string error;
    LoadRibbonDefinition(resourceId, definition, error);  // a missing or damaged definition leaves it empty
    return new CRibbonHost(parent, target, definition, barId);
}
