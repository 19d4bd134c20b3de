/*
 * Turns key presses into ribbon actions through an application-wide event filter. FilterEvent sees
 * keys before the windows do and opens, feeds or closes the tips; Show gathers the elements of one
 * level into m_tips, AssignKeyTips gives them keys, and Place builds a popup for those that can be
 * labelled. PressKey narrows the choice as m_typed grows and runs the element that matches. m_tips
 * and m_labels share their indices, so a change to one has to be followed in the other. Show
 * begins with Hide, so typed characters survive a rebuild only if the caller saves them.
 */
#include "platform/wx/RibbonKeyTips.h"

#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/ribbon/page.h>
#include <wx/ribbon/panel.h>
#include <wx/settings.h>

#include "platform/wx/QuickAccessToolbar.h"
#include "platform/wx/ResourceText.h"
#include "platform/wx/RibbonApplicationButton.h"
#include "platform/wx/RibbonBuilder.h"
#include "platform/wx/RibbonCommandBar.h"

namespace {

const wxString kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

// Quick-access tools are numbered: 1 to 9, then 01 to 09 and 0A to 0Z.
wxString QuickAccessKeys(size_t index)
{
    // Index 0 gives 1 and index 8 gives 9; index 9 gives 01, 18 gives 0A and 43 gives 0Z. From 44
    // on the result is empty, which makes AssignKeyTips choose keys from the tool's label. A lone
    // 0 is not handed out, as it would be the beginning of the two-character ones.
    if (index < 9) return wxString(wxChar('1' + index));
    static const wxString kMore = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    return index - 9 < kMore.length() ? wxString('0') + kMore[index - 9] : wxString();
}

// The characters of a label that a tip can use, upper case, in order.
wxString TipLetters(const wxString& label)
{
    wxString letters;
    // Spaces and punctuation drop out, so "Cut & Paste" gives CUTPASTE. A label without usable
    // characters gives an empty string, and AssignKeyTips then goes by the plain alphabet.
    for (wxUniChar c : label.Upper())
        if (kAlphabet.Find(c) != wxNOT_FOUND) letters += c;
    return letters;
}

// Tests both directions, since a tip that begins another would fire before the longer one could be
// typed: with F in use FO clashes, and with FO in use F does. Equal keys clash too.
bool Clashes(const std::vector<wxString>& used, const wxString& keys)
{
    for (const wxString& other : used)
        if (other.StartsWith(keys) || keys.StartsWith(other)) return true;
    return false;
}

// A small label with a tip's keys, on top of everything and never taking the focus.
class CKeyTipLabel : public wxPopupWindow {
public:
    CKeyTipLabel(wxWindow* parent, const wxString& keys, bool enabled)
        : wxPopupWindow(parent, wxBORDER_NONE), m_keys(keys), m_enabled(enabled)
    {
        wxFont font = GetFont();
        font.MakeBold();
        font.SetPointSize(std::max(7, font.GetPointSize() - 1));
        SetFont(font);
        // wxAutoBufferedPaintDC in OnPaint requires this style.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        wxClientDC dc(this);
        dc.SetFont(font);
        wxSize text = dc.GetTextExtent(keys);
        // The box stays at least two pixels wider than it is high, even for a narrow letter: a
        // text of 4 by 13 gives max(12, 17) = 17 by 15.
        SetSize(wxSize(std::max(text.x + 8, text.y + 4), text.y + 2));
        Bind(wxEVT_PAINT, &CKeyTipLabel::OnPaint, this);
    }

private:
    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        wxSize size = GetClientSize();
        wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
        dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK)));
        dc.SetPen(wxPen(text.ChangeLightness(150)));
        dc.DrawRectangle(0, 0, size.x, size.y);
        dc.SetFont(GetFont());
        dc.SetTextForeground(m_enabled ? text : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        dc.DrawLabel(m_keys, wxRect(size), wxALIGN_CENTER);
    }

    wxString m_keys;
    bool m_enabled;
};

