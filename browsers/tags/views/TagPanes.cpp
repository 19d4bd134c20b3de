/*
 * Builds the four tag and category panes, each a toolbar above one view, and hands them to the
 * frame. A toolbar button holds no logic of its own: its command and its enabled state are both
 * passed to the view's handlers. The views are then added to the command router, if there is one.
 */
#include "browsers/tags/views/TagPanes.h"

#include "app/frame/MainFrame.h"
#include "app/program/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "browsers/panes/BrowseCommandRouter.h"
#include "browsers/panes/BrowserPane.h"
#include "browsers/tags/views/CategoryItemView.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/TagItemView.h"
#include "browsers/tags/views/TagView.h"
#include "resources/resource.h"

namespace {

// Every button of the pane's toolbar runs the view's command with the view's own rule.
void RouteToolbarToView(CBrowserPane& pane, wxWindow& view)
{
    wxAuiToolBar* toolbar = pane.GetToolBar();
    if (toolbar == nullptr) return;
    for (size_t i = 0; i < toolbar->GetToolCount(); ++i) {
        const int id = toolbar->FindToolByIndex(int(i))->GetId();
        // Separators and spacers have the id -1 and no command to route.
        if (id <= 0) continue;
        pane.HandleCommand(id, [&view, id] {
            // Processed locally, the event does not climb to the view's parents, among them the
            // pane it has just come from.
            wxCommandEvent event(wxEVT_MENU, id);
            view.GetEventHandler()->ProcessEventLocally(event);
        }, [&view](wxUpdateUIEvent& event) {
            // A view with no rule for this id leaves the button disabled.
            if (!view.GetEventHandler()->ProcessEventLocally(event)) event.Enable(false);
        });
    }
}

template <typename View>
View* CreatePane(CPelioApp& app, CMainFrame& frame, FramePane which, uint16_t toolbarId, uint16_t hiColorBitmap)
{
    const bool hiColor = app.Settings().m_bHiColorIcons != 0;
    // The pane comes first because it is the view's parent, and wxWidgets deletes child windows
    // with their parent. The toolbar's id also names its bitmap when high-colour icons are off.
    auto* pane = new CBrowserPane(frame.GetPaneHost(which), toolbarId, hiColor ? hiColorBitmap : toolbarId);
    auto* view = new View(pane, app);
    pane->SetView(view);
    RouteToolbarToView(*pane, *view);
    frame.SetPaneContent(which, pane, view);
    return view;
}

}  // namespace

void CreateTagPanes(CPelioApp& app, CMainFrame& frame, CBrowseCommandRouter* router)
{
    // A braced list is evaluated from left to right, so the panes are created in the order
    // written.
    wxWindow* views[] = {
        CreatePane<CTagView>(app, frame, kPaneTag, IDR_TAG_TOOLBAR, IDB_TAG_TOOLBAR_HC),
        CreatePane<CTagItemView>(app, frame, kPaneTagItem, IDR_TAG_ITEM_TOOLBAR, IDB_TAG_ITEM_TOOLBAR_HC),
        CreatePane<CCategoryView>(app, frame, kPaneCategory, IDR_CATEGORY_TOOLBAR, IDB_CATEGORY_TOOLBAR_HC),
        CreatePane<CCategoryItemView>(app, frame, kPaneCategoryItem, IDR_CATEGORY_ITEM_TOOLBAR,
                                      IDB_CATEGORY_ITEM_TOOLBAR_HC),
    };
    if (router)
        for (wxWindow* view : views) router->AddView(view);
}
