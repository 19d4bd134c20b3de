// Create, open, flush, close and reset of the archive file system, and the password of a new archive.
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/base/DepositPath.h"
#include "engine/base/LastError.h"
#include "engine/tree/DirectoryRecords.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/ClusterAllocator.h"
#include "engine/volume/PasswordNormalize.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// The enciphered superblock block is all zeros (or cannot be read): overwritten, not a wrong key.
bool SecureBlockBlank(const ArchiveVolume& v) {
  uint8_t raw[kSecureBlockSize] = {};
  if (::pread(v.file, raw, sizeof raw, kSecureBlockOffset) != static_cast<ssize_t>(sizeof raw)) return true;
  return std::all_of(std::begin(raw), std::end(raw), [](uint8_t b) { return b == 0; });
}

std::string IvString(const std::array<uint8_t, 16>& iv) {
  return std::string(reinterpret_cast<const char*>(iv.data()), iv.size());
}

// Clusters of the chains reachable from the root that the file does not hold whole (the file was cut off).
// Lost clusters past the end are not counted: nothing reads them.
uint32_t CountClustersPastEnd(ArchiveVolume& volume, const KoFolder* root) {
  if (!root) return 0;
  const uint32_t n = volume.ClusterCount();
  const uint64_t fileLength = volume.FileLength();
  // Chains in use end where the table ends; one past-the-end test per run.
  uint32_t count = 0;
  ClusterRuns runs;
  const auto count_chain = [&](uint32_t first) {
    if (!volume.IsCluster(first)) return;
    volume.ChainToRuns(first, runs);
    for (const ClusterRun& run : runs) {
      for (uint32_t c = run.last + 1; c-- > run.first;) {
        if (ClusterOffset(n, c) + kClusterSize <= fileLength) break;
        count += !volume.ClusterHeld(c, fileLength);  // a journal held unapplied may hold it
      }
    }
  };
  count_chain(RootFirstCluster(root));
  WalkBreadthFirst(root, [&](const FolderItemNode& child, const std::u16string&, const std::u16string&) {
    count_chain(child.entries.FirstCluster());
    return true;
  });
  return count;
}

}  // namespace

void ArchiveFileSystem::ProgressStep(uint64_t step) {
  const uint64_t total = progressTotal.load();
  const uint64_t done = progressDone.load();
  if (total == done) return;
  const uint64_t next = std::min(total, done + step);
  progressDone = next;
  progressPercent = total == 0 ? 0 : static_cast<int32_t>(next * 100 / total);
}

void ArchiveFileSystem::Reset() {
  SetLastErrorId(0);
  volume->errorCode = 0;
  volume->headerDirty = volume->headerStale = false;
  volume->superblockDirty = volume->superblockStale = false;
  volume->fatDirty = volume->fatStale = false;
  CDepositPath::GetCwd();
  currentFolder = u"\\";
  progressPercent = 0;
  progressDone = 0;
  progressTotal = 100;
  // `busy` belongs to the owner of a run (the worker), not to the archive: a reset inside a run must not free it.
  allocator->CreateBitmap(0);
  treeDirty = treeStale = false;
  archivePath.clear();
  archiveName.clear();
}

void ArchiveFileSystem::CloseFailed(uint32_t errorId) {
  volume->CloseFile();
  volume->DiscardCache();
  volume->fat.clear();
  volume->headerCipher->Wipe();
  volume->dataCipher->Wipe();
  ClearFolderTree(root.get());
  DropFolderDetailCache();
  allocator->CreateBitmap(0);
  archivePath.clear();
  archiveName.clear();
  SetLastErrorId(errorId);
}

