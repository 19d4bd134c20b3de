/*
 * Builds toolbars whose tools stand for ribbon commands. AddCommand records each tool beside the
 * toolkit's own item, and the later lookups, by tool id or by position, go through that record. A
 * click, real or made by ClickTool, arrives in OnTool or OnDropdown, which either sends the
 * command to the target window or pops up the tool's menu. State flows the other way: on idle,
 * each command's state is queried from the target and copied to its tool. The quick-access toolbar
 * picks a picture for each visible item and must call Realize after the last tool is added.
 */
#include "platform/wx/QuickAccessToolbar.h"

#include <memory>

#include <wx/dcmemory.h>
#include <wx/menu.h>

#include "platform/wx/RibbonCommandBar.h"
#include "platform/wx/ResourceText.h"

namespace {

// Depth first, an element before its sub-elements. A match without a small image does not end the
// search, so the same command further on can still supply the picture. The result points into
// `elements` and lives only as long as that vector is unchanged.
const RibbonElement* FindWithImage(const std::vector<RibbonElement>& elements, int command)
{
    for (const RibbonElement& element : elements) {
        if (element.id == command && element.smallIndex >= 0) return &element;
        if (const RibbonElement* inner = FindWithImage(element.elements, command)) return inner;
    }
    return nullptr;
}

// A command without a picture anywhere in the ribbon shows the first letter of its tooltip.
wxBitmap LetterBitmap(const wxString& text, const wxFont& font)
{
    wxImage image(16, 16);
    image.SetRGB(wxRect(0, 0, 16, 16), 255, 255, 255);
    wxBitmap bitmap(image);
    {
        // The inner scope ends the DC's hold on the bitmap before it is converted to an image
        // below.
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(wxColour(70, 100, 160)));
        dc.SetBrush(wxBrush(wxColour(220, 230, 245)));
        dc.DrawRoundedRectangle(0, 0, 16, 16, 3);
        wxFont small = font;
        small.SetPointSize(7);
        small.MakeBold();
        dc.SetFont(small);
        dc.SetTextForeground(wxColour(30, 50, 100));
        dc.DrawLabel(text.Left(1).Upper(), wxRect(0, 0, 16, 16), wxALIGN_CENTER);
    }
    wxImage drawn = bitmap.ConvertToImage();
    // SetAlpha needs an alpha channel, which the converted image may lack. The loops then clear
    // three pixels per corner, twelve in all: at the top left (0,0), (1,0) and (0,1).
    drawn.InitAlpha();
    // Round corners: the white outside the rectangle becomes transparent.
    for (int y : {0, 15})
        for (int x : {0, 1, 14, 15}) drawn.SetAlpha(x, y, 0);
    for (int x : {0, 15})
        for (int y : {1, 14}) drawn.SetAlpha(x, y, 0);
    return wxBitmap(drawn);
}

// New File (57600) and Open File (57601) are on the quick-access toolbar only; the library keeps their
// pictures apart, in this strip.
constexpr uint16_t kQuickAccessFileStrip = 625;

// One small image of a strip, each strip loaded once.
wxBitmap StripImage(std::map<uint16_t, RibbonImageSet>& strips, uint16_t bitmap, int index)
{
    auto found = strips.find(bitmap);
    if (found == strips.end()) found = strips.emplace(bitmap, RibbonImageSet::Load({bitmap, 0})).first;
    return found->second.Small(index);
}

wxBitmap QuickAccessFilePicture(int command, std::map<uint16_t, RibbonImageSet>& strips)
{
    // Any other command gives an invalid bitmap without loading the strip, so the caller can go on
    // to its next choice.
    const int index = command == 57600 ? 0 : command == 57601 ? 1 : -1;
    return index < 0 ? wxBitmap() : StripImage(strips, kQuickAccessFileStrip, index);
}

}  // namespace

