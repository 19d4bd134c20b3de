// A view that shows part of the open archive and refreshes itself only in its update handler.
#pragma once

#include <string>

#include "app/shell/UpdateHint.h"

class IArchiveView {
public:
    virtual ~IArchiveView() = default;
    // `sender` is the view that asked for the broadcast, or null; a receiver ignores hints not meant for it.
    virtual void OnUpdate(IArchiveView* sender, UpdateHint hint) = 0;
    // The archive is closing: every item goes with the data it holds, the image lists are detached and the
    // columns removed.
    virtual void ClearView() {}
    // An item (with everything below it, when a folder) now lies at another path; the refill that follows
    // keeps what the view held by the old path (its selection) under the new one.
    virtual void ItemRenamed(const std::u16string& /*from*/, const std::u16string& /*to*/) {}
};