// The character a key types into a tip, 0 for none.
wxChar TipChar(int keyCode)
{
    if (keyCode >= WXK_NUMPAD0 && keyCode <= WXK_NUMPAD9) return wxChar('0' + keyCode - WXK_NUMPAD0);
    // Codes from WXK_START up belong to special keys such as arrows and type nothing, which is why
    // the number pad is handled separately above. Upper case matches the tips, which AssignKeyTips
    // keeps in upper case.
    if (keyCode > ' ' && keyCode < WXK_START && keyCode != WXK_DELETE) return wxChar(wxToupper(keyCode));
    return 0;
}

// FilterEvent lets these keys through while tips show, so that pressing Shift or Caps Lock is not
// taken for a tip's character.
bool IsModifierKey(int keyCode)
{
    switch (keyCode) {
    case WXK_SHIFT:
    case WXK_CONTROL:
    case WXK_ALT:
    case WXK_WINDOWS_LEFT:
    case WXK_WINDOWS_RIGHT:
    case WXK_CAPITAL:
    case WXK_NUMLOCK:
        return true;
    default:
        return false;
    }
}

}  // namespace

std::vector<wxString> AssignKeyTips(const std::vector<KeyTipRequest>& requests)
{
    std::vector<wxString> tips(requests.size());
    std::vector<wxString> used;
    for (size_t i = 0; i < requests.size(); ++i) {
        wxString own = requests[i].own.Upper();
        // The earlier request keeps a contested tip: with F asked for and then FO, the second
        // stays empty here and gets made keys below. Own tips are settled before the first one is
        // made, so a made tip cannot take a key that the definition gives to a later element.
        if (own.empty() || Clashes(used, own)) continue;
        tips[i] = own;
        used.push_back(own);
    }
    // A single character is lost as soon as a used tip begins with it. The tips 1 to 9 and 01
    // leave the 26 letters free, so 26 pending requests get one character each, while 27 make all
    // the pending ones take two.
    size_t pending = 0, freeSingles = 0;
    for (const wxString& tip : tips) pending += tip.empty();
    for (wxUniChar c : kAlphabet) freeSingles += !Clashes(used, wxString(c));
    bool twoCharacters = pending > freeSingles;

    for (size_t i = 0; i < requests.size(); ++i) {
        if (!tips[i].empty()) continue;
        wxString letters = TipLetters(requests[i].label);
        wxString firsts = letters + kAlphabet;
        wxString found;
        for (size_t f = 0; f < firsts.length() && found.empty(); ++f) {
            if (!twoCharacters) {
                if (!Clashes(used, wxString(firsts[f]))) found = firsts[f];
                continue;
            }
            // The second character comes from the rest of the label where it can.
            wxString seconds = (f < letters.length() ? letters.Mid(f + 1) : wxString()) + kAlphabet;
            // With nothing in use, "Save" gets SA; a following "Save As" has the letters SAVEAS,
            // finds SA taken and gets SV.
            for (wxUniChar second : seconds) {
                wxString candidate = wxString(firsts[f]) + second;
                if (!Clashes(used, candidate)) {
                    found = candidate;
                    break;
                }
            }
        }
        // Stays empty when each candidate clashes. It must then be kept out of `used`, because
        // every string starts with the empty one and all later candidates would clash.
        tips[i] = found;
        if (!found.empty()) used.push_back(found);
    }
    return tips;
}

CRibbonKeyTips::CRibbonKeyTips(CRibbonHost* host) : m_host(host)
{
    // From here on FilterEvent receives the events of the whole application, so it has to sort out
    // those of other windows itself. The filter must be removed before this object goes, which the
    // destructor does.
    wxEvtHandler::AddFilter(this);
}

CRibbonKeyTips::~CRibbonKeyTips()
{
    wxEvtHandler::RemoveFilter(this);
    ClearLabels();
}

