#include "program/frame/MainFrame.h"

#include <algorithm>
#include <utility>

#include <gtk/gtk.h>
#include <wx/display.h>
#include <wx/utils.h>

#include "program/frame/ApplicationLook.h"
#include "program/frame/HelpKit.h"
#include "program/frame/ProgressStatusBar.h"
#include "program/frame/WindowsDlg.h"
#include "program/app/PelioApp.h"
#include "browsers/editing/InPlaceLabelEdit.h"
#include "app/worker/WorkerHost.h"
#include "app/settings/AppSettings.h"
#include "browsers/output/wx/OutputWnd.h"
#include "browsers/views/DepositView.h"
#include "app/shell/HelpCommand.h"
#include "app/sidecar/XmpSidecar.h"
#include "program/panes/BrowserPanes.h"
#include "program/panes/FindDialogs.h"
#include "program/panes/PropertiesPaneHost.h"
#include "platform/wx/AcceleratorBuilder.h"
#include "platform/wx/ImageBuilder.h"
#include "platform/wx/PromptDlg.h"
#include "platform/wx/ResourceDialog.h"
#include "pictures/viewwx/PicturePrintout.h"
#include "platform/wx/RibbonBuilder.h"
#include "resources/resource.h"

namespace {

constexpr int kRibbonId = 59398;
constexpr uint16_t kRibbonDefinition = 544;
constexpr uint32_t kHelpFailedMessage = AFX_IDP_FAILED_TO_LAUNCH_HELP;
constexpr int kSmallIcon = 16;
constexpr int kDefaultHelp = 57671;  // the class library's default help command
// Maximised with no document, the empty document area keeps this share of what it and the deposit dock hold.
constexpr int kEmptyDocumentsPercent = 30;
// The frame's size at the first start, when the display has the room: its panes are laid out for it.
constexpr int kFirstStartWidth = 1400, kFirstStartHeight = 900;
// The six browser panes and the properties pane: what the maximum frame hides.
constexpr FramePane kFramedPanes[] = {kPaneFolder, kPaneDeposit, kPaneProperties, kPaneTag,
                                      kPaneTagItem, kPaneCategory, kPaneCategoryItem};

// Under a window manager the frame is mapped with a placeholder size of a few pixels first.
bool IsPlaceholderSize(const wxSize& size) { return size.x < 64 || size.y < 64; }

wxString PaneName(const FramePaneSpec& pane) { return wxString::Format("pane%d", pane.id); }

// Which browser view a pane holds, for the broadcast.
bool BrowserViewOf(FramePane pane, BrowserView& which)
{
    switch (pane) {
    case kPaneFolder: which = BrowserView::Folder; return true;
    case kPaneDeposit: which = BrowserView::Deposit; return true;
    case kPaneTag: which = BrowserView::Tag; return true;
    case kPaneTagItem: which = BrowserView::TagItem; return true;
    case kPaneCategory: which = BrowserView::Category; return true;
    case kPaneCategoryItem: which = BrowserView::CategoryItem; return true;
    default: return false;
    }
}

}  // namespace

CMainFrame::CMainFrame(CPelioApp& app) : m_app(app), m_helpKit(std::make_unique<CHelpKit>()) {}

CMainFrame::~CMainFrame()
{
    for (int i = 0; i < int(kBrowserViewCount); ++i) m_app.m_broadcast.SetView(BrowserView(i), nullptr);
    m_docking.UnInit();
}

