/*
 * Draws the ribbon's application button and builds the menu it opens from the ribbon definition.
 * ShowMenu puts a fresh menu panel into a popup; the panel fills itself with hand-drawn rows whose
 * onClick and onHover callbacks carry the behaviour. A click goes through Choose, which first lets
 * the button close the popup and then sends the command to the target window; hovering swaps the
 * panel in the right column. The button's m_openMenu is set only while the menu is open, but the
 * popup itself stays alive, hidden, until the next ShowMenu replaces it.
 */
#include "platform/wx/RibbonApplicationButton.h"

#include <algorithm>

#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/popupwin.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statline.h>

#include "platform/wx/ImageBuilder.h"
#include "platform/wx/ResourceText.h"

// One entry of the menu: picture, label with its access key, an optional description, an optional
// arrow for a submenu. Drawn by hand so the whole row reacts to the pointer.
class CRibbonMenuRow : public wxWindow {
public:
    CRibbonMenuRow(wxWindow* parent, const wxBitmap& bitmap, const wxString& label, const wxString& description,
                   bool arrow, int textWidth = 0)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxFULL_REPAINT_ON_RESIZE),
          m_bitmap(bitmap), m_label(label), m_description(description), m_arrow(arrow), m_textWidth(textWidth)
    {
        // wxAutoBufferedPaintDC in OnPaint requires this style; it also keeps the toolkit from
        // erasing the background first, which would flicker.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CRibbonMenuRow::OnPaint, this);
        Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) {
            m_hover = true;
            Refresh();
            // Runs for a disabled row too, so its submenu can still be looked at. The callback and
            // the prompt fields are read at event time, because the owner fills them in after
            // construction.
            if (onHover) onHover();
            prompt.Hover(promptTarget, promptCommand);
        });
        Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) {
            m_hover = false;
            Refresh();
            prompt.Leave();
        });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { Click(); });
        SetInitialSize(ComputeSize());
    }

    // Shared by the mouse, PressKey and the Click methods of the menu. The handler may close the
    // menu, so nothing of the row is touched after it.
    bool Click()
    {
        if (!m_enabled || !onClick) return false;
        onClick();
        return true;
    }
    void SetRowEnabled(bool enabled)
    {
        if (enabled == m_enabled) return;
        m_enabled = enabled;
        Refresh();
    }
    bool IsRowEnabled() const { return m_enabled; }
    const wxString& GetRowLabel() const { return m_label; }
    const wxString& GetRowDescription() const { return m_description; }

    std::function<void()> onClick;
    std::function<void()> onHover;
    wxWindow* promptTarget = nullptr;
    int promptCommand = 0;
    CRibbonPromptTracker prompt;

