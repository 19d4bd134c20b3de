/*
 * Goes through the actions of a finished paste and gives each pasted deposit the sidecar that the
 * payload offers for its index. The returned indices tell which sidecars arrived.
 */
#include "app/editing/model/TransferSidecarPlacing.h"

#include "app/deposits/SidecarCarry.h"
#include "app/transfer/DepositPaste.h"
#include "app/transfer/TransferSidecars.h"
#include "engine/fs/ArchiveFileSystem.h"

#include <set>

std::vector<size_t> PlaceTransferSidecars(ArchiveFileSystem& fs, const DropPayload& payload,
                                          const DepositPasteOutcome& paste, const SidecarFetch& fetch,
                                          const std::atomic<bool>& stop) {
  std::vector<size_t> placed;
  const std::vector<uint8_t>* block = FindPayloadFormat(payload, kFormatTransferSidecars);
  std::vector<uint32_t> items;
  if (!block || !paste.ok || paste.failed > 0 ||
      DecodeSidecarItems(*block, paste.plan.actions.size(), items) != TransferError::kNone) {
    return placed;
  }
  const std::set<uint32_t> offered(items.begin(), items.end());
  std::vector<uint8_t> bytes;
  for (const PasteAction& action : paste.plan.actions) {
    // A stop ends the loop but still returns what was placed so far.
    if (stop.load()) break;
    if (action.kind == PasteActionKind::kSkip || action.isFolder || !offered.count(action.index)) continue;
    TransferSidecar sidecar;
    // A sidecar that cannot be fetched or decoded costs only its own item; the loop goes on.
    if (!fetch(action.index, bytes) || DecodeTransferSidecar(bytes, sidecar) != TransferError::kNone) continue;
    const DepositInfo info = DepositInfoOf(sidecar.descriptor, sidecar.contents, action.destination);
    // Any result other than kCarried leaves the index out of the returned list.
    if (PlaceSidecarAlong(fs, action.destination, action.replaces, info) == SidecarCarry::kCarried) {
      placed.push_back(action.index);
    }
  }
  return placed;
}
