/*
 * Ties ribbon buttons, their drop-down menus and the status-bar prompt to a target window. State
 * and commands pass through two functions: QueryRibbonCommandState sends an update event and reads
 * the answer back, SendRibbonCommand sends the menu command. CRibbonCommandBar keeps its own
 * record of its buttons beside the base class's, and UpdateCommandUI applies only what differs
 * from that record. A bar allowed to drop labels must be realized before it can do so, because
 * Realize measures the size at each level. The prompt is shared by all trackers, and the last one
 * to hover over a command owns it.
 */
#include "platform/wx/RibbonCommandBar.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <wx/control.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/ribbon/art.h>
#include <wx/statusbr.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include "platform/ResourceMenu.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/MenuBuilder.h"
#include "platform/wx/ResourceText.h"

namespace {

wxBitmap Blank(int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    memset(image.GetAlpha(), 0, size_t(size) * size_t(size));
    return wxBitmap(image);
}

wxBitmap Scaled(const wxBitmap& bitmap, int size)
{
    return wxBitmap(bitmap.ConvertToImage().Scale(size, size, wxIMAGE_QUALITY_HIGH));
}

// A check box for check buttons without a picture of their own, drawn so it needs no theme.
wxBitmap CheckGlyph(bool checked, int size)
{
    wxImage image(size, size);
    image.InitAlpha();
    unsigned char* alpha = image.GetAlpha();
    memset(alpha, 0, size_t(size) * size_t(size));
    // The box keeps an eighth of the size free around it: for 16 it runs from 2 to 13, for 32 from
    // 4 to 27.
    int low = size / 8, high = size - 1 - size / 8;
    for (int y = low; y <= high; ++y)
        for (int x = low; x <= high; ++x) {
            bool border = x == low || x == high || y == low || y == high;
            unsigned char shade = border ? 96 : 255;
            image.SetRGB(x, y, shade, shade, shade);
            alpha[y * size + x] = 255;
        }
    if (checked) {
        // A tick: down from the left middle to the bottom third, then up to the top right.
        auto line = [&](int x0, int y0, int x1, int y1) {
            // One step per pixel of the longer axis leaves no gaps; the max with 1 avoids dividing
            // by zero when both ends coincide.
            int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
            for (int i = 0; i <= steps; ++i) {
                int x = x0 + (x1 - x0) * i / std::max(steps, 1), y = y0 + (y1 - y0) * i / std::max(steps, 1);
                for (int t = 0; t <= size / 16; ++t) {
                    image.SetRGB(x, y + t, 0, 0, 0);
                    alpha[(y + t) * size + x] = 255;
                }
            }
        };
        int span = high - low;
        // At size 16 the tick runs from (4, 7) to (6, 10) and up to (11, 4), inside the border
        // even with its thickness.
        line(low + 2, low + span / 2, low + span / 3 + 1, high - 3);
        line(low + span / 3 + 1, high - 3, high - 2, low + 2);
    }
    return wxBitmap(image);
}

void AddMenuTemplate(const std::vector<RibbonElement>& elements, wxWindow* target, std::vector<MenuTemplateItem>& into)
{
    for (const RibbonElement& element : elements) {
        MenuTemplateItem item;
        item.text = element.text;
        switch (element.kind) {
        case RibbonElementKind::Separator:
            item.flags = kMenuSeparator;
            break;
        case RibbonElementKind::Label:
            item.flags = kMenuGrayed;
            break;
        case RibbonElementKind::Group:
            // The group's elements join this same list, and continue skips adding an item for the
            // group itself.
            AddMenuTemplate(element.elements, target, into);
            continue;
        default:
            // Sub-elements win over a command: the element becomes a submenu and its own id is not
            // carried over.
            if (!element.elements.empty()) {
                item.flags = kMenuPopup;
                AddMenuTemplate(element.elements, target, item.items);
            } else if (element.id) {
                item.id = element.id;
                RibbonCommandState state = QueryRibbonCommandState(target, element.id);
                if (!state.enabled) item.flags |= kMenuGrayed;
                if (state.setChecked && state.checked) item.flags |= kMenuChecked;
            } else {
                item.flags = kMenuGrayed;
            }
        }
        into.push_back(std::move(item));
    }
}

// The menu answers its own update events from the target, so the popup's own pass (which would ask the
// invoking window's parents) neither reaches other handlers nor checks an item that cannot be checked.
void AnswerMenuUpdates(wxMenu* menu, wxWindow* target, wxUpdateUIEvent& event)
{
    wxMenuItem* item = menu->FindChildItem(event.GetId());
    if (!item) {
        event.Skip();
        return;
    }
    // A submenu's entry has no command to ask about, and the query could leave it disabled.
    if (item->GetSubMenu()) {
        event.Enable(true);
        return;
    }
    RibbonCommandState state = QueryRibbonCommandState(target, item->GetId());
    event.Enable(state.enabled);
    if (state.setChecked && item->IsCheckable()) event.Check(state.checked);
}

void ForwardMenuCommands(wxMenu* menu, wxWindow* target)
{
    // The handlers do not skip, so a choice is sent to the target once. Both lambdas keep the
    // target pointer, which has to outlive the menu.
    menu->Bind(wxEVT_MENU, [target, menu](wxCommandEvent& event) { SendRibbonCommand(target, event.GetId(), menu); });
    menu->Bind(wxEVT_UPDATE_UI, [target, menu](wxUpdateUIEvent& event) { AnswerMenuUpdates(menu, target, event); });
    for (wxMenuItem* item : menu->GetMenuItems())
        if (item->GetSubMenu()) ForwardMenuCommands(item->GetSubMenu(), target);
}

}  // namespace