private:
    // The label is bold only when a description stands below it. Measuring and painting both take
    // the font from here; a difference between them would cut the label off.
    wxFont BoldFont() const
    {
        wxFont font = GetFont();
        if (!m_description.empty()) font.MakeBold();
        return font;
    }

    wxSize ComputeSize() const
    {
        wxClientDC dc(const_cast<CRibbonMenuRow*>(this));
        dc.SetFont(BoldFont());
        wxString stripped = wxStripMenuCodes(m_label, wxStrip_Mnemonics);
        // An empty label is measured as "X" so that the row keeps the height of a text line.
        wxSize text = dc.GetTextExtent(stripped.empty() ? wxString("X") : stripped);
        int width = text.x, height = text.y;
        if (!m_description.empty()) {
            dc.SetFont(GetFont());
            wxSize more = dc.GetTextExtent(m_description);
            width = std::max(width, more.x);
            height += more.y + 2;
        }
        // A fixed width replaces the measured one, so the recent-file rows come out equally wide
        // whatever their paths.
        if (m_textWidth) width = m_textWidth;
        // For a text 100 wide and 17 high the row is 5 + 16 + 5 + 100 + 5 = 131 wide and 17 + 8 =
        // 25 high; an arrow adds 15 to the width. OnPaint lays the parts out by the same sums.
        return wxSize(kPad + 16 + kPad + width + (m_arrow ? kPad + 10 : 0) + kPad, std::max(16, height) + 2 * kPad - 2);
    }

    void OnPaint(wxPaintEvent&)
    {
        wxAutoBufferedPaintDC dc(this);
        wxSize size = GetClientSize();
        // Taking the parent's colour lets the same row class sit in the left column, a submenu or
        // the bottom row, which have different backgrounds.
        dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
        dc.Clear();
        if (m_hover && m_enabled) {
            dc.SetPen(wxPen(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT)));
            dc.SetBrush(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT).ChangeLightness(175)));
            dc.DrawRectangle(1, 1, size.x - 2, size.y - 2);
        }
        if (m_bitmap.IsOk()) {
            wxBitmap shown = m_enabled ? m_bitmap : m_bitmap.ConvertToDisabled();
            // Alone with its label, the picture is centred as 16 pixels high; with a description
            // it stays at the top beside the label.
            dc.DrawBitmap(shown, kPad, m_description.empty() ? (size.y - 16) / 2 : kPad, true);
        }
        wxColour text = m_enabled ? GetForegroundColour() : wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
        dc.SetTextForeground(text);
        dc.SetFont(BoldFont());
        wxString stripped;
        // Removes the access key marks and gives the position of the letter to underline, or -1
        // for none, which DrawLabel accepts as it is.
        int accel = wxControl::FindAccelIndex(m_label, &stripped);
        int x = kPad + 16 + kPad;
        int labelHeight = dc.GetTextExtent(stripped.empty() ? wxString("X") : stripped).y;
        // Without a description the label is centred in the full height. With one it gets a single
        // line from y = 3: a label 17 high ends at 19, and the description starts at 21.
        wxRect labelRect(x, m_description.empty() ? 0 : kPad - 2, size.x - x - kPad,
                         m_description.empty() ? size.y : labelHeight);
        dc.DrawLabel(stripped, labelRect, wxALIGN_LEFT | wxALIGN_CENTER_VERTICAL, accel);
        if (!m_description.empty()) {
            dc.SetFont(GetFont());
            dc.SetTextForeground(m_enabled ? text.ChangeLightness(140) : text);
            dc.DrawText(m_description, x, labelRect.GetBottom() + 2);
        }
        if (m_arrow) {
            int ax = size.x - kPad - 6, ay = size.y / 2;
            wxPoint arrow[] = {wxPoint(ax, ay - 4), wxPoint(ax + 4, ay), wxPoint(ax, ay + 4)};
            dc.SetPen(wxPen(text));
            dc.SetBrush(wxBrush(text));
            dc.DrawPolygon(3, arrow);
        }
    }

    static constexpr int kPad = 5;
    wxBitmap m_bitmap;
    wxString m_label;
    wxString m_description;
    bool m_arrow;
    int m_textWidth;
    bool m_hover = false;
    bool m_enabled = true;
};

namespace {

// A bold caption, measured and drawn with the same font (a theme label may draw wider than measured
// and wrap its last word out of sight).
class CRibbonMenuCaption : public wxWindow {
public:
    CRibbonMenuCaption(wxWindow* parent, const wxString& text) : wxWindow(parent, wxID_ANY), m_text(text)
    {
        wxFont font = GetFont();
        font.MakeBold();
        SetFont(font);
        wxClientDC dc(this);
        dc.SetFont(font);
        // The two extra pixels leave a margin of one on each side, matching the text position (1,
        // 1) in the paint handler.
        SetInitialSize(dc.GetTextExtent(text.empty() ? wxString("X") : text) + wxSize(2, 2));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC paint(this);
            paint.SetFont(GetFont());
            paint.SetTextForeground(GetParent()->GetForegroundColour());
            paint.DrawText(m_text, 1, 1);
        });
    }
    const wxString& GetText() const { return m_text; }

private:
    wxString m_text;
};

// The parent window owns the caption and deletes it, as with the other child windows created here.
CRibbonMenuCaption* Caption(wxWindow* parent, const wxString& text)
{
    return new CRibbonMenuCaption(parent, text);
}

}  // namespace