std::vector<wxString> CRibbonKeyTips::GetShownKeys() const
{
    std::vector<wxString> keys;
    for (size_t i = 0; i < m_tips.size(); ++i)
        if (m_labels[i] && m_labels[i]->IsShown()) keys.push_back(m_tips[i].keys);
    return keys;
}

void CRibbonKeyTips::ShowTop()
{
    Show(Level::Top);
}

void CRibbonKeyTips::ShowPage()
{
    Show(Level::Page);
}

void CRibbonKeyTips::ShowPanel()
{
    Show(Level::Panel);
}

// m_folded keeps its value here: Show starts with this call, and the panel level still needs to
// know which panel was opened.
void CRibbonKeyTips::Hide()
{
    ClearLabels();
    m_tips.clear();
    m_typed.clear();
    m_level = Level::Hidden;
}

// Rebuilds the tips from scratch for one level, each with the action that picking it runs. A level
// that offers no elements, such as Page when no page is active, still becomes the current one,
// with an empty list.
void CRibbonKeyTips::Show(Level level)
{
    Hide();
    // Has to come before the gathering, because the tips copy the enabled state of tools and
    // buttons and PressKey goes by that copy.
    m_host->UpdateRibbonCommandUI();
    const RibbonDefinition& definition = m_host->GetDefinition();
    CRibbonBar* bar = m_host->GetRibbonBar();
    std::vector<KeyTipRequest> requests;
    // Requests and tips grow in step, so that keys[i] belongs to m_tips[i] at the end. The label
    // is read before the tip is moved away.
    auto add = [&](Tip tip, const wxString& own) {
        requests.push_back({own, tip.label});
        m_tips.push_back(std::move(tip));
    };
    auto addTools = [&](CRibbonToolbar* tools, bool numbered) {
        if (!tools) return;
        for (size_t i = 0; i < tools->GetToolCount(); ++i) {
            Tip tip;
            tip.label = tools->GetToolLabel(i);
            tip.command = tools->GetCommandIds()[i];
            tip.enabled = tools->IsToolEnabledAt(i);
            tip.window = tools;
            tip.rect = tools->GetToolRectAt(i);
            tip.run = [tools, i] { tools->ClickTool(i); };
            add(std::move(tip), numbered ? QuickAccessKeys(i) : wxString());
        }
    };

    // The buttons of a panel that are in sight; those of an opened folded panel close it when used.
    auto addButtons = [&](wxRibbonPanel* panel, const wxRect& area, wxRibbonPanel* folded) {
        for (wxWindow* inner : panel->GetChildren()) {
            auto* buttons = dynamic_cast<CRibbonCommandBar*>(inner);
            if (!buttons || !buttons->IsShownOnScreen()) continue;
            for (const CRibbonCommandBar::Button& button : buttons->GetButtons()) {
                wxRect rect = buttons->GetItemRect(button.buttonId);
                // Compared in screen coordinates, as the area is given in them. A button outside
                // it gets no request either, so it uses up no keys.
                if (rect.IsEmpty() || !area.Intersects(wxRect(buttons->ClientToScreen(rect.GetPosition()), rect.GetSize())))
                    continue;
                Tip tip;
                tip.label = button.label;
                tip.command = button.command;
                tip.enabled = button.enabled;
                tip.centred = button.large;
                tip.window = buttons;
                tip.rect = rect;
                int id = button.buttonId;
                // Weak, since the panel may be gone by the time the tip runs or the menu closes.
                // It is empty for buttons that sit directly on the page, and then nothing is
                // closed.
                wxWeakRef<wxRibbonPanel> closing(folded);
                // The order depends on the action: a menu opens while its button is still in the
                // opened panel, which closes afterwards, whereas a click is sent after the panel
                // has closed.
                auto run = [buttons, id, closing](bool dropdown) {
                    if (dropdown) buttons->OpenDropdown(id);  // the menu is modal
                    if (closing) closing->HideExpanded();
                    if (!dropdown) buttons->ClickButton(id);
                };
                // A button with command 0 has nothing to click, so its tip opens the menu instead.
                tip.run = [run, command = button.command] { run(command == 0); };
                // Copied before add moves the tip away. A button with both a command and a menu
                // gets this second tip for the menu, provided the definition has keys for it.
                Tip dropdown = tip;
                add(std::move(tip), button.keys);
                if (button.command && !button.menu.empty() && !button.menuKeys.empty()) {
                    dropdown.command = 0;
                    dropdown.run = [run] { run(true); };
                    add(std::move(dropdown), button.menuKeys);
                }
            }
        }
    };

    // The order of the additions decides who keeps a contested key: the application button, the
    // quick-access tools, the tabs, then the tab-row tools.
    if (level == Level::Top) {
        if (CRibbonApplicationButton* button = m_host->GetApplicationButton()) {
            Tip tip;
            tip.label = RibbonLabel(definition.applicationMenu.name);
            tip.window = button;
            tip.rect = wxRect(button->GetClientSize());
            tip.run = [button] { button->ShowMenu(); };
            add(std::move(tip), ToWx(definition.mainButtonKeys));
        }
        addTools(m_host->GetQuickAccessToolbar(), true);
        for (size_t i = 0; i < bar->GetPageCount(); ++i) {
            Tip tip;
            tip.label = bar->GetPage(int(i))->GetLabel();
            tip.window = bar;
            tip.rect = bar->GetTabRect(i);
            tip.run = [bar, i] { bar->SetActivePage(i); };
            tip.next = Level::Page;
            add(std::move(tip), i < definition.categories.size() ? ToWx(definition.categories[i].keys) : wxString());
        }
        addTools(m_host->GetTabRowBar(), false);
    } else if (level == Level::Page && bar->GetActivePage() >= 0) {
        size_t pageIndex = size_t(bar->GetActivePage());
        wxRibbonPage* page = bar->GetPage(int(pageIndex));
        const RibbonCategory* category =
            pageIndex < definition.categories.size() ? &definition.categories[pageIndex] : nullptr;
        wxRect pageArea = page->GetScreenRect();
        size_t panelIndex = 0;
        for (wxWindow* child : page->GetChildren()) {
            auto* panel = dynamic_cast<wxRibbonPanel*>(child);
            if (!panel) continue;
            wxString panelKeys;
            if (category && panelIndex < category->panels.size()) panelKeys = ToWx(category->panels[panelIndex].keys);
            // Hidden panels and those scrolled away count too, so that the index keeps matching
            // the definition: with the first of three panels hidden, the second still takes the
            // keys of panels[1].
            ++panelIndex;
            if (!panel->IsShown() || !pageArea.Intersects(panel->GetScreenRect())) continue;
            if (panel->IsMinimised()) {
                // A folded panel opens with its own tip; its buttons are out of sight.
                Tip tip;
                tip.label = panel->GetLabel();
                tip.window = panel;
                tip.rect = wxRect(panel->GetClientSize());
                tip.run = [this, panel] {
                    // Set before the panel opens, since Show(Level::Panel) follows this action and
                    // finds the opened panel through it.
                    m_folded = panel;
                    if (!panel->ShowExpanded() || !panel->GetExpandedPanel()) return;
                    // Opened a second time, the panel takes the size it has while folded: give it its own.
                    wxRibbonPanel* expanded = panel->GetExpandedPanel();
                    wxSize best = expanded->GetBestSize();
                    if (expanded->GetSize() != best) {
                        expanded->GetParent()->SetSize(best);
                        expanded->SetSize(best);
                        expanded->Layout();
                    }
                };
                tip.next = Level::Panel;
                add(std::move(tip), panelKeys);
                continue;
            }
            addButtons(panel, pageArea, nullptr);
        }
    } else if (level == Level::Panel && m_folded && m_folded->GetExpandedPanel()) {
        wxRibbonPanel* expanded = m_folded->GetExpandedPanel();
        addButtons(expanded, expanded->GetScreenRect(), m_folded.get());
    }

    std::vector<wxString> keys = AssignKeyTips(requests);
    for (size_t i = 0; i < m_tips.size(); ++i) m_tips[i].keys = keys[i];
    m_level = level;
    Place();
}

