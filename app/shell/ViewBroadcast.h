// The broadcast of an update hint to the active picture document's views and the six browser views.
#pragma once

#include <array>
#include <functional>

#include "app/shell/ArchiveView.h"

enum class BrowserView { Folder, Tag, Category, Deposit, TagItem, CategoryItem };
inline constexpr size_t kBrowserViewCount = 6;

class CViewBroadcast {
public:
    // Null leaves the slot empty (its pane has no content yet).
    void SetView(BrowserView which, IArchiveView* view) { m_views[size_t(which)] = view; }
    IArchiveView* GetView(BrowserView which) const { return m_views[size_t(which)]; }
    // The active document's update of all its views, which skips the sender; empty while no document is active.
    void SetActiveDocumentUpdate(std::function<void(IArchiveView*, UpdateHint)> update)
    {
        m_activeDocument = std::move(update);
    }

    // Only the active document's views (full screen and the maximum frame tell them the view changed).
    void UpdateActiveDocument(IArchiveView* sender, UpdateHint hint) const
    {
        if (m_activeDocument) m_activeDocument(sender, hint);
    }
    // The active document's views, then (unless `listsOnly`) the folder, tag and category trees, then the
    // deposit, tag item and category item lists. The browser views receive their own hints too.
    void Broadcast(IArchiveView* sender, UpdateHint hint, bool listsOnly) const;
    // Empties the browser views: the tag, category and folder trees, then the tag item, category item and
    // deposit lists.
    void ClearAll() const;
    // Every browser view learns of a renamed item before the refill its hints cause.
    void ItemRenamed(const std::u16string& from, const std::u16string& to) const;

private:
    std::array<IArchiveView*, kBrowserViewCount> m_views{};
    std::function<void(IArchiveView*, UpdateHint)> m_activeDocument;
};