RibbonImageSet RibbonImageSet::Load(const RibbonImages& images)
{
    RibbonImageSet set;
    if (images.smallBitmap) set.small = SplitImageStrip(LoadResBitmap(images.smallBitmap), 16);
    if (images.largeBitmap) set.large = SplitImageStrip(LoadResBitmap(images.largeBitmap), 32);
    return set;
}

wxBitmap RibbonImageSet::Small(int index) const
{
    return index >= 0 && size_t(index) < small.size() ? small[size_t(index)] : wxBitmap();
}

wxBitmap RibbonImageSet::Large(int index) const
{
    return index >= 0 && size_t(index) < large.size() ? large[size_t(index)] : wxBitmap();
}

wxBitmap RibbonElementBitmap(const RibbonElement& element, const RibbonImageSet& images, int size)
{
    wxBitmap own = size > 16 ? images.Large(element.largeIndex) : images.Small(element.smallIndex);
    // An image of its own at the wrong size is still preferred to the other one. With only a
    // 32-pixel picture and size 16, `own` is invalid and the large one is scaled down.
    if (own.IsOk() && own.GetWidth() == size && own.GetHeight() == size) return own;
    wxBitmap other = size > 16 ? images.Small(element.smallIndex) : images.Large(element.largeIndex);
    if (own.IsOk()) return Scaled(own, size);
    if (other.IsOk()) return Scaled(other, size);
    return Blank(size);
}

void SetDisabledLabelColour(wxRibbonArtProvider* art)
{
    if (!art) return;
    const wxColour label = art->GetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_COLOUR);
    const wxColour page = art->GetColour(wxRIBBON_ART_PAGE_BACKGROUND_COLOUR);
    // The sum is an int, so it does not overflow a byte: 255 and 255 give 510, halved to 255; 0
    // and 240 give 120.
    auto half = [](unsigned char a, unsigned char b) { return (unsigned char)((a + b) / 2); };
    art->SetColour(wxRIBBON_ART_BUTTON_BAR_LABEL_DISABLED_COLOUR,
                   wxColour(half(label.Red(), page.Red()), half(label.Green(), page.Green()),
                            half(label.Blue(), page.Blue())));
}

RibbonCommandState QueryRibbonCommandState(wxWindow* target, int commandId)
{
    RibbonCommandState state;
    // The default state is disabled and unchecked; it is also the answer for a missing target and
    // for number 0.
    if (!target || commandId <= 0) return state;
    wxUpdateUIEvent event(commandId);
    event.SetEventObject(target);
    if (!target->HandleWindowEvent(event)) return state;
    // A handler that processed the event without calling Enable still shows that the command is
    // handled, so it counts as enabled.
    state.enabled = event.GetSetEnabled() ? event.GetEnabled() : true;
    state.setChecked = event.GetSetChecked();
    state.checked = event.GetChecked();
    return state;
}

bool SendRibbonCommand(wxWindow* target, int commandId, wxObject* source)
{
    if (!target || commandId <= 0) return false;
    wxCommandEvent event(wxEVT_MENU, commandId);
    event.SetEventObject(source);
    return target->HandleWindowEvent(event);
}

wxMenu* BuildRibbonMenu(const std::vector<RibbonElement>& elements, wxWindow* target)
{
    // The elements become a plain template, the menu is built from that, and the handlers are
    // bound last because ForwardMenuCommands walks the finished submenus. The caller owns the
    // menu.
    std::vector<MenuTemplateItem> items;
    AddMenuTemplate(elements, target, items);
    wxMenu* menu = BuildMenu(items);
    ForwardMenuCommands(menu, target);
    return menu;
}

