// Ribbon buttons that behave like menu items: a click sends the element's command number to a target
// window as wxEVT_MENU, and the target's wxEVT_UPDATE_UI handlers decide whether a button is enabled and
// checked. A command whose update event nobody processes shows disabled, as a command without handler.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include <wx/bitmap.h>
#include <wx/ribbon/buttonbar.h>

#include "platform/RibbonDefinition.h"

class wxMenu;

// The pictures of one strip pair, cut into 16 x 16 and 32 x 32 images.
struct RibbonImageSet {
    std::vector<wxBitmap> small;
    std::vector<wxBitmap> large;

    static RibbonImageSet Load(const RibbonImages& images);
    // Invalid bitmaps for -1 and for indexes past the strip's end.
    wxBitmap Small(int index) const;
    wxBitmap Large(int index) const;
};

// The image an element shows at `size` (16 or 32): its own image at that size, else its other image
// scaled, else a blank.
wxBitmap RibbonElementBitmap(const RibbonElement& element, const RibbonImageSet& images, int size);

struct RibbonCommandState {
    bool enabled = false;
    bool setChecked = false;  // the handler said whether it is checked
    bool checked = false;
};

// Gives the art's disabled button labels a colour halfway between its labels and its page: the look's own
// disabled colour is often the label colour itself, and a disabled button then shows only a greyer icon.
void SetDisabledLabelColour(wxRibbonArtProvider* art);

// Asks the target's update handlers about `commandId`.
RibbonCommandState QueryRibbonCommandState(wxWindow* target, int commandId);
// Sends `commandId` to the target as a menu command; true when a handler processed it.
bool SendRibbonCommand(wxWindow* target, int commandId, wxObject* source);

// A drop-down menu of ribbon elements; its items send their commands to `target` and take their state
// from the target's update handlers.
wxMenu* BuildRibbonMenu(const std::vector<RibbonElement>& elements, wxWindow* target);

// The tooltip of an element: the prompt's tooltip part (the element's text when there is none) and,
// with descriptions on, the prompt's status part on a second line.
struct RibbonTooltipMode {
    bool enabled = true;
    bool descriptions = true;
};
wxString RibbonElementTooltip(const RibbonElement& element, RibbonTooltipMode mode);
// A ribbon label: access keys removed.
wxString RibbonLabel(const std::u16string& text);

// While the pointer rests on an element, the status bar of the target's frame shows the status part of
// the command's prompt; when it leaves, the text that was there comes back. Nothing happens when the
// frame has no status bar or the command no prompt. One tracker follows the elements of one window;
// Hover takes the command under the pointer, 0 for none.
class CRibbonPromptTracker {
public:
    ~CRibbonPromptTracker() { Leave(); }
    void Hover(wxWindow* target, int command);
    void Leave() { Hover(nullptr, 0); }

private:
    int m_command = 0;
};

class CRibbonCommandBar : public wxRibbonButtonBar {
public:
    struct Button {
        int buttonId = 0;        // the id inside this bar
        uint16_t command = 0;    // 0 for a button that only opens its menu
        wxString label;
        RibbonElementKind kind = RibbonElementKind::Button;
        bool large = false;
        bool enabled = true;
        bool checked = false;
        bool glyph = false;      // shows a drawn check box that follows its state
        std::vector<RibbonElement> menu;
        wxString keys;           // key tips, as the definition gives them
        wxString menuKeys;
    };

    CRibbonCommandBar(wxWindow* parent, wxWindow* target, RibbonTooltipMode tooltips);
    ~CRibbonCommandBar() override;

    // Adds a button for a Button or Button_Check element; other kinds add nothing.
    void AddElement(const RibbonElement& element, const RibbonImageSet& images);

    const std::vector<Button>& GetButtons() const { return m_buttons; }
    const Button* FindCommand(int command) const;

    // Asks the target about every command of the bar and applies the answers.
    void UpdateCommandUI();
    void UpdateWindowUI(long flags = wxUPDATE_UI_NONE) override;

    void EnableButton(int buttonId, bool enable = true) override;
    void ToggleButton(int buttonId, bool checked) override;

    // Lets the bar drop its small buttons' labels when its panel asks (see CRibbonPanel), one at a time from
    // the last; its minimum size is then the size without any, except while it stands in a folded panel's
    // pop-up. Level n: the last n labels dropped.
    void AllowCompact();
    size_t CompactLevels() const { return m_sizes.empty() ? 0 : m_sizes.size() - 1; }
    bool CanCompact() const { return CompactLevels() > 0 && CompactSize().x < WholeSize().x; }
    void SetCompactLevel(size_t level);
    bool IsCompact() const { return m_level > 0; }
    size_t CompactLevel() const { return m_level; }
    wxSize SizeAt(size_t level) const { return m_sizes.empty() ? wxSize() : m_sizes[std::min(level, CompactLevels())]; }
    wxSize CompactSize() const { return SizeAt(CompactLevels()); }
    wxSize WholeSize() const { return SizeAt(0); }
    bool Realize() override;
    wxSize GetMinSize() const override;

    // What a mouse click on the button of `command` does (the main part of a split button).
    bool ClickCommand(int command);
    bool ClickButton(int buttonId);
    // Opens the button's drop-down menu below it; false for a disabled button or one without a menu.
    bool OpenDropdown(int buttonId);

private:
    Button* FindButton(int buttonId);
    void OnClicked(wxRibbonButtonBarEvent& event);
    void OnDropdown(wxRibbonButtonBarEvent& event);
    void OnMotion(wxMouseEvent& event);

    wxWindow* m_target;
    RibbonTooltipMode m_tooltips;
    std::vector<Button> m_buttons;
    std::vector<int> m_reservedIds;
    CRibbonPromptTracker m_prompt;
    std::vector<const Button*> DroppableLabels() const;
    void ApplyLabels(size_t level);
    wxWindow* m_home = nullptr;  // the panel it was made in
    bool m_compactAllowed = false;
    size_t m_level = 0;
    std::vector<wxSize> m_sizes;  // by level, once realized
};