wxBitmap FindRibbonCommandBitmap(const RibbonDefinition& definition, int command,
                                 std::map<uint16_t, RibbonImageSet>* strips)
{
    // Without a caller's cache the strips live only for this call, so a caller looking up several
    // commands should pass its own map.
    std::map<uint16_t, RibbonImageSet> own;
    if (!strips) strips = &own;
    // An image index counts within the strip of the menu or category that owns the element, so the
    // two must be taken from the same place. The first match decides: if its strip yields no
    // image, no later category is tried.
    auto image = [strips](uint16_t bitmap, int index) { return StripImage(*strips, bitmap, index); };
    const RibbonApplicationMenu& menu = definition.applicationMenu;
    for (const auto* list : {&menu.elements, &menu.bottomElements})
        if (const RibbonElement* element = FindWithImage(*list, command))
            return image(menu.images.smallBitmap, element->smallIndex);
    for (const RibbonCategory& category : definition.categories)
        for (const RibbonPanel& panel : category.panels)
            if (const RibbonElement* element = FindWithImage(panel.elements, command))
                return image(category.images.smallBitmap, element->smallIndex);
    return wxBitmap();
}

CRibbonToolbar::CRibbonToolbar(wxWindow* parent, wxWindow* target, long style)
    : wxAuiToolBar(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, style), m_target(target)
{
    SetToolBitmapSize(wxSize(16, 16));
    Bind(wxEVT_TOOL, &CRibbonToolbar::OnTool, this);
    Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CRibbonToolbar::OnDropdown, this);
    // Our own update pass replaces the toolbar's, which would ask only its parents.
    Bind(wxEVT_IDLE, [this](wxIdleEvent&) { UpdateCommandUI(); });
    Bind(wxEVT_MOTION, &CRibbonToolbar::OnMotion, this);
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        m_prompt.Leave();
        event.Skip();
    });
}

CRibbonToolbar::~CRibbonToolbar()
{
    // Only ids obtained from NewControlId are given back; command numbers used as tool ids were
    // never reserved.
    for (int id : m_reservedIds) wxWindowBase::UnreserveControlId(id);
}

void CRibbonToolbar::AddCommand(const RibbonElement& element, const wxBitmap& bitmap, const wxString& tooltip)
{
    if (element.kind != RibbonElementKind::Button && element.kind != RibbonElementKind::CheckButton) return;
    Tool tool;
    tool.command = element.id;
    tool.menu = element.elements;
    tool.label = RibbonLabel(element.text);
    if (tool.label.empty()) tool.label = tooltip.BeforeFirst('\n');
    tool.toolId = element.id;
    // A tool that only opens a menu has no command number. Each gets an id of its own, since
    // FindEntry returns the first tool with a given id and several such tools would otherwise
    // share 0.
    if (!element.id) {
        tool.toolId = wxWindowBase::NewControlId();
        m_reservedIds.push_back(tool.toolId);
    }
    AddTool(tool.toolId, RibbonLabel(element.text), bitmap, tooltip,
            element.kind == RibbonElementKind::CheckButton ? wxITEM_CHECK : wxITEM_NORMAL);
    if (!tool.menu.empty()) SetToolDropDown(tool.toolId, true);
    // Kept in step with m_tools, including the 0 of a menu-only tool. Neither list is updated if a
    // tool is removed through the base class.
    m_commands.push_back(tool.command);
    m_tools.push_back(std::move(tool));
}

const CRibbonToolbar::Tool* CRibbonToolbar::FindEntry(int toolId) const
{
    for (const Tool& tool : m_tools)
        if (tool.toolId == toolId) return &tool;
    return nullptr;
}

// Runs on every idle event, so a tool is touched only when its state differs and the bar is
// redrawn only after a change. Menu-only tools have no command to ask about and keep their state.
void CRibbonToolbar::UpdateCommandUI()
{
    bool changed = false;
    for (const Tool& tool : m_tools) {
        if (!tool.command) continue;
        RibbonCommandState state = QueryRibbonCommandState(m_target, tool.command);
        if (GetToolEnabled(tool.toolId) != state.enabled) EnableTool(tool.toolId, state.enabled), changed = true;
        wxAuiToolBarItem* item = FindTool(tool.toolId);
        // When the target's handler did not set a check state, the tool keeps the one it has.
        if (item && item->GetKind() == wxITEM_CHECK && state.setChecked && GetToolToggled(tool.toolId) != state.checked)
            ToggleTool(tool.toolId, state.checked), changed = true;
    }
    if (changed) Refresh(false);
}

