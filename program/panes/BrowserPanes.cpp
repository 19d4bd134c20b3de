/*
 * Builds the folder and deposit panes, hands each to the frame with its view and wires the toolbar
 * buttons. The folder pane comes first, because the deposit pane's command router takes the folder
 * view, looked up through the broadcast. That router then goes on to CreateTagPanes, which adds
 * its own views. The two getters ask the broadcast at each call, so no view pointer is stored
 * here.
 */
#include "program/panes/BrowserPanes.h"

#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "app/helpers/CurrentPaths.h"
#include "app/worker/WorkerHost.h"
#include "browsers/panes/BrowseCommandRouter.h"
#include "browsers/panes/BrowserPane.h"
#include "program/panes/TagPanes.h"
#include "browsers/views/DepositView.h"
#include "browsers/views/FolderView.h"
#include "browsers/views/ThumbnailList.h"
#include "resources/resource.h"

namespace {

constexpr uint16_t kFolderToolbarHiColor = 170, kDepositToolbarHiColor = 172;

void CreateFolderPane(CPelioApp& app, CMainFrame& frame)
{
    const bool hiColor = app.Settings().m_bHiColorIcons != 0;
    auto* pane = new CBrowserPane(frame.GetPaneHost(kPaneFolder), IDR_FOLDER_TOOLBAR,
                                  hiColor ? kFolderToolbarHiColor : IDR_FOLDER_TOOLBAR);
    auto* view = new CFolderView(pane, app);
    pane->SetView(view);
    // Refresh gives the archive-changed hint to this view alone, without going through the
    // broadcast.
    pane->HandleCommand(ID_FOLDER_REFRESH, [view] { view->OnUpdate(nullptr, kHintArchiveChanged); }, nullptr);
    // Add File adds into the folder selected in the tree.
    pane->HandleCommand(ID_ADD_FILE, [&app, view] {
        // The button's enabled state is only as fresh as the last UI update, so the worker is
        // asked again at the click.
        if (app.Worker().IsBusy()) return;
        const std::u16string selected = view->SelectedPath();
        // The current folder must be set before the command is passed on to the application below.
        // With nothing selected in the tree it stays as it was, and the command still runs.
        if (app.IsArchiveOpen() && !selected.empty()) SetArchiveCurrentFolder(*app.m_pArchive, selected);
        wxCommandEvent event(wxEVT_MENU, ID_ADD_FILE);
        app.ProcessEventLocally(event);
    }, [&app](wxUpdateUIEvent& event) { event.Enable(!app.Worker().IsBusy()); });
    pane->RouteButtonsTo(*view, app);
    frame.SetPaneContent(kPaneFolder, pane, view);
}

CBrowseCommandRouter* CreateDepositPane(CPelioApp& app, CMainFrame& frame)
{
    const bool hiColor = app.Settings().m_bHiColorIcons != 0;
    auto* pane = new CBrowserPane(frame.GetPaneHost(kPaneDeposit), IDR_DEPOSIT_TOOLBAR,
                                  hiColor ? kDepositToolbarHiColor : IDR_DEPOSIT_TOOLBAR);
    auto* view = new CDepositView(pane, app);
    pane->SetView(view);
    // The pane's buttons and its two menus run the view's commands with the view's own rules.
    pane->SetMenuButton(ID_VIEW_TYPE_MENU, IDR_VIEW_TYPE_POPUP, frame.GetMenuImages().Get(ID_VIEW_TYPE_IMAGE));
    pane->SetMenuButton(ID_SORT_MENU, IDR_SORT_POPUP, frame.GetMenuImages().Get(ID_SORT_ICONS));
    pane->RouteButtonsTo(*view, app);
    frame.SetPaneContent(kPaneDeposit, pane, view);
    auto* router = new CBrowseCommandRouter(frame, {view, GetFolderView(app)});
    // The pane's window owns the router from here and deletes it with itself; the pointer returned
    // is only borrowed.
    pane->SetClientObject(router);
    return router;
}

}  // namespace

void CreateBrowserPanes(CPelioApp& app, CMainFrame& frame)
{
    CreateFolderPane(app, frame);
    CreateTagPanes(app, frame, CreateDepositPane(app, frame));
    frame.Bind(wxEVT_MENU, [&app](wxCommandEvent&) { app.OpenPreviousDeposit(); }, ID_PREV_DEPOSIT);
    frame.Bind(wxEVT_MENU, [&app](wxCommandEvent&) { app.OpenNextDeposit(); }, ID_NEXT_DEPOSIT);
    for (int id : {ID_PREV_DEPOSIT, ID_NEXT_DEPOSIT})
        frame.Bind(wxEVT_UPDATE_UI, [&app, id](wxUpdateUIEvent& event) {
            CDepositView* view = GetDepositView(app);
            // Index 0 is a valid target, so only a negative result, meaning no deposit to step to,
            // disables the command. The view is tested first because it may not exist.
            event.Enable(app.IsArchiveOpen() && !app.Worker().IsBusy() && view &&
                         view->Model().SteppedIndex(id == ID_NEXT_DEPOSIT) >= 0);
        }, id);
}

// The cast gives null both when no view is registered and when the registered one has another
// type, so callers must test the result.
CFolderView* GetFolderView(CPelioApp& app)
{
    return dynamic_cast<CFolderView*>(app.m_broadcast.GetView(BrowserView::Folder));
}

CDepositView* GetDepositView(CPelioApp& app)
{
    return dynamic_cast<CDepositView*>(app.m_broadcast.GetView(BrowserView::Deposit));
}
