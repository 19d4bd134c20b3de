// The main frame's ribbon from the library's ribbon definition: the application button and the
// quick-access toolbar in a row above the ribbon bar, the tab-row elements at that row's right end, and
// the ribbon bar with one page per category. Every button sends its command number to the target window
// as wxEVT_MENU and is enabled and checked by the target's wxEVT_UPDATE_UI handlers.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <wx/panel.h>
#include <wx/ribbon/bar.h>

#include "platform/RibbonDefinition.h"
#include "platform/wx/RibbonCommandBar.h"

class CQuickAccessToolbar;
class CRibbonToolbar;
class CRibbonApplicationButton;
class CRibbonKeyTips;

// The ribbon bar, telling where its tabs are.
class CRibbonBar : public wxRibbonBar {
public:
    using wxRibbonBar::wxRibbonBar;
    // The tab of page `index` in client coordinates; empty for a hidden page.
    wxRect GetTabRect(size_t index) const;
};

// Adds one page per category to `bar`, with its panels and buttons, and realizes the bar. The button bars
// made are appended to `made`.
void BuildRibbonCategories(wxRibbonBar* bar, const RibbonDefinition& definition, wxWindow* target,
                           std::vector<CRibbonCommandBar*>& made);

class CRibbonHost : public wxPanel {
public:
    // An empty definition gives an empty ribbon bar without application button, toolbar or tab row.
    CRibbonHost(wxWindow* parent, wxWindow* target, const RibbonDefinition& definition, int barId = wxID_ANY);
    ~CRibbonHost() override;

    bool IsEmpty() const { return m_definition.categories.empty(); }
    const RibbonDefinition& GetDefinition() const { return m_definition; }
    CRibbonBar* GetRibbonBar() const { return m_bar; }
    CRibbonApplicationButton* GetApplicationButton() const { return m_applicationButton; }
    CQuickAccessToolbar* GetQuickAccessToolbar() const { return m_quickAccess; }
    CRibbonToolbar* GetTabRowBar() const { return m_tabRow; }
    // The button bars of the categories, page by page.
    const std::vector<CRibbonCommandBar*>& GetCommandBars() const { return m_commandBars; }
    // Null when the definition turns key tips off or the ribbon is empty.
    CRibbonKeyTips* GetKeyTips() const { return m_keyTips.get(); }

    // The recent-file list of the application menu (most recent first).
    void SetRecentFiles(const std::vector<wxString>& paths);

    // Asks the target about every command now (also done while idle).
    void UpdateRibbonCommandUI();

private:
    wxWindow* m_target;
    RibbonDefinition m_definition;
    CRibbonBar* m_bar = nullptr;
    CRibbonApplicationButton* m_applicationButton = nullptr;
    CQuickAccessToolbar* m_quickAccess = nullptr;
    CRibbonToolbar* m_tabRow = nullptr;
    std::vector<CRibbonCommandBar*> m_commandBars;
    std::unique_ptr<CRibbonKeyTips> m_keyTips;
};

// The ribbon of definition `resourceId` of the current library. Never null: when the library lacks the
// definition or it is damaged, the ribbon is empty.
CRibbonHost* LoadResRibbon(wxWindow* parent, wxWindow* target, uint16_t resourceId = 544, int barId = wxID_ANY);