// Builds the whole menu at once: left column with its submenus, recent list, bottom row, then size
// and enabled states. The submenus and the recent panel are siblings inside m_right, which must
// therefore exist before the first entry is built.
CRibbonApplicationMenu::CRibbonApplicationMenu(wxWindow* parent, const RibbonApplicationMenu& menu, wxWindow* target,
                                               const std::vector<wxString>& recentFiles, RibbonTooltipMode tooltips,
                                               std::function<void()> onChosen)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_SIMPLE),
      m_target(target), m_tooltips(tooltips), m_onChosen(std::move(onChosen))
{
    RibbonImageSet images = RibbonImageSet::Load(menu.images);
    wxColour window = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    wxColour face = wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE);
    SetBackgroundColour(face);

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    auto* left = new wxPanel(this);
    left->SetBackgroundColour(window);
    auto* leftSizer = new wxBoxSizer(wxVERTICAL);
    m_right = new wxPanel(this);
    m_right->SetBackgroundColour(face);
    auto* rightSizer = new wxBoxSizer(wxVERTICAL);
    m_right->SetSizer(rightSizer);

    for (const RibbonElement& element : menu.elements) {
        if (element.kind == RibbonElementKind::Separator) {
            leftSizer->Add(new wxStaticLine(left), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
            // A separator is kept as an entry with command 0 and no row, so GetCommandIds can
            // report it. Loops over m_entries must check `row` before using it.
            m_entries.push_back(Entry{});
            continue;
        }
        if (element.kind != RibbonElementKind::Button && element.kind != RibbonElementKind::CheckButton) continue;
        Entry entry;
        entry.command = element.id;
        // PressKey compares with an upper-case key, so the key tip is stored in upper case.
        entry.menuKeys = ToWx(element.menuKeys).Upper();
        entry.row = AddRow(left, leftSizer, element, images, false);
        if (!element.elements.empty()) {
            // BuildSubmenu appends the submenu's own entries to m_entries, so they come before
            // their parent, which is pushed at the end of this pass. `entry` must stay a local
            // until then: a reference into the vector could dangle when it grows.
            entry.submenu = BuildSubmenu(m_right, element, images);
            rightSizer->Add(entry.submenu, 1, wxEXPAND);
            // Hidden panels take no room in the sizer. With the submenus hidden, the menu opens
            // with the recent panel in the right column.
            entry.submenu->Hide();
            wxWindow* submenu = entry.submenu;
            entry.row->onHover = [this, submenu] { ShowRight(submenu); };
        } else {
            // m_recentPanel is still null at this point; the lambda captures `this` and reads the
            // member when the pointer arrives.
            entry.row->onHover = [this] { ShowRight(m_recentPanel); };
        }
        m_entries.push_back(entry);
    }
    left->SetSizer(leftSizer);

    // The recent-file list.
    m_recentPanel = new wxPanel(m_right);
    auto* recentSizer = new wxBoxSizer(wxVERTICAL);
    const RibbonRecentFileList& recent = menu.recentFileList;
    if (recent.enabled) {
        m_recentCaption = ToWx(recent.label);
        recentSizer->Add(Caption(m_recentPanel, m_recentCaption), 0, wxALL, 6);
        recentSizer->Add(new wxStaticLine(m_recentPanel), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
        // A list width of 300 leaves 260 for the text, and the row's padding and picture space add
        // 31, giving 291. Widths below 120 count as 120, so the text has at least 80.
        int textWidth = std::max(recent.width, 120) - 40;
        wxClientDC dc(m_recentPanel);
        dc.SetFont(m_recentPanel->GetFont());
        for (size_t i = 0; i < recentFiles.size() && i < kMaxRecentFiles; ++i) {
            // The first nine rows get their digit as access key; from 10 on a single key press
            // could not name the number.
            wxString number = wxString::Format(i < 9 ? "&%zu " : "%zu ", i + 1);
            wxString path = recentFiles[i];
            // Doubled, an ampersand in a path shows as itself and does not become an access key.
            path.Replace("&", "&&");
            // The middle is cut out, which keeps the start of the path and the file name readable;
            // "99 " reserves room for the widest number. The tooltip has the full path.
            wxString shown = wxControl::Ellipsize(path, dc, wxELLIPSIZE_MIDDLE, textWidth - dc.GetTextExtent("99 ").x);
            auto* row = new CRibbonMenuRow(m_recentPanel, wxBitmap(), number + shown, wxString(), false, textWidth);
            row->SetToolTip(recentFiles[i]);
            // The command carries the position in the list, not the path: the third row sends
            // 57616 + 2 = 57618. The receiver must hold the files in the same order.
            row->onClick = [this, i] { Choose(kRecentFileCommandFirst + int(i)); };
            row->promptTarget = m_target;
            row->promptCommand = kRecentFileCommandFirst + int(i);
            recentSizer->Add(row, 0, wxEXPAND);
            m_recentRows.push_back(row);
        }
        m_recentPanel->SetMinSize(wxSize(recent.width, -1));
    }
    m_recentPanel->SetSizer(recentSizer);
    rightSizer->Add(m_recentPanel, 1, wxEXPAND);

    columns->Add(left, 0, wxEXPAND);
    columns->Add(m_right, 1, wxEXPAND);

    // The bottom row, right-aligned.
    auto* bottom = new wxBoxSizer(wxHORIZONTAL);
    // The spacer takes the spare width and so pushes the buttons to the right edge.
    bottom->AddStretchSpacer();
    for (const RibbonElement& element : menu.bottomElements) {
        if (element.kind != RibbonElementKind::Button) continue;
        Entry entry;
        entry.command = element.id;
        entry.row = AddRow(this, bottom, element, images, false);
        m_bottomEntries.push_back(entry);
    }

    auto* all = new wxBoxSizer(wxVERTICAL);
    all->Add(columns, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    all->Add(bottom, 0, wxEXPAND | wxALL, 4);
    // Fixes the panel's size now, because ShowMenu reads it for the popup right after
    // construction.
    SetSizerAndFit(all);
    UpdateCommandUI();
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        // Keys pressed with a modifier, Shift included, and keys the menu has no use for pass on
        // to the normal handling.
        if (event.HasAnyModifiers() || !PressKey(event.GetKeyCode())) event.Skip();
    });
}

