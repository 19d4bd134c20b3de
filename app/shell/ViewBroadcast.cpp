/*
 * Calls the registered views one after another on the caller's thread, in fixed orders and
 * skipping empty slots. The views are not owned, so a slot must be emptied before its view goes
 * away.
 */
#include "app/shell/ViewBroadcast.h"

void CViewBroadcast::Broadcast(IArchiveView* sender, UpdateHint hint, bool listsOnly) const
{
    // The hint reaches the active document even when `listsOnly` is set; the flag leaves out only
    // the three trees.
    if (m_activeDocument) m_activeDocument(sender, hint);
    // A view's handler may broadcast again; the slots are read afresh for every step.
    if (!listsOnly)
        for (BrowserView tree : {BrowserView::Folder, BrowserView::Tag, BrowserView::Category})
            if (IArchiveView* view = GetView(tree)) view->OnUpdate(sender, hint);
    for (BrowserView list : {BrowserView::Deposit, BrowserView::TagItem, BrowserView::CategoryItem})
        if (IArchiveView* view = GetView(list)) view->OnUpdate(sender, hint);
}

void CViewBroadcast::ClearAll() const
{
    for (BrowserView which : {BrowserView::Tag, BrowserView::Category, BrowserView::Folder, BrowserView::TagItem,
                              BrowserView::CategoryItem, BrowserView::Deposit})
        if (IArchiveView* view = GetView(which)) view->ClearView();
}

void CViewBroadcast::ItemRenamed(const std::u16string& from, const std::u16string& to) const
{
    for (IArchiveView* view : m_views)
        if (view) view->ItemRenamed(from, to);
}
