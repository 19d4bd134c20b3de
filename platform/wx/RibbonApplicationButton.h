// The application button left of the ribbon's tabs and the menu it opens: the menu's commands down the
// left side (a split entry shows its submenu on the right), the recent-file list on the right, the bottom
// row (Exit). Every entry sends its command to the target window as wxEVT_MENU; recent file n (from 0)
// sends the recent-file command kRecentFileCommandFirst + n.
#pragma once

#include <functional>
#include <vector>

#include <wx/bitmap.h>
#include <wx/panel.h>

#include "platform/RibbonDefinition.h"
#include "platform/wx/RibbonCommandBar.h"

class wxPopupTransientWindow;

inline constexpr int kRecentFileCommandFirst = 57616;  // the first recent-file command
inline constexpr size_t kMaxRecentFiles = 16;

class CRibbonMenuRow;

class CRibbonApplicationMenu : public wxPanel {
public:
    // `onChosen` runs before an entry's command is sent (the popup closes itself there).
    CRibbonApplicationMenu(wxWindow* parent, const RibbonApplicationMenu& menu, wxWindow* target,
                           const std::vector<wxString>& recentFiles, RibbonTooltipMode tooltips,
                           std::function<void()> onChosen = {});

    // The left column in order, 0 for a separator; the bottom row; the recent entries as shown.
    std::vector<int> GetCommandIds() const;
    std::vector<int> GetBottomCommandIds() const;
    std::vector<wxString> GetRecentEntries() const;
    wxString GetRecentCaption() const;
    // The labels and descriptions of the submenu that the entry `command` shows, in order.
    std::vector<wxString> GetSubmenuTexts(int command) const;

    // The window of the entry `command` (left column, submenu or bottom row) and its label without access keys;
    // null and empty when it is not there.
    wxWindow* GetEntryWindow(int command) const;
    wxString GetEntryLabel(int command) const;

    // What a click does: false for a disabled entry or one that is not there.
    bool ClickCommand(int command);
    bool ClickRecent(size_t index);
    // What the pointer over an entry does: shows its submenu on the right, or the recent list.
    void HoverCommand(int command);
    bool IsSubmenuShown(int command) const;

    // The keyboard in the open menu: an entry's access key chooses it, its drop-down key tip shows its
    // submenu, Escape closes the menu.
    bool PressKey(int keyCode);

    void UpdateCommandUI();
    // The menu is going away under the pointer: the status bar gets its text back.
    void ForgetPointer();

private:
    struct Entry {
        int command = 0;
        CRibbonMenuRow* row = nullptr;
        wxWindow* submenu = nullptr;
        bool inSubmenu = false;
        wxString menuKeys;  // shows the submenu
    };

    CRibbonMenuRow* AddRow(wxWindow* parent, wxSizer* sizer, const RibbonElement& element, const RibbonImageSet& images,
                           bool withDescription);
    wxWindow* BuildSubmenu(wxWindow* parent, const RibbonElement& element, const RibbonImageSet& images);
    void Choose(int command);
    void ShowRight(wxWindow* panel);
    CRibbonMenuRow* FindRow(int command) const;

    wxWindow* m_target;
    RibbonTooltipMode m_tooltips;
    std::function<void()> m_onChosen;
    std::vector<Entry> m_entries;        // left column and submenus
    std::vector<Entry> m_bottomEntries;
    std::vector<CRibbonMenuRow*> m_recentRows;
    wxString m_recentCaption;
    wxWindow* m_recentPanel = nullptr;
    wxWindow* m_right = nullptr;
};

class CRibbonApplicationButton : public wxWindow {
public:
    CRibbonApplicationButton(wxWindow* parent, const RibbonDefinition& definition, wxWindow* target);

    void SetRecentFiles(const std::vector<wxString>& paths);
    const std::vector<wxString>& GetRecentFiles() const { return m_recentFiles; }

    // Opens the menu below the button; GetOpenMenu is null while it is closed.
    void ShowMenu();
    void CloseMenu();
    CRibbonApplicationMenu* GetOpenMenu() const;

private:
    void OnPaint(wxPaintEvent& event);
    wxSize DoGetBestSize() const override;

    RibbonApplicationMenu m_menu;
    RibbonTooltipMode m_tooltips;
    wxBitmap m_picture;
    wxWindow* m_target;
    std::vector<wxString> m_recentFiles;
    wxPopupTransientWindow* m_popup = nullptr;  // a child: goes with the button
    CRibbonApplicationMenu* m_openMenu = nullptr;
    bool m_hover = false;
};