wxString RibbonLabel(const std::u16string& text)
{
    return wxStripMenuCodes(ToWx(text), wxStrip_Mnemonics);
}

namespace {

// The status bar that shows a prompt now, and the tracker that put it there.
wxWeakRef<wxStatusBar> g_promptBar;
// Only compared, not dereferenced; a tracker gives it up in its destructor, so it does not outlive
// its owner.
const CRibbonPromptTracker* g_promptOwner = nullptr;

void ClearRibbonPrompt()
{
    // The bar may have been destroyed with its frame, which empties the weak reference. Forgetting
    // it below keeps each push matched by one pop.
    if (wxStatusBar* bar = g_promptBar.get()) bar->PopStatusText();
    g_promptBar = nullptr;
}

void ShowRibbonPrompt(wxWindow* target, int command)
{
    auto* frame = target ? wxDynamicCast(wxGetTopLevelParent(target), wxFrame) : nullptr;
    wxStatusBar* bar = frame ? frame->GetStatusBar() : nullptr;
    wxString text = bar && command > 0 ? LoadPromptStatus(uint32_t(command)) : wxString();
    // Covers a missing frame or bar, command 0 and a command without a prompt; past here `bar` is
    // not null.
    if (text.empty()) {
        ClearRibbonPrompt();
        return;
    }
    // Setting the text while one is pushed would change the one that comes back.
    ClearRibbonPrompt();
    bar->PushStatusText(text);
    g_promptBar = bar;
}

}  // namespace

void CRibbonPromptTracker::Hover(wxWindow* target, int command)
{
    // Motion events repeat while the pointer stays on one element; returning early keeps the text
    // from being popped and pushed each time.
    if (command == m_command) return;
    m_command = command;
    if (command) {
        ShowRibbonPrompt(target, command);
        g_promptOwner = this;
    } else if (g_promptOwner == this) {
        // A neighbour the pointer has already entered keeps its own prompt.
        ClearRibbonPrompt();
        g_promptOwner = nullptr;
    }
}

wxString RibbonElementTooltip(const RibbonElement& element, RibbonTooltipMode mode)
{
    if (!mode.enabled) return wxString();
    wxString title = element.id ? LoadPromptTooltip(element.id) : wxString();
    if (title.empty()) title = RibbonLabel(element.text);
    wxString description = mode.descriptions && element.id ? LoadPromptStatus(element.id) : wxString();
    if (!description.empty() && description != title) return title.empty() ? description : title + "\n" + description;
    return title;
}

CRibbonCommandBar::CRibbonCommandBar(wxWindow* parent, wxWindow* target, RibbonTooltipMode tooltips)
    : wxRibbonButtonBar(parent, wxID_ANY), m_target(target), m_tooltips(tooltips)
{
    Bind(wxEVT_RIBBONBUTTONBAR_CLICKED, &CRibbonCommandBar::OnClicked, this);
    Bind(wxEVT_RIBBONBUTTONBAR_DROPDOWN_CLICKED, &CRibbonCommandBar::OnDropdown, this);
    Bind(wxEVT_MOTION, &CRibbonCommandBar::OnMotion, this);
    // Skipping passes the event on to the base class, which tracks its own hover highlight.
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent& event) {
        m_prompt.Leave();
        event.Skip();
    });
}

void CRibbonCommandBar::AllowCompact()
{
    // Call this while the bar is in its panel and before realizing it: the present parent is taken
    // as home, and Realize measures the levels only once this is allowed.
    m_home = GetParent();
    m_compactAllowed = true;
}

std::vector<const CRibbonCommandBar::Button*> CRibbonCommandBar::DroppableLabels() const
{
    // A drawn check box says nothing without its label, so it keeps it.
    std::vector<const Button*> labelled;
    // The pointers refer into m_buttons and hold only until a button is added.
    for (const Button& button : m_buttons)
        if (!button.large && !button.glyph && !button.label.empty()) labelled.push_back(&button);
    return labelled;
}

void CRibbonCommandBar::ApplyLabels(size_t level)
{
    const std::vector<const Button*> labelled = DroppableLabels();
    // Button::label keeps the full text, so a dropped label can be restored. With four labels,
    // level 1 blanks only index 3 (3 + 1 >= 4); level 0 blanks none.
    for (size_t i = 0; i < labelled.size(); ++i)
        SetButtonText(labelled[i]->buttonId, i + level >= labelled.size() ? wxString() : labelled[i]->label);
}