void CRibbonKeyTips::ClearLabels()
{
    for (wxWindow* label : m_labels)
        if (label) label->Destroy();
    m_labels.clear();
}

void CRibbonKeyTips::Place()
{
    ClearLabels();
    for (const Tip& tip : m_tips) {
        if (tip.keys.empty() || tip.rect.IsEmpty()) {
            // The null keeps the indices of m_labels equal to those of m_tips.
            m_labels.push_back(nullptr);
            continue;
        }
        auto* label = new CKeyTipLabel(m_host, tip.keys, tip.enabled);
        wxSize size = label->GetSize();
        wxPoint corner = tip.window->ClientToScreen(tip.rect.GetPosition());
        wxPoint at;
        if (tip.centred) {
            // Centred across the element and straddling its lower edge: for a height of 66 and a
            // label 16 high the label starts 66 - 8 - 2 = 56 below the top and ends at 72.
            at = wxPoint(corner.x + (tip.rect.width - size.x) / 2, corner.y + tip.rect.height - size.y / 2 - 2);
        } else {
            // Small buttons stack in threes: the label covers the picture and leaves the text readable.
            at = wxPoint(corner.x + 12 - size.x / 2, corner.y + (tip.rect.height - size.y) / 2 + 1);
        }
        // With a zero size there is no anchor area to stay clear of, so the label's own corner
        // goes to the point.
        label->Position(at, wxSize(0, 0));
        m_labels.push_back(label);
    }
    ShowTyped();
}