bool CMainFrame::LoadFrame()
{
    if (!wxAuiMDIParentFrame::Create(nullptr, wxID_ANY, wxString(), wxDefaultPosition, wxSize(1400, 900),
                                     wxDEFAULT_FRAME_STYLE | wxFRAME_NO_WINDOW_MENU))
        return false;
    PlaceFrame(m_app.Settings().m_browserLayout.frame);
    SetIcons(LoadResIconBundle(IDR_MAINFRAME));
    m_docking.SetManagedWindow(this);
    GetNotebook()->SetWindowStyleFlag(wxAUI_NB_DEFAULT_STYLE | wxAUI_NB_CLOSE_ON_ACTIVE_TAB |
                                      wxAUI_NB_WINDOWLIST_BUTTON);
    EnableMdiTabs(m_app.Settings().m_nMdiTabStyle != 0);

    // A missing or damaged ribbon definition gives an empty ribbon; the frame is made all the same.
    m_ribbon = LoadResRibbon(this, this, kRibbonDefinition, kRibbonId);
    m_docking.AddPane(m_ribbon, wxAuiPaneInfo().Name("ribbon").Top().Layer(10).CaptionVisible(false)
                                    .PaneBorder(false).Dockable(false).Floatable(false).Movable(false)
                                    .CloseButton(false).Resizable(true).BestSize(m_ribbon->GetBestSize())
                                    .MinSize(-1, m_ribbon->GetBestSize().y));

    m_statusBar = new CProgressStatusBar(this);
    SetStatusBar(m_statusBar);
    SetAcceleratorTable(LoadResAcceleratorTable(IDR_MAINFRAME));

    m_menuImages.AddToolbar(IDR_MENU_IMAGES, m_app.Settings().m_bHiColorIcons ? IDB_MENU_IMAGES_HC : IDR_MENU_IMAGES);
    CreatePanes();
    m_wndOutput = new COutputWnd(m_paneHosts[kPaneOutput]);
    SetPaneContent(kPaneOutput, m_wndOutput);
    const auto openHit = [this](const std::u16string& path) {
        // A hit opened as a picture document tells that document's views its picture is there.
        if (m_app.OpenDeposit(path)) m_app.m_broadcast.UpdateActiveDocument(nullptr, kHintPictureLoaded);
    };
    m_wndOutput->SetOpenDeposit(openHit, [this] { return !m_app.Worker().IsBusy(); });
    // A Find XMP hit is a sidecar: it opens the picture it describes, the sidecar itself when none is there.
    m_wndOutput->GetList(COutputWnd::kFindXmpTab)->SetOpenDeposit([this, openHit](const std::u16string& sidecar) {
        const std::u16string described = DepositOfSidecar(*m_app.m_pArchive, sidecar);
        openHit(described.empty() ? sidecar : described);
    });
    m_wndProperties = CreatePropertiesPane(m_app, *this);
    m_docking.AddPane(GetClientWindow(), wxAuiPaneInfo().Name("documents").CenterPane().PaneBorder(false));

    m_bMaxFrame = false;
    OnApplicationLook(m_app.Settings().m_nAppLook);
    BindCommands();
    Bind(wxEVT_CLOSE_WINDOW, &CMainFrame::OnCloseWindow, this);
    Bind(wxEVT_IDLE, [this](wxIdleEvent& event) {
        m_statusBar->UpdateIndicators();
        event.Skip();
    });
    m_docking.Update();
    // The layout the user left; panes it does not name keep their places.
    const std::u16string& layout = m_app.Settings().m_browserLayout.docking;
    if (!layout.empty() && m_docking.LoadPerspective(ToWx(layout), false)) {
        // The stored layout names the captions of its day's language and holds no icons: the library's own stay.
        for (int i = 0; i < kFramePaneCount; ++i)
            m_docking.GetPane(m_paneHosts[i]).Caption(LoadResString(kFramePanes[i].captionId)).Icon(PaneIcon(i));
        m_docking.Update();
    }
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        event.Skip();
        FollowMaximizedState();
        KeepNormalRect();
        MaximizeOncePlaced();
        RunWhenPlaced();
    });
    // The window manager may send the restored size before the new state, and the toolkit sends no size event
    // for the state: without this the frame would stay where the window manager put it.
    g_signal_connect_after(GetHandle(), "window-state-event", G_CALLBACK(OnFrameStateChanged), this);
    Bind(wxEVT_MOVE, [this](wxMoveEvent& event) {
        event.Skip();
        KeepNormalRect();
    });
    return true;
}

void CMainFrame::FollowMaximizedState()
{
    const bool maximized = IsMaximized();
    if (maximized == m_wasMaximized) return;
    m_wasMaximized = maximized;
    if (maximized) {
        CallAfter([this] { GiveDepositPaneTheRoom(); });
        return;
    }
    GiveTheRoomBack();
    if (!m_restoreOnUnmaximize) return;
    m_restoreOnUnmaximize = false;
    const wxRect normal = m_normalRect;
    CallAfter([this, normal] {
        if (IsNormalPlacement()) SetSize(normal);
    });
}

gboolean CMainFrame::OnFrameStateChanged(GtkWidget*, GdkEvent* event, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    if (event->window_state.changed_mask & GDK_WINDOW_STATE_MAXIMIZED) {
        frame->FollowMaximizedState();
        frame->KeepNormalRect();
    }
    return FALSE;
}