void CRibbonCommandBar::SetCompactLevel(size_t level)
{
    // Before the first Realize CompactLevels is 0, so a request is cut to 0 and changes nothing.
    level = std::min(level, CompactLevels());
    if (!m_compactAllowed || level == m_level) return;
    m_level = level;
    ApplyLabels(level);
    wxRibbonButtonBar::Realize();
    InvalidateBestSize();
    Refresh();
}

bool CRibbonCommandBar::Realize()
{
    if (!m_compactAllowed) return wxRibbonButtonBar::Realize();
    // In a folded panel's pop-up every label shows.
    if (GetParent() != m_home) m_level = 0;
    const size_t labelled = DroppableLabels().size();
    m_sizes.clear();
    // Three labels give four sizes, from all shown to none; CompactLevels is then 3. The loop ends
    // with all of these labels dropped, so the level in use has to be applied and realized again
    // below.
    for (size_t level = 0; level <= labelled; ++level) {
        ApplyLabels(level);
        wxRibbonButtonBar::Realize();
        m_sizes.push_back(wxRibbonButtonBar::DoGetBestSize());
    }
    m_level = std::min(m_level, CompactLevels());
    ApplyLabels(m_level);
    const bool done = wxRibbonButtonBar::Realize();
    InvalidateBestSize();
    return done;
}

wxSize CRibbonCommandBar::GetMinSize() const
{
    if (m_compactAllowed && GetParent() == m_home && !m_sizes.empty()) return CompactSize();
    return wxRibbonButtonBar::GetMinSize();
}

CRibbonCommandBar::~CRibbonCommandBar()
{
    for (int id : m_reservedIds) wxWindowBase::UnreserveControlId(id);
}

void CRibbonCommandBar::AddElement(const RibbonElement& element, const RibbonImageSet& images)
{
    if (element.kind != RibbonElementKind::Button && element.kind != RibbonElementKind::CheckButton) return;
    Button button;
    button.command = element.id;
    button.kind = element.kind;
    button.label = RibbonLabel(element.text);
    button.large = element.IsLarge();
    button.menu = element.elements;
    button.keys = ToWx(element.keys);
    button.menuKeys = ToWx(element.menuKeys);
    // A command shown twice in one bar, or a button without a command, gets an id of its own.
    button.buttonId = element.id;
    // Events and calls name a button by this id, so with two alike FindButton would return the
    // first for both.
    if (!element.id || FindCommand(element.id)) {
        button.buttonId = wxWindowBase::NewControlId();
        m_reservedIds.push_back(button.buttonId);
    }

    bool ownPicture = element.smallIndex >= 0 || element.largeIndex >= 0;
    wxBitmap small = RibbonElementBitmap(element, images, 16);
    wxBitmap large = RibbonElementBitmap(element, images, 32);
    button.glyph = element.kind == RibbonElementKind::CheckButton && !ownPicture;
    if (button.glyph) {
        small = CheckGlyph(false, 16);
        large = CheckGlyph(false, 32);
    }
    // A check button is a toggle even with sub-elements. Otherwise sub-elements make it a split
    // button when it has its own command and a pure drop-down when it has none.
    wxRibbonButtonKind kind = wxRIBBON_BUTTON_NORMAL;
    if (element.kind == RibbonElementKind::CheckButton) kind = wxRIBBON_BUTTON_TOGGLE;
    else if (!element.elements.empty()) kind = element.id ? wxRIBBON_BUTTON_HYBRID : wxRIBBON_BUTTON_DROPDOWN;
    wxRibbonButtonBar::AddButton(button.buttonId, button.label, large, small, wxNullBitmap, wxNullBitmap, kind,
                                 RibbonElementTooltip(element, m_tooltips));
    // Large buttons may not shrink below large; the others may not grow past medium, or past small
    // without a label, where only the icon is left.
    if (button.large) {
        SetButtonMinSizeClass(button.buttonId, wxRIBBON_BUTTONBAR_BUTTON_LARGE);
    } else {
        SetButtonMaxSizeClass(button.buttonId,
                              button.label.empty() ? wxRIBBON_BUTTONBAR_BUTTON_SMALL : wxRIBBON_BUTTONBAR_BUTTON_MEDIUM);
    }
    m_buttons.push_back(std::move(button));
}

const CRibbonCommandBar::Button* CRibbonCommandBar::FindCommand(int command) const
{
    for (const Button& button : m_buttons)
        if (button.command == command) return &button;
    return nullptr;
}