// With nothing typed all labels show, since every string starts with the empty one.
void CRibbonKeyTips::ShowTyped()
{
    for (size_t i = 0; i < m_tips.size(); ++i)
        if (m_labels[i]) m_labels[i]->Show(m_tips[i].keys.StartsWith(m_typed));
}

bool CRibbonKeyTips::PressKey(int keyCode)
{
    if (m_level == Level::Hidden) return false;
    if (keyCode == WXK_ESCAPE) {
        // Typed characters count as a step of their own: after a 0 on the top level the first
        // Escape brings the other labels back and the second hides the tips.
        if (!m_typed.empty()) {
            m_typed.clear();
            ShowTyped();
        } else if (m_level == Level::Panel) {
            if (m_folded) m_folded->HideExpanded();
            ShowPage();
        } else if (m_level == Level::Page) {
            ShowTop();
        } else {
            Hide();
        }
        return true;
    }
    wxChar c = TipChar(keyCode);
    if (!c) return false;
    // With the tips 1, 01 and 02, typing 0 matches two but neither fully, so the labels narrow to
    // those; a 2 then completes 02 and runs it. A character that fits nothing leaves m_typed as it
    // was.
    wxString typed = m_typed + c;
    const Tip* exact = nullptr;
    bool any = false;
    for (const Tip& tip : m_tips) {
        if (!tip.keys.StartsWith(typed)) continue;
        any = true;
        // Since no tip begins another, a full match is the only match and can run without waiting
        // for further keys.
        if (tip.keys == typed) exact = &tip;
    }
    if (!any) return false;
    if (!exact) {
        m_typed = typed;
        ShowTyped();
        return true;
    }
    Tip chosen = *exact;  // the lists go away below
    // A disabled element accepts its keys but does nothing; the level stays and typing starts
    // over.
    if (!chosen.enabled) {
        m_typed.clear();
        ShowTyped();
        return true;
    }
    if (chosen.next != Level::Hidden) {
        // Runs before Show here, because Show reads what the action changes: the active page or
        // m_folded.
        chosen.run();
        Show(chosen.next);
        return true;
    }
    // Hidden before the action, which may open a modal menu: once m_level is Hidden, FilterEvent
    // no longer takes the keys meant for that menu.
    Hide();
    chosen.run();
    return true;
}

