/*
 * Makes the two tag panes and the two category panes through one template, as they differ only in
 * view class, dock and toolbar resources. Each pane is complete, with its view, menus and button
 * routing, before the frame receives it. The finished views are then added to the command router
 * made with the deposit pane.
 */
#include "program/panes/TagPanes.h"

#include "program/frame/MainFrame.h"
#include "program/app/PelioApp.h"
#include "app/settings/AppSettings.h"
#include "browsers/panes/BrowseCommandRouter.h"
#include "browsers/panes/BrowserPane.h"
#include "browsers/tags/views/CategoryItemView.h"
#include "browsers/tags/views/CategoryView.h"
#include "browsers/tags/views/TagItemView.h"
#include "browsers/tags/views/TagView.h"
#include "resources/resource.h"

namespace {

// View must be constructible from the pane and the application, and must derive from wxWindow for
// the array in CreateTagPanes.
template <typename View>
View* CreatePane(CPelioApp& app, CMainFrame& frame, FramePane which, uint16_t toolbarId, uint16_t hiColorBitmap)
{
    const bool hiColor = app.Settings().m_bHiColorIcons != 0;
    auto* pane = new CBrowserPane(frame.GetPaneHost(which), toolbarId, hiColor ? hiColorBitmap : toolbarId);
    auto* view = new View(pane, app);
    pane->SetView(view);
    // The list panes' view-mode and sort buttons open their menus.
    pane->SetMenuButton(ID_VIEW_TYPE_MENU, IDR_VIEW_TYPE_POPUP, frame.GetMenuImages().Get(ID_VIEW_TYPE_IMAGE));
    pane->SetMenuButton(ID_SORT_MENU, IDR_SORT_POPUP, frame.GetMenuImages().Get(ID_SORT_ICONS));
    pane->RouteButtonsTo(*view, app);
    frame.SetPaneContent(which, pane, view);
    return view;
}

}  // namespace

void CreateTagPanes(CPelioApp& app, CMainFrame& frame, CBrowseCommandRouter* router)
{
    // A braced list is evaluated from left to right, so the panes are made in the order written.
    wxWindow* views[] = {
        CreatePane<CTagView>(app, frame, kPaneTag, IDR_TAG_TOOLBAR, IDB_TAG_TOOLBAR_HC),
        CreatePane<CTagItemView>(app, frame, kPaneTagItem, IDR_TAG_ITEM_TOOLBAR, IDB_TAG_ITEM_TOOLBAR_HC),
        CreatePane<CCategoryView>(app, frame, kPaneCategory, IDR_CATEGORY_TOOLBAR, IDB_CATEGORY_TOOLBAR_HC),
        CreatePane<CCategoryItemView>(app, frame, kPaneCategoryItem, IDR_CATEGORY_ITEM_TOOLBAR,
                                      IDB_CATEGORY_ITEM_TOOLBAR_HC),
    };
    // Without a router the panes are still made and returned to the frame; only this registration
    // is left out.
    if (router)
        for (wxWindow* view : views) router->AddView(view);
}