bool CMainFrame::IsNormalPlacement() const
{
    return !IsMaximized() && !IsFullScreen() && !IsIconized() && !m_bMaxFrame;
}

void CMainFrame::KeepNormalRect()
{
    // The toolkit may report the new size of a maximised window before its new state: the rectangle is taken
    // once both have arrived.
    CallAfter([this] {
        if (IsShown() && IsNormalPlacement() && !m_restoreOnUnmaximize && !m_mapHandler) m_normalRect = GetRect();
    });
}

void CMainFrame::PlaceFrame(const FramePlacement& kept)
{
    wxRect rect = kept.Known() ? wxRect(kept.left, kept.top, kept.width, kept.height)
                               : wxRect(0, 0, kFirstStartWidth, kFirstStartHeight);
    // The display the kept rectangle's centre lies on; a display that is gone gives way to the first one.
    const int found = kept.Known() ? wxDisplay::GetFromPoint(rect.GetPosition() + rect.GetSize() / 2) : wxNOT_FOUND;
    const wxRect area = wxDisplay(found == wxNOT_FOUND ? 0u : unsigned(found)).GetClientArea();
    rect.width = std::min(rect.width, area.width);
    rect.height = std::min(rect.height, area.height);
    if (!kept.Known()) {
        rect = rect.CentreIn(area);
    } else {
        rect.x = std::clamp(rect.x, area.x, area.GetRight() + 1 - rect.width);
        rect.y = std::clamp(rect.y, area.y, area.GetBottom() + 1 - rect.height);
    }
    SetSize(rect);
    m_normalRect = rect;
    // Started maximised, the window manager knows no rectangle of the frame's own to restore it to.
    m_restoreOnUnmaximize = kept.maximized != 0;
    // Maximised only once shown at its own rectangle: a window manager asked before keeps as the one to restore
    // to wherever and however small it first put the frame.
    m_maximizeWhenPlaced = kept.maximized != 0;
    // A window manager places a new window as it likes, whatever position the program asked for: the frame
    // moves to its place once it is mapped.
    m_mapHandler = g_signal_connect(GetHandle(), "map-event", G_CALLBACK(OnFrameMapped), this);
}

gboolean CMainFrame::OnFrameMapped(GtkWidget* widget, GdkEvent*, gpointer self)
{
    auto* frame = static_cast<CMainFrame*>(self);
    g_signal_handler_disconnect(widget, frame->m_mapHandler);
    frame->m_mapHandler = 0;
    // Past the toolkit's own request, which it does not repeat for a position it asked for before.
    if (frame->IsNormalPlacement())
        gdk_window_move(gtk_widget_get_window(widget), frame->m_normalRect.x, frame->m_normalRect.y);
    frame->m_mapped = true;
    frame->m_sizeAtMap = frame->GetSize();
    frame->MaximizeOncePlaced();
    frame->RunWhenPlaced();
    return FALSE;
}

void CMainFrame::WhenPlaced(std::function<void()> work)
{
    m_whenPlaced = std::move(work);
    // Not every window manager maps the frame or answers: the work must not wait for ever on a box's place.
    m_placedAnyway.Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_whenPlaced) CallAfter(std::exchange(m_whenPlaced, {}));
    });
    m_placedAnyway.StartOnce(10000);
    RunWhenPlaced();
}

void CMainFrame::MaximizeOncePlaced()
{
    if (!m_maximizeWhenPlaced || !m_mapped) return;
    // A window manager that sizes the frame before it maps it gives it no other size after.
    if (GetSize() != m_normalRect.GetSize() && IsPlaceholderSize(m_sizeAtMap)) return;
    m_maximizeWhenPlaced = false;
    Maximize(true);
}

void CMainFrame::RunWhenPlaced()
{
    // Under a window manager the frame is mapped with a placeholder size of a few pixels, and has its own only
    // once the window manager answers: placed means mapped with the size asked for, or with another one the
    // window manager gave it since.
    if (!m_whenPlaced || !m_mapped) return;
    // A window manager that sizes the frame before it maps it (a tiling one) never changes the size after.
    if (!(IsNormalPlacement() && GetSize() == m_normalRect.GetSize()) && GetSize() == m_sizeAtMap &&
        IsPlaceholderSize(m_sizeAtMap))
        return;
    m_placedAnyway.Stop();
    CallAfter(std::exchange(m_whenPlaced, {}));
}