bool CRibbonKeyTips::IsOurs(wxEvent& event) const
{
    // A dialog or another frame has a different top-level window, so its keys are left to it even
    // while tips show. An event that does not come from a window is refused as well.
    auto* window = wxDynamicCast(event.GetEventObject(), wxWindow);
    if (!window) return false;
    wxWindow* top = wxGetTopLevelParent(window);
    if (top == wxGetTopLevelParent(m_host)) return true;
    // An opened folded panel has a window of its own.
    return m_level == Level::Panel && m_folded && m_folded->GetExpandedPanel() &&
           top == wxGetTopLevelParent(m_folded->GetExpandedPanel());
}

// Event_Skip lets an event go on to its window as usual; Event_Processed ends it here.
int CRibbonKeyTips::FilterEvent(wxEvent& event)
{
    wxEventType type = event.GetEventType();
    if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN || type == wxEVT_KEY_UP) {
        if (!IsOurs(event)) return Event_Skip;
        auto& key = static_cast<wxKeyEvent&>(event);
        int code = key.GetKeyCode();
        if (type == wxEVT_KEY_UP) {
            // Alt acts on release, as only then is it known that it was not part of a combination:
            // in Alt+F the F has cleared m_altAlone by now.
            if (code != WXK_ALT || !m_altAlone) return Event_Skip;
            m_altAlone = false;
            if (m_level == Level::Hidden) ShowTop();
            else Hide();
            return Event_Processed;
        }
        if (code == WXK_ALT) {
            m_altAlone = !key.ControlDown() && !key.ShiftDown();
            return Event_Skip;
        }
        m_altAlone = false;
        if (m_level != Level::Hidden) {
            if (IsModifierKey(code)) return Event_Skip;
            // The character is preferred to the key code where there is one; keys without one,
            // such as the arrows, fall back to their code.
            int typed = key.GetUnicodeKey() != WXK_NONE ? int(key.GetUnicodeKey()) : code;
            PressKey(typed);
            // wxWidgets sends no key-down event after a processed char hook, so one press is not
            // counted twice.
            return Event_Processed;  // while tips show, other keys do nothing
        }
        if (code == WXK_F10 && !key.HasAnyModifiers()) {
            ShowTop();
            return Event_Processed;
        }
        return Event_Skip;
    }
    if (type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN || type == wxEVT_MIDDLE_DOWN || type == wxEVT_MOUSEWHEEL) {
        // Unlike keys, mouse events are not checked with IsOurs: a click in another window of the
        // application hides the tips too, and still does its own work.
        m_altAlone = false;
        if (m_level != Level::Hidden) Hide();
        return Event_Skip;
    }
    // From here on only events of the frame itself count, not those of child windows resized
    // inside it.
    if (m_level == Level::Hidden || event.GetEventObject() != wxGetTopLevelParent(m_host)) return Event_Skip;
    // An opened folded panel takes the focus into its own window.
    if (type == wxEVT_ACTIVATE && !static_cast<wxActivateEvent&>(event).GetActive() && m_level != Level::Panel) {
        Hide();
    } else if (type == wxEVT_SIZE || type == wxEVT_MOVE) {
        // The elements moved with the frame: the labels follow once it has laid itself out.
        m_host->CallAfter([this] {
            // The tips may have been hidden between the event and this call. Show clears m_typed,
            // so the typed characters are put back and the labels narrowed again.
            if (m_level == Level::Hidden) return;
            wxString typed = m_typed;
            Show(m_level);
            m_typed = typed;
            ShowTyped();
        });
    }
    return Event_Skip;
}