// Passes over a disabled tool, so a second, enabled tool with the same command can still answer.
// False when there is none.
bool CRibbonToolbar::ClickCommand(int command)
{
    for (size_t i = 0; i < m_tools.size(); ++i)
        if (m_tools[i].command == command && GetToolEnabled(m_tools[i].toolId)) return ClickTool(i);
    return false;
}

// Sends the event a mouse click would cause, so the click takes the path through OnTool. It is
// handled before this returns; for a menu-only tool that means after its menu has closed.
bool CRibbonToolbar::ClickTool(size_t index)
{
    if (!IsToolEnabledAt(index)) return false;
    wxCommandEvent event(wxEVT_TOOL, m_tools[index].toolId);
    event.SetEventObject(this);
    return ProcessWindowEvent(event);
}

bool CRibbonToolbar::IsToolEnabledAt(size_t index) const
{
    // The range test comes first and also protects ClickTool's indexing.
    return index < m_tools.size() && GetToolEnabled(m_tools[index].toolId);
}

wxRect CRibbonToolbar::GetToolRectAt(size_t index) const
{
    return index < m_tools.size() ? GetToolRect(m_tools[index].toolId) : wxRect();
}

wxString CRibbonToolbar::GetToolLabel(size_t index) const
{
    return index < m_tools.size() ? m_tools[index].label : wxString();
}

void CRibbonToolbar::OnMotion(wxMouseEvent& event)
{
    // Skipped so that the base toolbar still gets the motion for its own hover drawing.
    event.Skip();
    wxAuiToolBarItem* item = FindToolByPosition(event.GetX(), event.GetY());
    const Tool* tool = item ? FindEntry(item->GetId()) : nullptr;
    m_prompt.Hover(m_target, tool ? tool->command : 0);
}

void CRibbonToolbar::OnTool(wxCommandEvent& event)
{
    const Tool* tool = FindEntry(event.GetId());
    if (!tool) return;
    if (tool->command) SendRibbonCommand(m_target, tool->command, this);
    else ShowMenu(*tool);
}

void CRibbonToolbar::OnDropdown(wxAuiToolBarEvent& event)
{
    const Tool* tool = FindEntry(event.GetId());
    if (!tool) return;
    // A tool with both a command and a menu is split: its arrow opens the menu and the rest of it
    // sends the command. Without a command, either part opens the menu.
    if (event.IsDropDownClicked() || !tool->command) ShowMenu(*tool);
    else SendRibbonCommand(m_target, tool->command, this);
}

void CRibbonToolbar::ShowMenu(const Tool& tool)
{
    if (tool.menu.empty()) return;
    // PopupMenu does not take ownership and returns once the menu has closed, so the menu can be
    // freed at the end of this function.
    std::unique_ptr<wxMenu> menu(BuildRibbonMenu(tool.menu, m_target));
    wxRect rect = GetToolRect(tool.toolId);
    PopupMenu(menu.get(), rect.GetBottomLeft());
}

CQuickAccessToolbar::CQuickAccessToolbar(wxWindow* parent, const RibbonDefinition& definition, wxWindow* target)
    : CRibbonToolbar(parent, target, wxAUI_TB_HORIZONTAL | wxAUI_TB_PLAIN_BACKGROUND)
{
    // Shared by all items of the loop, so commands from the same category do not load its strip
    // again.
    std::map<uint16_t, RibbonImageSet> strips;
    for (const RibbonQatItem& item : definition.quickAccessItems) {
        if (!item.visible) continue;
        RibbonElement element;
        element.id = item.id;
        wxString tip = definition.enableTooltips ? LoadPromptTooltip(item.id) : wxString();
        wxBitmap bitmap = FindRibbonCommandBitmap(definition, item.id, &strips);
        if (!bitmap.IsOk()) bitmap = QuickAccessFilePicture(item.id, strips);
        // Loads the tooltip again instead of using `tip`, which is empty when the definition turns
        // tooltips off; the letter is needed even then.
        if (!bitmap.IsOk()) bitmap = LetterBitmap(LoadPromptTooltip(item.id), GetFont());
        AddCommand(element, bitmap, tip);
    }
    Realize();
}