// Tries Escape, then the submenu key tips, then the access keys of the rows on show. A key that is
// both a submenu's key tip and an access key thus opens the submenu. Returns true only when the
// key did something.
bool CRibbonApplicationMenu::PressKey(int keyCode)
{
    if (keyCode == WXK_ESCAPE) {
        if (m_onChosen) m_onChosen();
        return true;
    }
    if (keyCode <= 0 || keyCode > 0xFFFF) return false;
    wxChar key = wxToupper(wxChar(keyCode));
    auto accessKey = [](const wxString& label) {
        wxString stripped;
        int at = wxControl::FindAccelIndex(label, &stripped);
        // Returns 0 for a label without an access key, which matches nothing because `key` comes
        // from a positive key code. For "&3 a.txt" the position is 0 and the result '3'.
        return at >= 0 && size_t(at) < stripped.length() ? wxChar(wxToupper(stripped[size_t(at)])) : wxChar(0);
    };
    // The entries on show: the left column and bottom row, then the recent list or the submenu.
    std::vector<CRibbonMenuRow*> rows;
    for (const auto* list : {&m_entries, &m_bottomEntries})
        for (const Entry& entry : *list)
            if (entry.row && (!entry.inSubmenu || entry.row->GetParent()->IsShown())) rows.push_back(entry.row);
    for (const Entry& entry : m_entries)
        if (entry.submenu && entry.menuKeys == wxString(key)) {
            ShowRight(entry.submenu);
            return true;
        }
    // While a submenu covers the recent list, its digits must not open files the user cannot see.
    if (m_recentPanel->IsShown()) rows.insert(rows.end(), m_recentRows.begin(), m_recentRows.end());
    for (CRibbonMenuRow* row : rows)
        if (accessKey(row->GetRowLabel()) == key) return row->Click();
    return false;
}

