// Key tips: pressing and releasing Alt (or pressing F10) in the frame that holds the ribbon shows small
// labels with key sequences on the application button, the quick-access tools, the tabs and the tab-row
// tools. Typing a tab's keys selects its page and shows the tips of the page's buttons; typing a button's
// keys does what a click does; a folded panel's keys open it and show its buttons' tips. Escape steps
// back one level; a click anywhere, Alt again or the frame
// losing focus hides the tips. While tips show, the keyboard belongs to them.
#pragma once

#include <functional>
#include <vector>

#include <wx/eventfilter.h>
#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/weakref.h>

class CRibbonHost;
class wxRibbonPanel;
class wxWindow;

struct KeyTipRequest {
    wxString own;    // the definition's key tip, may be empty
    wxString label;  // the element's text
};

// Gives every request a key sequence: its own one when that is free, else the first free letter of its
// label, else any free letter or digit; when fewer single characters are free than requests need one,
// every made tip has two characters. No tip is the beginning of another. Upper case.
std::vector<wxString> AssignKeyTips(const std::vector<KeyTipRequest>& requests);

class CRibbonKeyTips : public wxEventFilter {
public:
    enum class Level { Hidden, Top, Page, Panel };

    struct Tip {
        wxString keys;
        wxString label;
        int command = 0;          // the command it sends, 0 for a tab or a menu
        bool enabled = true;
        bool centred = true;      // below the element's middle, else over its picture
        wxWindow* window = nullptr;
        wxRect rect;              // the element, in `window`'s client coordinates
        std::function<void()> run;
        Level next = Level::Hidden;  // a tab or a folded panel: the tips go on at that level
    };

    explicit CRibbonKeyTips(CRibbonHost* host);
    ~CRibbonKeyTips() override;

    Level GetLevel() const { return m_level; }
    const std::vector<Tip>& GetTips() const { return m_tips; }
    // The tips whose labels show now (all of the level, or those that begin with what was typed).
    std::vector<wxString> GetShownKeys() const;

    void ShowTop();
    void ShowPage();
    // The buttons of the folded panel that was opened by its tip, while it is open.
    void ShowPanel();
    void Hide();
    // One key while the tips show; false for a key that is not a tip's next character.
    bool PressKey(int keyCode);

    int FilterEvent(wxEvent& event) override;

private:
    bool IsOurs(wxEvent& event) const;
    void Show(Level level);
    void Place();
    void ShowTyped();
    void ClearLabels();

    CRibbonHost* m_host;
    Level m_level = Level::Hidden;
    std::vector<Tip> m_tips;
    std::vector<wxWindow*> m_labels;  // one per tip, null where the element is out of sight
    wxString m_typed;
    bool m_altAlone = false;  // Alt is down and nothing else happened since
    wxWeakRef<wxRibbonPanel> m_folded;  // the folded panel whose tip was typed
};