bool ArchiveFileSystem::OpenArchiveFile(std::u16string_view path, bool create) {
  SetLastErrorId(0);
  if (!volume->OpenFile(Utf16ToUtf8(path), create, !create)) {
    if (GetLastErrorId() == 0) SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  archivePath = std::u16string(path);
  archiveName = FileNamePart(path);
  g_defaultDiskFolder = DirectoryPart(path);
  currentFolder = u"\\";
  treeDirty = treeStale = false;
  return true;
}

bool ArchiveFileSystem::Create(std::u16string_view path, uint64_t requestedSize) {
  if (IsOpen()) Close();
  SetLastErrorId(0);
  // Refused before the file is touched, so an existing file of that name survives.
  if (CapacityFromSize(requestedSize) < 3) {
    SetLastErrorId(kIdsBelowMinimumSize);
    return false;
  }
  if (!OpenArchiveFile(path, true)) return false;
  ClearFolderTree(root.get());
  DropFolderDetailCache();

  volume->Format(requestedSize);
  ArchiveSuperblock sb;
  volume->GetSuperblock(sb);
  sb.SetPasswordDigest(Md5Hex(""));
  volume->SetSuperblock(sb);
  for (ArchiveCipher* c : {volume->headerCipher.get(), volume->dataCipher.get()}) {
    c->Wipe();
    c->mode = kCipherNone;
  }
  volume->headerCipher->iv = IvString(volume->header.headerIv);
  volume->dataCipher->iv = IvString(sb.dataIv);

  allocator->deferFrees = true;
  allocator->Rebuild();
  ClusterRuns rootRuns;
  if (allocator->Allocate(kClusterSize, rootRuns) != kClusterSize || rootRuns.front().first != kRootCluster) {
    CloseFailed(kIdsCannotOpenArchive);
    return false;
  }
  const std::vector<uint8_t> empty(kClusterSize, 0);
  volume->WriteClusterCached(empty.data(), kRootCluster);

  bool ok = CreateDetailDeposit(u"\\") != 0;
  if (ok) {
    ItemDetailCacheEntry header;
    header.header.SetCount(0);
    header.header.SetFormat(kThumbnailPng);
    header.header.SetVersion(kDetailVersion);
    ok = SetFolderDetailHeader(std::u16string_view(u"\\"), header);
  }
  if (!ok) {
    CloseFailed(kIdsCannotOpenArchive);
    return false;
  }
  return true;
}

bool ArchiveFileSystem::Open(std::u16string_view path) { return OpenCommon(path, nullptr); }

bool ArchiveFileSystem::Open(std::u16string_view path, const std::string& keyBytes) {
  return OpenCommon(path, &keyBytes);
}

bool ArchiveFileSystem::OpenCommon(std::u16string_view path, const std::string* keyBytes) {
  if (IsOpen()) Close();
  SetLastErrorId(0);
  if (!OpenArchiveFile(path, false)) return false;

  ArchiveVolume& v = *volume;
  v.errorCode = 0;
  v.ClearMetadata();
  v.headerStale = true;
  ArchiveHeader header;
  v.GetHeader(header);
  const uint64_t fileLength = v.FileLength();
  if (fileLength < kHeaderSize || header.marker != kHeaderMarker) {
    v.errorCode = kIdsInvalidArchiveHeader;
    v.header = ArchiveHeader();
    CloseFailed(kIdsInvalidArchiveHeader);
    return false;
  }
  if (fileLength < kFatOffset) {
    CloseFailed(kIdsArchiveCutOff);
    return false;
  }
  if (keyBytes) {
    v.headerCipher->mode = header.headerCipherMode;
    v.headerCipher->key = header.passwordEmpty ? std::string() : *keyBytes;
    v.headerCipher->iv = IvString(header.headerIv);
  }
  v.superblockStale = true;
  ArchiveSuperblock sb;
  // Given the password of an offline archive, the open checks it against the superblock's digest itself.
  const bool digestChecked = keyBytes && header.authType == kAuthOfflineOpen && !header.passwordEmpty;
  const bool sound = v.GetSuperblock(sb) && sb.marker == kSuperblockMarker && v.volumeInfo.marker == kVolumeInfoMarker;
  if (!sound || (digestChecked && sb.PasswordDigest() != Md5Hex(*keyBytes))) {
    // A wrong key garbles every block of the superblock, so both markers come out wrong; damage rarely hits
    // both of theirs. Intact markers beside another digest are damage too: a wrong key keeps both markers about
    // once in 2^32 tries.
    const bool bothMarkersWrong =
        sb.marker != kSuperblockMarker && v.volumeInfo.marker != kVolumeInfoMarker && !SecureBlockBlank(v);
    const uint32_t reason = digestChecked && bothMarkersWrong ? kIdsAuthenticateFailed : kIdsInvalidArchiveHeader;
    v.errorCode = reason;
    v.superblock = ArchiveSuperblock();
    v.volumeInfo = VolumeInfo();
    CloseFailed(reason);
    return false;
  }
  if (keyBytes) {
    v.dataCipher->mode = sb.dataCipherMode;
    v.dataCipher->key = header.passwordEmpty ? std::string() : *keyBytes;
    v.dataCipher->iv = IvString(sb.dataIv);
  }
  // The data key of an offline archive is its password's, which the digest proves; here, or in the caller that
  // set the ciphers up (the shell's authentication).
  const std::string& dataKey = v.dataCipher->key;
  const bool keyProven = header.authType == kAuthOfflineOpen && !header.passwordEmpty && !dataKey.empty() &&
                         sb.PasswordDigest() == Md5Hex(dataKey);
  // The table must fit in the file before it is allocated, so a damaged count cannot claim gigabytes.
  const uint32_t n = sb.clusterCount;
  if (n < 3) {
    CloseFailed(kIdsNotArchiveFormat);
    return false;
  }
  if (kFatOffset + 4ull * n > fileLength) {
    CloseFailed(kIdsArchiveCutOff);
    return false;
  }
  v.fat.assign(n, 0);
  v.fatStale = true;
  if (!v.LoadFat()) {
    CloseFailed(kIdsCannotOpenArchive);
    return false;
  }
  if (!header.HasMagic() || header.highWaterCluster < kFirstCluster || header.highWaterCluster >= n ||
      header.version > kArchiveVersion || v.fat[kRootCluster] == kFatFree) {
    CloseFailed(kIdsNotArchiveFormat);
    return false;
  }
  // A high-water mark below a cluster in use (left by a kill before the table and the header were written in
  // one step) is raised, so walks bounded by it see every cluster.
  for (uint32_t i = n - 1; i > header.highWaterCluster; --i) {
    if (v.fat[i] != kFatFree) {
      if (v.readOnly) {
        v.header.highWaterCluster = i;  // in memory only: nothing is written
      } else {
        v.SetHighWaterCluster(i);
      }
      break;
    }
  }
  SetLastErrorId(0);
  bool rootDamaged = false;
  if (!DataKeyFitsRootListing()) {
    // A root listing the file does not hold says nothing about the key; one that does not parse is a wrong
    // key unless the digest proves the key, and damage then.
    if (GetLastErrorId() == kIdsClusterPastEnd || !keyProven) {
      CloseFailed(GetLastErrorId() == kIdsClusterPastEnd ? kIdsArchiveCutOff : kIdsAuthenticateFailed);
      return false;
    }
    rootDamaged = true;
  }
  allocator->deferFrees = true;
  allocator->Rebuild();
  if (RebuildFolderTree(root)) treeStale = false;
  // A file cut off before clusters its entries use: what lies before the cut can still be read, but a write
  // would grow the file back and the missing clusters would then read as zeros without an error.
  // A journal is held until this is known: replayed over a cut, its writes would grow the file back and leave
  // holes that decipher to garbage; so it stays unapplied, and the archive reads as it would leave it.
  const uint32_t pastEnd = CountClustersPastEnd(v, root.get());
  if (pastEnd && v.HoldsJournal()) {
    v.KeepHeldJournal();
  } else if (pastEnd) {
    v.BecomeReadOnly();
  } else if (!v.ApplyHeldJournal()) {
    CloseFailed(GetLastErrorId());
    return false;
  }
  v.clustersPastEnd = pastEnd;
  if (rootDamaged) {
    v.BecomeReadOnly();
    v.rootListingDamaged = true;
  }
  SetLastErrorId(0);
  return true;
}

bool ArchiveFileSystem::DataKeyFitsRootListing() {
  // A wrong data key (the online service hands out any 32 bytes) would show an empty archive and lose what is
  // added to it. The root listing always holds at least the folder's detail deposit, so its first child's
  // records must carry their markers; a wrong key passes that with a chance of about 2^-17.
  if (volume->dataCipher->key.empty()) return true;
  std::vector<uint8_t> cluster(kClusterSize);
  if (!volume->ReadClusterCached(cluster.data(), kRootCluster)) return false;
  size_t pos = 0;
  DirectoryEntrySet first;
  std::u16string name;
  const ListingStep step = ParseNextChild(cluster.data(), cluster.size(), pos, first, name);
  // An empty listing as a fresh format writes it: all zeros where the first record would be.
  const bool emptyAndClean = step == ListingStep::kEnd &&
                             std::all_of(cluster.begin(), cluster.begin() + kDirectoryRecordSize,
                                         [](uint8_t b) { return b == 0; });
  const bool fits = step == ListingStep::kChild || emptyAndClean;
  std::fill(cluster.begin(), cluster.end(), 0);
  return fits;
}

bool ArchiveFileSystem::Flush(bool inBackground) {
  if (!IsOpen()) return true;
  ArchiveVolume& v = *volume;
  bool ok = WriteBackAllFolderDetails();
  ok = SaveDirectories() && ok;
  // Listings, details, data, table (frees included) and header blocks land as one step.
  ok = ok && v.Commit(true, inBackground);
  // Reusing them before the writer is done is safe: every write of the file waits for it.
  if (ok) allocator->CommitFrees();  // freed clusters are free on disk now: reusable
  if (!ok && GetLastErrorId() == 0) SetLastErrorId(kIdsCannotCreateDeposit);
  return ok;
}

bool ArchiveFileSystem::Close() {
  if (!IsOpen()) {
    Reset();
    return true;
  }
  const bool ok = Flush();
  const uint32_t error = ok ? 0 : GetLastErrorId();
  Abandon();
  SetLastErrorId(error);
  return ok;
}

void ArchiveFileSystem::Abandon() {
  DropFolderDetailCache();
  ClearFolderTree(root.get());
  volume->fat.clear();
  volume->ClearMetadata();
  volume->DiscardCache();
  volume->headerCipher->Wipe();
  volume->dataCipher->Wipe();
  volume->CloseFile();
  Reset();
}

bool ArchiveFileSystem::ShowSavedState() {
  if (!IsOpen() || !volume->NeedsReplay()) return false;
  const uint32_t error = GetLastErrorId();
  const bool read = volume->ReadAsSaved();
  DropFolderDetailCache();
  listingWalk = ListingWalk();
  treeDirty = listingsChanged = false;
  allocator->Rebuild();
  if (!read) ClearFolderTree(root.get());
  treeStale = read && !RebuildFolderTree(root);
  const std::u16string current = currentFolder;
  currentFolder = u"\\";
  if (read && !treeStale && !SetCurrentFolder(current)) SetCurrentFolder(u"\\");
  SetLastErrorId(error);
  return read && !treeStale;
}

bool ArchiveFileSystem::SetPassword(std::u16string_view password) {
  SetLastErrorId(0);
  if (!IsOpen()) {
    SetLastErrorId(kIdsCannotOpenArchive);
    return false;
  }
  if (!volume->Writable()) return false;
  ArchiveVolume& v = *volume;
  // What is stored so far is re-enciphered through the cache: enough for a new archive, whose few clusters
  // all fit; larger archives change their key through re-encryption.
  const uint32_t high = std::min<uint32_t>(v.HighWaterCluster(), v.ClusterCount() - 1);
  uint32_t used = 0;
  for (uint32_t i = kFirstCluster; i <= high; ++i) used += v.fat[i] != kFatFree;
  if (used >= kClusterCacheCapacity) {
    SetLastErrorId(kIdsCannotCreateDeposit);
    return false;
  }
  WriteBackAllFolderDetails();
  std::vector<uint8_t> cluster(kClusterSize);
  for (uint32_t i = kFirstCluster; i <= high; ++i) {
    if (v.fat[i] == kFatFree) continue;
    if (!v.ReadClusterCached(cluster.data(), i) || !v.WriteClusterCached(cluster.data(), i)) return false;
  }
  std::fill(cluster.begin(), cluster.end(), 0);
  const std::string key = NormalizePassword(password);
  ArchiveHeader header;
  v.GetHeader(header);
  ArchiveSuperblock sb;
  if (!v.GetSuperblock(sb)) return false;
  header.authType = kAuthOfflineOpen;
  header.headerCipherMode = kCipherBlowfish64;
  header.passwordEmpty = key.empty() ? 1 : 0;
  sb.dataCipherMode = kCipherAes256Xts;
  sb.SetPasswordDigest(Md5Hex(key));
  sb.authVersionText.fill(0);
  std::memcpy(sb.authVersionText.data(), "1.0", 3);
  v.SetHeader(header);
  v.SetSuperblock(sb);
  v.headerCipher->mode = kCipherBlowfish64;
  v.headerCipher->key = key;
  v.headerCipher->iv = IvString(header.headerIv);
  v.dataCipher->mode = kCipherAes256Xts;
  v.dataCipher->key = key;
  v.dataCipher->iv = IvString(sb.dataIv);
  return true;
}