// Makes one row and wires its click. The hover callback is left to the caller, which sets it after
// this returns.
CRibbonMenuRow* CRibbonApplicationMenu::AddRow(wxWindow* parent, wxSizer* sizer, const RibbonElement& element,
                                               const RibbonImageSet& images, bool withDescription)
{
    wxString description = withDescription || element.alwaysDescription ? LoadPromptStatus(element.id) : wxString();
    wxBitmap bitmap = images.Small(element.smallIndex);
    auto* row = new CRibbonMenuRow(parent, bitmap, ToWx(element.text), description, !element.elements.empty());
    wxString tip = RibbonElementTooltip(element, m_tooltips);
    // A row that already shows its description gets no tooltip.
    if (!tip.empty() && description.empty()) row->SetToolTip(tip);
    int command = element.id;
    row->promptTarget = m_target;
    row->promptCommand = command;
    if (command) {
        row->onClick = [this, command] { Choose(command); };
    } else if (!element.elements.empty()) {
        // An entry without a command of its own only opens its submenu, so a click does what
        // hovering does. onHover is looked up at the click because it is not yet set here.
        row->onClick = [this, row] { row->onHover ? row->onHover() : void(); };
    }
    sizer->Add(row, 0, wxEXPAND);
    return row;
}

// Builds the panel for a split entry and adds its rows to m_entries, so that FindRow and
// UpdateCommandUI reach them too. The panel is returned visible; the caller hides it.
wxWindow* CRibbonApplicationMenu::BuildSubmenu(wxWindow* parent, const RibbonElement& element, const RibbonImageSet& images)
{
    auto* panel = new wxPanel(parent);
    panel->SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    for (const RibbonElement& child : element.elements) {
        if (child.kind == RibbonElementKind::Label) {
            auto* caption = Caption(panel, RibbonLabel(child.text));
            sizer->Add(caption, 0, wxALL, 6);
            sizer->Add(new wxStaticLine(panel), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
        } else if (child.kind == RibbonElementKind::Separator) {
            sizer->Add(new wxStaticLine(panel), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
        } else if (child.kind == RibbonElementKind::Button || child.kind == RibbonElementKind::CheckButton) {
            Entry entry;
            entry.command = child.id;
            entry.inSubmenu = true;
            // These rows get no onHover, so moving the pointer across the submenu leaves it on
            // show.
            entry.row = AddRow(panel, sizer, child, images, false);
            m_entries.push_back(entry);
        }
    }
    panel->SetSizer(sizer);
    return panel;
}

// Shows one child of the right column and hides its siblings. The early return saves a new layout
// each time the pointer crosses entries that share a panel.
void CRibbonApplicationMenu::ShowRight(wxWindow* panel)
{
    if (!panel || panel->IsShown()) return;
    for (wxWindow* child : m_right->GetChildren()) child->Show(child == panel);
    // The sizer passes over hidden windows, so the newly shown panel gets its place and size only
    // from this call.
    m_right->Layout();
}

void CRibbonApplicationMenu::Choose(int command)
{
    wxWindow* target = m_target;
    if (m_onChosen) m_onChosen();
    // The menu is still used here after m_onChosen, so that callback may hide the popup but must
    // not delete it. CloseMenu keeps to this.
    SendRibbonCommand(target, command, this);
}

// Returns the first match among the left column, the submenus and the bottom row. Recent files are
// not searched; ClickRecent reaches them by index.
CRibbonMenuRow* CRibbonApplicationMenu::FindRow(int command) const
{
    for (const auto* list : {&m_entries, &m_bottomEntries})
        for (const Entry& entry : *list)
            if (entry.row && entry.command == command) return entry.row;
    return nullptr;
}

std::vector<int> CRibbonApplicationMenu::GetCommandIds() const
{
    std::vector<int> ids;
    for (const Entry& entry : m_entries)
        if (!entry.inSubmenu) ids.push_back(entry.command);
    return ids;
}

std::vector<int> CRibbonApplicationMenu::GetBottomCommandIds() const
{
    std::vector<int> ids;
    for (const Entry& entry : m_bottomEntries) ids.push_back(entry.command);
    return ids;
}

std::vector<wxString> CRibbonApplicationMenu::GetRecentEntries() const
{
    std::vector<wxString> entries;
    // Gives the text as drawn, number and shortening included: "&1 a&&b.txt" comes back as "1
    // a&b.txt".
    for (const CRibbonMenuRow* row : m_recentRows) entries.push_back(wxStripMenuCodes(row->GetRowLabel(), wxStrip_Mnemonics));
    return entries;
}

wxString CRibbonApplicationMenu::GetRecentCaption() const
{
    return m_recentCaption;
}

std::vector<wxString> CRibbonApplicationMenu::GetSubmenuTexts(int command) const
{
    std::vector<wxString> texts;
    for (const Entry& entry : m_entries) {
        if (entry.command != command || !entry.submenu) continue;
        // The children come in the order BuildSubmenu made them. A caption adds one string, a row
        // two (the description may be empty) and a line none, so a caption with two rows gives
        // five.
        for (wxWindow* child : entry.submenu->GetChildren()) {
            if (auto* caption = dynamic_cast<CRibbonMenuCaption*>(child)) texts.push_back(caption->GetText());
            if (auto* row = dynamic_cast<CRibbonMenuRow*>(child)) {
                texts.push_back(wxStripMenuCodes(row->GetRowLabel(), wxStrip_Mnemonics));
                texts.push_back(row->GetRowDescription());
            }
        }
    }
    return texts;
}

wxWindow* CRibbonApplicationMenu::GetEntryWindow(int command) const
{
    return FindRow(command);
}

wxString CRibbonApplicationMenu::GetEntryLabel(int command) const
{
    const CRibbonMenuRow* row = FindRow(command);
    return row ? wxStripMenuCodes(row->GetRowLabel(), wxStrip_Mnemonics) : wxString();
}

bool CRibbonApplicationMenu::ClickCommand(int command)
{
    CRibbonMenuRow* row = FindRow(command);
    return row && row->Click();
}

bool CRibbonApplicationMenu::ClickRecent(size_t index)
{
    return index < m_recentRows.size() && m_recentRows[index]->Click();
}

void CRibbonApplicationMenu::HoverCommand(int command)
{
    CRibbonMenuRow* row = FindRow(command);
    // Only the panel switch is run; the highlight and the prompt belong to the real enter event.
    if (row && row->onHover) row->onHover();
}

bool CRibbonApplicationMenu::IsSubmenuShown(int command) const
{
    for (const Entry& entry : m_entries)
        if (entry.command == command && entry.submenu) return entry.submenu->IsShown();
    return false;
}

// Tells every row's tracker, since the menu does not record which row the pointer is on.
void CRibbonApplicationMenu::ForgetPointer()
{
    for (const auto* list : {&m_entries, &m_bottomEntries})
        for (const Entry& entry : *list)
            if (entry.row) entry.row->prompt.Leave();
    for (CRibbonMenuRow* row : m_recentRows) row->prompt.Leave();
}

void CRibbonApplicationMenu::UpdateCommandUI()
{
    for (const auto* list : {&m_entries, &m_bottomEntries})
        for (const Entry& entry : *list)
            if (entry.row && entry.command) entry.row->SetRowEnabled(QueryRibbonCommandState(m_target, entry.command).enabled);
}

// The popup that holds the menu; it closes when the user clicks elsewhere or chooses an entry.
class CRibbonMenuPopup : public wxPopupTransientWindow {
public:
    explicit CRibbonMenuPopup(wxWindow* parent) : wxPopupTransientWindow(parent, wxBORDER_NONE) {}
    std::function<void()> onDismiss;

protected:
    // The toolkit calls this when the popup goes away by itself, for example on a click elsewhere,
    // but not after a direct Dismiss().
    void OnDismiss() override
    {
        if (onDismiss) onDismiss();
    }
};

// Keeps its own copy of the menu definition, from which each ShowMenu builds a new panel.
CRibbonApplicationButton::CRibbonApplicationButton(wxWindow* parent, const RibbonDefinition& definition, wxWindow* target)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE),
      m_menu(definition.applicationMenu),
      m_tooltips{definition.enableTooltips, definition.enableTooltipsDescription},
      m_target(target)
{
    if (definition.mainButtonImage) m_picture = LoadResBitmap(definition.mainButtonImage);
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Must follow the loading of the picture, which decides the best size.
    SetInitialSize(DoGetBestSize());
    if (!m_menu.name.empty() && m_tooltips.enabled) SetToolTip(RibbonLabel(m_menu.name));
    Bind(wxEVT_PAINT, &CRibbonApplicationButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent&) { ShowMenu(); });
    Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { m_hover = true, Refresh(); });
    Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { m_hover = false, Refresh(); });
}