void CMainFrame::GiveDepositPaneTheRoom()
{
    wxWindow* deposit = m_paneHosts[kPaneDeposit];
    int size = 0;
    bool isWidth = true;
    if (GetActiveChild() || !IsMaximized() || !m_docking.GetDockSize(deposit, size, isWidth)) return;
    const wxSize documents = GetClientWindow()->GetSize();
    const int shared = size + (isWidth ? documents.x : documents.y);
    const int wanted = shared * (100 - kEmptyDocumentsPercent) / 100;
    if (wanted <= size) return;
    m_depositDockBefore = size;
    m_docking.SetDockSize(deposit, wanted);
    m_docking.Update();
}

void CMainFrame::GiveTheRoomBack()
{
    // The room the maximised frame gave the deposit pane does not fit the smaller frame: the panes beside it
    // would be squeezed below nothing.
    if (m_depositDockBefore <= 0) return;
    m_docking.SetDockSize(m_paneHosts[kPaneDeposit], m_depositDockBefore);
    m_depositDockBefore = 0;
    m_docking.Update();
}

void CMainFrame::SaveBrowserLayout()
{
    BrowserLayout& layout = m_app.Settings().m_browserLayout;
    // The maximum frame hides the panes only for a while: the layout before it is the one to keep.
    if (!m_bMaxFrame && !IsFullScreen()) layout.docking = FromWx(m_docking.SavePerspective());
    if (IsNormalPlacement()) m_normalRect = GetRect();
    layout.frame.left = m_normalRect.x;
    layout.frame.top = m_normalRect.y;
    layout.frame.width = m_normalRect.width;
    layout.frame.height = m_normalRect.height;
    layout.frame.maximized = (IsMaximized() || m_maximizeWhenPlaced) && !m_bMaxFrame && !IsFullScreen() ? 1 : 0;
    if (CDepositView* view = GetDepositView(m_app)) {
        layout.depositViewMode = int(view->Mode());
        layout.depositSortColumn = int(view->Model().Sorting().column);
        layout.depositSortAscending = view->Model().Sorting().ascending ? 1 : 0;
    }
    m_app.Settings().SaveBrowserLayout();
}

wxBitmap CMainFrame::PaneIcon(int pane) const
{
    const FramePaneSpec& shown = kFramePanes[pane];
    const wxIcon icon = LoadResIcon(m_app.Settings().m_bHiColorIcons ? shown.hiColorIcon : shown.icon, kSmallIcon);
    wxBitmap bitmap;
    if (icon.IsOk()) bitmap.CopyFromIcon(icon);
    return bitmap;
}

void CMainFrame::CreatePanes()
{
    // Panes docked to the frame on one side stand in columns, the first one outermost; a pane docked
    // below another shares its column.
    int leftRows = 0;
    std::array<wxAuiPaneInfo, kFramePaneCount> infos;
    for (int i = 0; i < kFramePaneCount; ++i) {
        const FramePaneSpec& pane = kFramePanes[i];
        auto* host = new wxPanel(this, wxID_ANY);
        host->SetSizer(new wxBoxSizer(wxVERTICAL));
        m_paneHosts[i] = host;
        wxAuiPaneInfo info;
        info.Name(PaneName(pane)).Caption(LoadResString(pane.captionId)).BestSize(pane.width, pane.height)
            .MinSize(60, 40).CloseButton(true).MaximizeButton(false).Floatable(true).Dockable(true)
            .DestroyOnClose(false).Show().Icon(PaneIcon(i));
        if (pane.below >= 0) {
            const wxAuiPaneInfo& above = infos[pane.below];
            info.Direction(above.dock_direction).Layer(above.dock_layer).Row(above.dock_row)
                .Position(above.dock_pos + 1);
        } else if (pane.side == PaneSide::Left) {
            info.Left().Layer(1).Row(leftRows++).Position(0);
        } else if (pane.side == PaneSide::Right) {
            info.Right().Layer(1).Row(0).Position(0);
        } else {
            info.Bottom().Layer(0).Row(0).Position(0);
        }
        infos[i] = info;
        m_docking.AddPane(host, info);
    }
    CreateBrowserPanes(m_app, *this);
    RegisterFindDialogs(m_app, *this);
}

