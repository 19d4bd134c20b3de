// A deposit written from pieces that a caller delivers (another deposit, another program).
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/fs/ItemName.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"

#include <algorithm>
#include <memory>

namespace {

// Writes a deposit's content into newly allocated clusters, pulling it from the caller's reader in
// pieces, so at most 4 MiB is buffered. Path and name are checked before anything is allocated.
// InstallChain gets the new runs only once every piece is written; if a piece or that step fails,
// the runs are released.
constexpr uint64_t kPiece = 4 << 20;
constexpr uint64_t kStreamThreshold = 1 << 20;

}  // namespace

bool ArchiveFileSystem::ReplaceDepositFrom(std::u16string_view path, const DepositInfo& info,
                                           const DepositPieceReader& read) {
  RefreshTree();
  SetLastErrorId(0);
  if (!IsOpen() || !read) return false;
  const std::u16string full = ResolveEntryPath(path);
  auto [folder, leaf] = SplitEntryPath(full);
  if (leaf.size() >= kNameLimit) {
    SetLastErrorId(kIdsNameTooLong);
    return false;
  }
  const FolderItemNode* existing = FindNode(root.get(), full);
  if (!ValidateItemName(leaf) || !AsFolder(FindNode(root.get(), folder)) ||
      (existing && existing->kind != kDepositKind)) {
    SetLastErrorId(existing ? kIdsDepositAlreadyExists : kIdsCannotCreateDeposit);
    return false;
  }
  // An empty deposit counts as one byte: it gets one cluster, filled with zeros in a single pass
  // without calling the reader.
  const uint64_t wanted = std::max<uint64_t>(info.size, 1);
  ClusterRuns runs;
  if (allocator->Allocate(wanted, runs) == 0) return false;
  const uint64_t capacity = (wanted + kClusterSize - 1) / kClusterSize * kClusterSize;
  const bool stream = capacity >= kStreamThreshold;
  const uint64_t pieceSize = std::min(kPiece, capacity);
  const auto piece = std::make_unique_for_overwrite<uint8_t[]>(pieceSize);
  bool ok = true;
  for (uint64_t at = 0; ok && at < capacity;) {
    // With a capacity of 5 MiB, the passes write 4 MiB at 0, then 1 MiB at 4 MiB.
    const uint64_t want = std::min(pieceSize, capacity - at);
    const uint64_t dataPart = at < info.size ? std::min(want, info.size - at) : 0;
    // The slack past the data is zeroed, so it never keeps bytes of a deposit freed earlier.
    std::fill(piece.get() + dataPart, piece.get() + want, 0);
    ok = (dataPart == 0 || read(at, piece.get(), dataPart)) &&
         (stream ? volume->StreamRunsOut(runs, at, piece.get(), want)
                 : volume->WriteRunsAt(runs, at, piece.get(), want, false));
    at += want;
  }
  if (!ok || !InstallChain(full, info, runs)) {
    allocator->ReleaseRuns(runs);
    // The id was cleared on entry, so a non-zero one was set since and is kept as the more exact
    // cause.
    if (GetLastErrorId() == 0) SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  return true;
}
