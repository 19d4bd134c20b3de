// A change of the tag and category views to the tag store or the category tree: refused with the busy
// message while a worker runs (it reads and writes both then).
#pragma once

#include <functional>

#include "app/dialogs/UserPrompt.h"
#include "app/shell/ShellContext.h"
#include "app/tags/StoreChanges.h"
#include "app/worker/WorkerHost.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

inline bool ChangeStoresOrSayBusy(ShellContext& app, const std::function<void()>& change)
{
    if (ChangeItemStores(app.Worker(), change)) return true;
    app.Prompt().ResMessage(IDS_ARCHIVE_BUSY, mb::kIconExclamation);
    return false;
}