void CMainFrame::SetPaneContent(FramePane pane, wxWindow* content, IArchiveView* view)
{
    wxWindow* host = m_paneHosts[pane];
    if (content) {
        if (content->GetParent() != host) content->Reparent(host);
        host->GetSizer()->Add(content, 1, wxEXPAND);
        host->Layout();
    }
    BrowserView which;
    if (BrowserViewOf(pane, which)) m_app.m_broadcast.SetView(which, view);
}

bool CMainFrame::IsPaneShown(FramePane pane) const
{
    return const_cast<CFrameDocking&>(m_docking).GetPane(m_paneHosts[pane]).IsShown();
}

void CMainFrame::TogglePane(FramePane pane)
{
    wxAuiPaneInfo& info = m_docking.GetPane(m_paneHosts[pane]);
    bool show = !info.IsShown();
    info.Show(show);
    if (pane == kPaneOutput && show) {
        // The output pane brings the category pane back to its place on the left.
        wxAuiPaneInfo& category = m_docking.GetPane(m_paneHosts[kPaneCategory]);
        if (category.IsFloating()) category.Dock().Left();
    }
    m_docking.Update();
}

bool CMainFrame::ProcessEvent(wxEvent& event)
{
    // A command from the ribbon, a menu or a shortcut ends a name edited in place first, as Enter would.
    if (event.GetEventType() == wxEVT_MENU) EndAllLabelEdits();
    if (dynamic_cast<wxBookCtrlEvent*>(&event) && event.GetEventObject() != GetClientWindow())
        return wxFrame::ProcessEvent(event);
    return wxAuiMDIParentFrame::ProcessEvent(event);
}

void CMainFrame::OnProgress(int percent)
{
    m_statusBar->SetProgress(percent);
    Refresh();
}

void CMainFrame::OnBroadcastUpdate(IArchiveView* sender, UpdateHint hint) { m_app.BroadcastUpdate(sender, hint, false); }

void CMainFrame::OnWaitCursor(int delta)
{
    if (delta > 0) {
        wxBeginBusyCursor();
    } else if (delta < 0) {
        if (wxIsBusy()) wxEndBusyCursor();
    } else if (wxIsBusy()) {
        wxSetCursor(*wxHOURGLASS_CURSOR);
    }
}

void CMainFrame::OnArchiveOpened(int) {}

CPromptDlg* CMainFrame::OnPromptDialog(uint32_t stringId, CPromptDlg* box)
{
    if (stringId == 0) {
        if (box) box->Destroy();
        return nullptr;
    }
    auto* prompt = new CPromptDlg(stringId);
    // Over the frame, not wherever the desktop puts a window without owner.
    if (!prompt->CreateModeless(this)) {
        prompt->Destroy();
        return nullptr;
    }
    return prompt;
}

void CMainFrame::EnableMdiTabs(bool enabled)
{
    // Without tabs the documents still share the frame's centre; the window list reaches them.
    GetNotebook()->SetTabCtrlHeight(enabled ? -1 : 0);
}

std::vector<wxWindow*> CMainFrame::DocumentPages()
{
    std::vector<wxWindow*> pages;
    wxAuiNotebook* book = GetNotebook();
    for (size_t i = 0; i < book->GetPageCount(); ++i) pages.push_back(book->GetPage(i));
    return pages;
}

void CMainFrame::TileDocuments(int direction)
{
    wxAuiMDIChildFrame* active = GetActiveChild();
    GatherDocuments();
    wxAuiNotebook* book = GetNotebook();
    // From the last page back, each split puts its page next to the first group: the pages keep their order.
    for (size_t i = book->GetPageCount(); i-- > 1;) book->Split(i, direction);
    if (active) active->Activate();
}

void CMainFrame::GatherDocuments()
{
    wxAuiNotebook* book = GetNotebook();
    const std::vector<wxWindow*> pages = DocumentPages();
    if (pages.size() < 2) return;
    wxAuiMDIChildFrame* active = GetActiveChild();
    wxAuiTabCtrl* home = nullptr;
    int index = 0;
    if (!book->FindTab(pages.front(), &home, &index)) return;
    for (wxWindow* page : pages) {
        wxAuiTabCtrl* tabs = nullptr;
        if (!book->FindTab(page, &tabs, &index) || tabs == home) continue;
        const int at = book->GetPageIndex(page);
        const wxString caption = book->GetPageText(at);
        const wxBitmap bitmap = book->GetPageBitmap(at);
        book->RemovePage(at);
        // A page added goes into the group of the selected one.
        book->SetSelection(book->GetPageIndex(pages.front()));
        book->AddPage(page, caption, false, bitmap);
    }
    if (active) active->Activate();
}