CRibbonCommandBar::Button* CRibbonCommandBar::FindButton(int buttonId)
{
    for (Button& button : m_buttons)
        if (button.buttonId == buttonId) return &button;
    return nullptr;
}

void CRibbonCommandBar::UpdateCommandUI()
{
    for (Button& button : m_buttons) {
        // A button that only opens its menu has no command to ask about and keeps its state.
        if (!button.command) continue;
        RibbonCommandState state = QueryRibbonCommandState(m_target, button.command);
        if (state.enabled != button.enabled) EnableButton(button.buttonId, state.enabled);
        if (button.kind == RibbonElementKind::CheckButton && state.setChecked && state.checked != button.checked)
            ToggleButton(button.buttonId, state.checked);
    }
}

void CRibbonCommandBar::UpdateWindowUI(long)
{
    // Replaces the base behaviour, which would send one update event for the bar's own window id.
    UpdateCommandUI();
}

void CRibbonCommandBar::EnableButton(int buttonId, bool enable)
{
    wxRibbonButtonBar::EnableButton(buttonId, enable);
    // The record has to follow each change, or UpdateCommandUI would compare with a stale state.
    if (Button* button = FindButton(buttonId)) button->enabled = enable;
}

void CRibbonCommandBar::ToggleButton(int buttonId, bool checked)
{
    wxRibbonButtonBar::ToggleButton(buttonId, checked);
    Button* button = FindButton(buttonId);
    if (!button) return;
    button->checked = checked;
    // A drawn check box is a plain picture to the base class, so it is redrawn for the new state.
    if (button->glyph) SetButtonIcon(buttonId, CheckGlyph(checked, 32), CheckGlyph(checked, 16));
}

bool CRibbonCommandBar::ClickCommand(int command)
{
    const Button* button = FindCommand(command);
    return button && ClickButton(button->buttonId);
}

bool CRibbonCommandBar::ClickButton(int buttonId)
{
    const Button* button = FindButton(buttonId);
    if (!button || !button->enabled) return false;
    // Goes through the same event as a mouse click, so OnClicked does the work. The base has not
    // flipped its toggle here, but OnClicked sets it from the target's answer or our own record.
    wxRibbonButtonBarEvent event(wxEVT_RIBBONBUTTONBAR_CLICKED, buttonId, this, GetItemById(buttonId));
    event.SetEventObject(this);
    return ProcessWindowEvent(event);
}

bool CRibbonCommandBar::OpenDropdown(int buttonId)
{
    const Button* button = FindButton(buttonId);
    if (!button || !button->enabled || button->menu.empty()) return false;
    // PopupMenu returns once the menu is closed, so the menu can be freed at the end of the scope.
    std::unique_ptr<wxMenu> menu(BuildRibbonMenu(button->menu, m_target));
    PopupMenu(menu.get(), GetItemRect(buttonId).GetBottomLeft());
    return true;
}

void CRibbonCommandBar::OnMotion(wxMouseEvent& event)
{
    event.Skip();
    // Stays 0 over gaps and over buttons without a command, which takes the prompt away.
    int command = 0;
    for (const Button& button : m_buttons)
        if (GetItemRect(button.buttonId).Contains(event.GetPosition())) {
            command = button.command;
            break;
        }
    m_prompt.Hover(m_target, command);
}

void CRibbonCommandBar::OnClicked(wxRibbonButtonBarEvent& event)
{
    Button* button = FindButton(event.GetId());
    if (!button) return;
    if (!button->command) {
        OnDropdown(event);
        return;
    }
    // Copied because `button` points into m_buttons and the target's handler may run arbitrary
    // code before they are used.
    const int buttonId = button->buttonId, command = button->command;
    const bool checkButton = button->kind == RibbonElementKind::CheckButton, wasChecked = button->checked;
    SendRibbonCommand(m_target, command, this);
    // The bar flipped its own toggle state (the highlight) but not the tick: both are set from what the handlers
    // now say.
    if (checkButton) {
        const RibbonCommandState state = QueryRibbonCommandState(m_target, command);
        // With no answer about the check, the click itself flips it: unchecked becomes checked.
        ToggleButton(buttonId, state.setChecked ? state.checked : !wasChecked);
    }
    UpdateCommandUI();
}

void CRibbonCommandBar::OnDropdown(wxRibbonButtonBarEvent& event)
{
    Button* button = FindButton(event.GetId());
    if (!button || button->menu.empty()) return;
    // Built anew on each opening, so its items show the target's current answers.
    std::unique_ptr<wxMenu> menu(BuildRibbonMenu(button->menu, m_target));
    event.PopupMenu(menu.get());
}
