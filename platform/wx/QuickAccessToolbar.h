// Small toolbars beside the ribbon: the quick-access toolbar above it and the tab-row elements. Their
// tools send commands to the target window and take their state from its update handlers, like the
// ribbon's buttons.
#pragma once

#include <map>
#include <vector>

#include <wx/aui/auibar.h>

#include "platform/RibbonDefinition.h"
#include "platform/wx/RibbonCommandBar.h"

class CRibbonToolbar : public wxAuiToolBar {
public:
    CRibbonToolbar(wxWindow* parent, wxWindow* target, long style);
    ~CRibbonToolbar() override;

    // A tool for a Button or Button_Check element; with sub-elements it drops down their menu.
    void AddCommand(const RibbonElement& element, const wxBitmap& bitmap, const wxString& tooltip);

    // The commands in order (0 for a tool that only opens its menu).
    const std::vector<int>& GetCommandIds() const { return m_commands; }
    void UpdateCommandUI();
    // What a click on the tool of `command` does.
    bool ClickCommand(int command);

    // The tools by position: what a click does (false when disabled), where it is, what it is called.
    size_t GetToolCount() const { return m_tools.size(); }
    bool ClickTool(size_t index);
    bool IsToolEnabledAt(size_t index) const;
    wxRect GetToolRectAt(size_t index) const;
    wxString GetToolLabel(size_t index) const;

private:
    struct Tool {
        int toolId = 0;
        int command = 0;
        std::vector<RibbonElement> menu;
        wxString label;  // the text, else the tooltip's first line
    };
    const Tool* FindEntry(int toolId) const;
    void OnTool(wxCommandEvent& event);
    void OnDropdown(wxAuiToolBarEvent& event);
    void ShowMenu(const Tool& tool);
    void OnMotion(wxMouseEvent& event);

    wxWindow* m_target;
    std::vector<Tool> m_tools;
    std::vector<int> m_commands;
    std::vector<int> m_reservedIds;
    CRibbonPromptTracker m_prompt;
};

// The definition's visible quick-access items in order, each with the small picture that the ribbon
// shows for the same command.
class CQuickAccessToolbar : public CRibbonToolbar {
public:
    CQuickAccessToolbar(wxWindow* parent, const RibbonDefinition& definition, wxWindow* target);
};

// The small picture of `command` as the ribbon shows it: the first element with that command and a
// small image, searched in the application menu, then the categories in order. Invalid when none has one.
// `strips` caches the strips already cut.
wxBitmap FindRibbonCommandBitmap(const RibbonDefinition& definition, int command,
                                 std::map<uint16_t, RibbonImageSet>* strips = nullptr);