void CMainFrame::OnApplicationLook(int lookId)
{
    wxBusyCursor wait;
    m_app.Settings().m_nAppLook = lookId;
    ApplyLookStyle(GetLookStyle(lookId), m_ribbon ? m_ribbon->GetRibbonBar() : nullptr, m_docking, GetNotebook());
    if (m_wndOutput) m_wndOutput->UpdateFonts();
    Refresh();
    Update();
    m_app.WriteApplicationLook(lookId);
}

void CMainFrame::OnViewFullScreen()
{
    ShowFullScreen(!IsFullScreen(), wxFULLSCREEN_NOBORDER | wxFULLSCREEN_NOCAPTION);
    m_app.m_broadcast.UpdateActiveDocument(nullptr, kHintViewChanged);
}

void CMainFrame::OnViewMaxFrame()
{
    bool show = m_bMaxFrame;
    long style = GetWindowStyleFlag();
    if (show) {
        SetWindowStyleFlag(style | wxCAPTION | wxRESIZE_BORDER);
        Maximize(false);
    } else {
        SetWindowStyleFlag(style & ~(wxCAPTION | wxRESIZE_BORDER));
        Maximize(true);
        if (wxAuiMDIChildFrame* child = GetActiveChild()) child->Maximize(true);
    }
    m_statusBar->Show(show);
    for (FramePane pane : kFramedPanes) m_docking.GetPane(m_paneHosts[pane]).Show(show);
    m_docking.Update();
    SendSizeEvent();
    m_bMaxFrame = !m_bMaxFrame;
    m_app.m_broadcast.UpdateActiveDocument(nullptr, kHintViewChanged);
}

void CMainFrame::SetFindDialogFactory(int commandId, std::function<CResourceDialog*(wxWindow*)> factory)
{
    m_findFactories[commandId] = std::move(factory);
}

CResourceDialog* CMainFrame::GetFindDialog(int commandId) const
{
    auto found = m_findDialogs.find(commandId);
    return found == m_findDialogs.end() ? nullptr : found->second.get();
}

void CMainFrame::OnFindCommand(int commandId)
{
    if (CResourceDialog* dialog = GetFindDialog(commandId)) {
        dialog->Show();
        dialog->Raise();
        dialog->SetFocus();
        return;
    }
    auto factory = m_findFactories.find(commandId);
    if (factory == m_findFactories.end()) return;
    CResourceDialog* dialog = factory->second(this);
    if (!dialog) return;
    if (!dialog->CreateModeless(this)) {
        delete dialog;
        return;
    }
    m_findDialogs[commandId] = dialog;
    dialog->Show();
}

bool CMainFrame::HtmlHelp(uintptr_t data, int command)
{
    wxBusyCursor wait;
    if (wxWindow* captured = wxWindow::GetCapture()) captured->ReleaseMouse();
    wxString path = GetHelpFilePath();
    if (m_helpKit->ShowHelp(this, path, MapHelpCommand(command), data)) return true;
    m_app.Prompt().ResMessage(kHelpFailedMessage, mb::kIconExclamation, {WxArg(path)});
    return false;
}

void CMainFrame::OnCloseWindow(wxCloseEvent& event)
{
    if (m_closeWriter) m_closeWriter();
    if (!m_app.CloseAllDocuments()) {
        if (event.CanVeto()) {
            event.Veto();
            return;
        }
        // The documents' tabs are this frame's children: they must not outlive it.
        m_app.DiscardAllDocuments();
    }
    SaveBrowserLayout();
    m_app.WaitForWorkerBeforeExit();
    m_app.CloseArchiveAtExit();
    Destroy();
}