wxSize CRibbonApplicationButton::DoGetBestSize() const
{
    // A 32 by 32 picture gives a button of 40 by 38; without a picture it is 34 by 32.
    wxSize picture = m_picture.IsOk() ? m_picture.GetSize() : wxSize(26, 26);
    return picture + wxSize(8, 6);
}

void CRibbonApplicationButton::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    wxSize size = GetClientSize();
    dc.SetBackground(wxBrush(GetParent()->GetBackgroundColour()));
    dc.Clear();
    // The open menu keeps the highlight on while the pointer is away in the popup.
    if (m_hover || m_openMenu) {
        wxColour highlight = wxSystemSettings::GetColour(wxSYS_COLOUR_HIGHLIGHT);
        dc.SetPen(wxPen(highlight));
        dc.SetBrush(wxBrush(highlight.ChangeLightness(170)));
        dc.DrawRoundedRectangle(0, 0, size.x, size.y, 4);
    }
    if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, (size.x - m_picture.GetWidth()) / 2, (size.y - m_picture.GetHeight()) / 2, true);
}

void CRibbonApplicationButton::SetRecentFiles(const std::vector<wxString>& paths)
{
    // An open menu keeps the rows it was built with; the new list appears the next time the menu
    // opens.
    m_recentFiles.assign(paths.begin(), paths.begin() + long(std::min(paths.size(), kMaxRecentFiles)));
}

