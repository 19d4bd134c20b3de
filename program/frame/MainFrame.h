// The program's one main window: the ribbon, the status bar with the progress of long operations, eight
// docking panes and the picture documents as tabbed children. Worker threads reach it only through the
// UI bridge, which calls the On... methods below on the UI thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include <wx/timer.h>
#include <wx/aui/aui.h>
#include <wx/aui/tabmdi.h>
#include <wx/weakref.h>

#include "platform/wx/ResourceDialog.h"
#include "platform/wx/ToolbarBuilder.h"

#include "program/frame/FrameDocking.h"
#include "program/frame/FramePanes.h"
#include "app/shell/ArchiveView.h"

class CPelioApp;
class CRibbonHost;
class CProgressStatusBar;
class CPromptDlg;
class CHelpKit;
class COutputWnd;
class CPropertiesPane;
struct FramePlacement;

class CMainFrame : public wxAuiMDIParentFrame {
public:
    explicit CMainFrame(CPelioApp& app);
    ~CMainFrame() override;
    // Builds the window, ribbon, status bar and panes; false when the status bar or a pane cannot be made.
    bool LoadFrame();

    // What the worker's messages do.
    void OnProgress(int percent);
    void OnBroadcastUpdate(IArchiveView* sender, UpdateHint hint);
    // +1 begins, -1 ends, 0 restores the wait cursor.
    void OnWaitCursor(int delta);
    void OnArchiveOpened(int authType);
    // A non-zero id makes a modeless please-wait box for that string and returns it; id 0 destroys `box`.
    CPromptDlg* OnPromptDialog(uint32_t stringId, CPromptDlg* box);

    // Panes. A pane's content is a child of its host; the browser panes also name the view that receives
    // the broadcast.
    wxWindow* GetPaneHost(FramePane pane) const { return m_paneHosts[pane]; }
    void SetPaneContent(FramePane pane, wxWindow* content, IArchiveView* view = nullptr);
    bool IsPaneShown(FramePane pane) const;
    void TogglePane(FramePane pane);
    CFrameDocking& GetDockingManager() { return m_docking; }
    // The Output pane with the find results; it lives as long as the frame.
    COutputWnd* GetOutputWnd() const { return m_wndOutput; }
    // The properties pane of the clicked deposit; it lives as long as the frame.
    CPropertiesPane* GetPropertiesPane() const { return m_wndProperties; }

    // The images the list panes' menu buttons borrow (view mode, sort).
    const CCommandImages& GetMenuImages() const { return m_menuImages; }

    CRibbonHost* GetRibbon() const { return m_ribbon; }
    CProgressStatusBar* GetProgressStatusBar() const { return m_statusBar; }

    // The look with this command id, written to "ApplicationLook".
    void OnApplicationLook(int lookId);
    void OnViewFullScreen();
    void OnViewMaxFrame();
    bool IsMaxFrame() const { return m_bMaxFrame; }
    // The document tabs are shown when `enabled` (the "EnableMdiTab" setting), hidden otherwise.
    void EnableMdiTabs(bool enabled);
    // The pictures side by side: `direction` wxBOTTOM stacks them, wxRIGHT sets them in a row.
    void TileDocuments(int direction);
    // The pictures back in one tabbed group.
    void GatherDocuments();

    // The find dialogs (Find Deposit, Find Picture, Find XMP) come from the find issue: it registers how
    // to make each one; the frame keeps at most one of each.
    void SetFindDialogFactory(int commandId, std::function<CResourceDialog*(wxWindow*)> factory);
    CResourceDialog* GetFindDialog(int commandId) const;
    void OnFindCommand(int commandId);

    // Help with a help-kit command; a missing help book gives a message that names it.
    bool HtmlHelp(uintptr_t data, int command);

    // What the picture subsystem writes when the frame closes (the text-tool values).
    void SetCloseWriter(std::function<void()> writer) { m_closeWriter = std::move(writer); }
    // Runs `work` from the loop once the window manager has mapped the frame where it stands: a box asked before
    // that is placed with no frame to centre over, at the screen's corner.
    void WhenPlaced(std::function<void()> work);

    // The page events of the panes' notebooks stay out of the document tabs' handling, which would take
    // their page numbers for its own.
    bool ProcessEvent(wxEvent& event) override;

private:
    // A pane's caption icon from the library (none when it lacks it).
    wxBitmap PaneIcon(int pane) const;
    void CreatePanes();
    std::vector<wxWindow*> DocumentPages();
    void BindCommands();
    void OnCloseWindow(wxCloseEvent& event);
    // Maximised with no document open, the deposit pane's dock takes most of the room the empty document
    // area would get.
    void GiveDepositPaneTheRoom();
    // Back from maximised: the deposit pane's dock returns to its size before.
    void GiveTheRoomBack();
    // The docking layout, the frame's placement and the deposit list's mode and sort into the settings.
    void SaveBrowserLayout();
    // The kept placement, moved onto a display that shows it; the first start's size, centred, when none is kept.
    void PlaceFrame(const FramePlacement& kept);
    // Neither maximised, full screen, iconised nor the maximum frame: the rectangle the user gave the frame.
    bool IsNormalPlacement() const;
    void KeepNormalRect();
    static int OnFrameMapped(struct _GtkWidget* widget, union _GdkEvent* event, void* self);
    // Follows a change between maximised and not, from a size event or the window manager's new state,
    // whichever comes first.
    void FollowMaximizedState();
    static int OnFrameStateChanged(struct _GtkWidget* widget, union _GdkEvent* event, void* self);
    void MaximizeOncePlaced();
    void RunWhenPlaced();

    CPelioApp& m_app;
    CFrameDocking m_docking;
    CRibbonHost* m_ribbon = nullptr;
    CProgressStatusBar* m_statusBar = nullptr;
    std::array<wxWindow*, kFramePaneCount> m_paneHosts{};
    CCommandImages m_menuImages;
    COutputWnd* m_wndOutput = nullptr;
    CPropertiesPane* m_wndProperties = nullptr;
    bool m_bMaxFrame = false;
    bool m_wasMaximized = false;
    wxRect m_normalRect;  // the frame's rectangle when it last had a normal placement
    bool m_restoreOnUnmaximize = false;
    bool m_maximizeWhenPlaced = false;  // started maximised, not shown yet at its own rectangle
    int m_depositDockBefore = 0;  // the deposit dock's size before the maximised frame widened it
    unsigned long m_mapHandler = 0;
    std::function<void()> m_whenPlaced;
    bool m_mapped = false;
    wxSize m_sizeAtMap;
    wxTimer m_placedAnyway;
    std::map<int, std::function<CResourceDialog*(wxWindow*)>> m_findFactories;
    std::map<int, wxWeakRef<CResourceDialog>> m_findDialogs;  // empty once a dialog is gone
    std::unique_ptr<CHelpKit> m_helpKit;
    std::function<void()> m_closeWriter;
};
