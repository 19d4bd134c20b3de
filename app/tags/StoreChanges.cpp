/*
 * Leaves it to the guard whether `change` runs; the guard lives until it returns.
 */
#include "app/tags/StoreChanges.h"

#include "app/worker/UiEngineGuard.h"

bool ChangeItemStores(WorkerHost& worker, const std::function<void()>& change) {
  CUiEngineGuard engine(worker);
  if (!engine) return false;
  change();
  return true;
}