void CRibbonApplicationButton::ShowMenu()
{
    if (m_openMenu) return;
    // The previous popup is destroyed only now, not when it closed, because closing can happen
    // inside the click handler of one of its own rows.
    if (m_popup) m_popup->Destroy();
    auto* popup = new CRibbonMenuPopup(this);
    m_popup = popup;
    m_openMenu = new CRibbonApplicationMenu(popup, m_menu, m_target, m_recentFiles, m_tooltips, [this] { CloseMenu(); });
    popup->SetClientSize(m_openMenu->GetSize());
    CRibbonApplicationMenu* menu = m_openMenu;
    // Runs when the user dismisses the popup. It clears m_openMenu, without which the next
    // ShowMenu would return at once.
    popup->onDismiss = [this, menu] {
        menu->ForgetPointer();  // a hidden row gets no leave event
        m_openMenu = nullptr;
        Refresh();
    };
    wxPoint origin = ClientToScreen(wxPoint(0, GetClientSize().y));
    // With an empty size to avoid, the popup starts at the button's lower left corner, and the
    // toolkit moves it where it would leave the screen.
    popup->Position(origin, wxSize(0, 0));
    // Giving the menu the focus brings key presses to its key handler.
    popup->Popup(m_openMenu);
    Refresh();
}

// The way out for a chosen entry or Escape. Dismiss() does not call OnDismiss, so the steps of the
// onDismiss callback are done here as well; keep the two in step.
void CRibbonApplicationButton::CloseMenu()
{
    if (!m_popup || !m_openMenu) return;
    m_openMenu->ForgetPointer();
    m_openMenu = nullptr;
    m_popup->Dismiss();
    Refresh();
}

CRibbonApplicationMenu* CRibbonApplicationButton::GetOpenMenu() const
{
    return m_openMenu;
}
