#pragma once
// Changes to the tag store and the category tree from the user-interface thread. A running worker reads and
// writes both (pastes, deletes, an import's checkpoints that save them), so a change then is refused, never
// run beside it.
#include <functional>

class WorkerHost;

// Runs `change` while no worker runs, holding the engine; false, with nothing done, when one runs.
bool ChangeItemStores(WorkerHost& worker, const std::function<void()>& change);