void CMainFrame::BindCommands()
{
    auto command = [this](int id, std::function<void()> run, std::function<void(wxUpdateUIEvent&)> update) {
        Bind(wxEVT_MENU, [run](wxCommandEvent&) { run(); }, id);
        Bind(wxEVT_UPDATE_UI, [update](wxUpdateUIEvent& event) { update(event); }, id);
    };
    auto always = [](wxUpdateUIEvent& event) { event.Enable(true); };

    for (int pane = 0; pane < kFramePaneCount; ++pane)
        command(kFramePanes[pane].id, [this, pane] { TogglePane(FramePane(pane)); },
                [this, pane](wxUpdateUIEvent& event) { event.Check(IsPaneShown(FramePane(pane))); });
    for (int look = kFirstLook; look <= kLastLook; ++look)
        command(look, [this, look] { OnApplicationLook(look); },
                [this, look](wxUpdateUIEvent& event) { event.Check(m_app.Settings().m_nAppLook == look); });
    command(ID_VIEW_STATUS_BAR, [this] {
        m_statusBar->Show(!m_statusBar->IsShown());
        SendSizeEvent();
    }, [this](wxUpdateUIEvent& event) { event.Check(m_statusBar->IsShown()); });
    command(ID_VIEW_FULLSCREEN, [this] { OnViewFullScreen(); },
            [this](wxUpdateUIEvent& event) { event.Check(IsFullScreen()); });
    command(ID_VIEW_MAXFRAME, [this] { OnViewMaxFrame(); },
            [this](wxUpdateUIEvent& event) { event.Check(m_bMaxFrame); });
    for (int find : {ID_EDIT_FIND, ID_EDIT_FINDPICTURE, ID_EDIT_FINDXMP})
        command(find, [this, find] { OnFindCommand(find); },
                [this, find](wxUpdateUIEvent& event) {
                    event.Enable(m_app.IsArchiveOpen() && m_findFactories.count(find));
                });
    for (int kind = 0; kind < 6; ++kind)
        command(ID_SHOW_PICTURE + kind, [this, kind] {
                    m_app.Settings().m_showKinds[kind] = m_app.Settings().m_showKinds[kind] ? 0 : 1;
                    // The deposit and category item lists show the kinds now shown, not at their next fill.
                    if (m_app.IsArchiveOpen()) m_app.BroadcastUpdate(nullptr, kHintContentChanged, false);
                },
                [this, kind](wxUpdateUIEvent& event) { event.Check(m_app.Settings().m_showKinds[kind] != 0); });
    // Print Setup: the paper and orientation that picture printing and its preview use.
    command(ID_FILE_PRINT_SETUP, [this] { ShowPicturePageSetup(this); }, always);
    // The Windows dialog reaches every picture, also when no tab strip shows.
    command(ID_WINDOW_MANAGER, [this] {
        CWindowsDlg dialog(*this);
        dialog.DoModal();
    }, [this](wxUpdateUIEvent& event) { event.Enable(GetActiveChild() != nullptr); });
    // Tiling splits the document area so the pictures stand side by side; Cascade and Arrange gather them
    // back into one group, the nearest the tabbed document area comes to overlapping windows.
    auto withPictures = [this](wxUpdateUIEvent& event) { event.Enable(GetActiveChild() != nullptr); };
    command(ID_WINDOW_TILE_HORZ, [this] { TileDocuments(wxBOTTOM); }, withPictures);
    command(ID_WINDOW_TILE_VERT, [this] { TileDocuments(wxRIGHT); }, withPictures);
    command(ID_WINDOW_CASCADE, [this] { GatherDocuments(); }, withPictures);
    command(ID_WINDOW_ARRANGE, [this] { GatherDocuments(); }, withPictures);
    // Ctrl+Tab and Ctrl+F6 step through the open pictures (Shift: backwards), also when no tab strip shows.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        const int key = event.GetKeyCode();
        if (event.GetModifiers() & wxMOD_CONTROL && (key == WXK_TAB || key == WXK_F6) && GetActiveChild()) {
            if (event.ShiftDown()) ActivatePrevious(); else ActivateNext();
            return;
        }
        event.Skip();
    });
    // The class library's help commands with its help-kit command numbers.
    command(ID_HELP_FINDER, [this] { HtmlHelp(0, 11); }, always);
    command(kDefaultHelp, [this] { HtmlHelp(0, 11); }, always);
    command(ID_HELP, [this] { HtmlHelp(0, 1); }, always);
    command(ID_HELP_INDEX, [this] { HtmlHelp(0, 3); }, always);
    command(ID_ONLINE_HELP, [this] { m_app.OpenOnlineHelp(); },
            [this](wxUpdateUIEvent& event) { event.Enable(!m_app.OnlineHelpAddress().empty()); });
}
