#pragma once
// The receiving side of the sidecars that another program of ours gives with its deposits: each one the
// transfer names is fetched and written beside its pasted deposit by the carry's rules.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class ArchiveFileSystem;
struct DepositPasteOutcome;
struct DropPayload;

// Item `index`'s sidecar in the EncodeTransferSidecar form; false when the source gave none.
using SidecarFetch = std::function<bool(size_t index, std::vector<uint8_t>& out)>;

// After `paste` of `payload` into `fs`: the items whose sidecar was placed. Nothing is placed after a failed
// write (a failed replace leaves the old deposit, whose sidecar must stay), nor for a skipped item, and a
// garbled block or sidecar places nothing of its own: the source then keeps those.
std::vector<size_t> PlaceTransferSidecars(ArchiveFileSystem& fs, const DropPayload& payload,
                                          const DepositPasteOutcome& paste, const SidecarFetch& fetch,
                                          const std::atomic<bool>& stop);
