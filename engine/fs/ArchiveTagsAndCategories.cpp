/*
 * Loads and saves the tag store and the category tree as two deposits in the archive root, and
 * decodes a deposit's bytes into a picture. Loading goes through ReadSpecialDeposit, which keeps a
 * missing deposit apart from one that gave no bytes, and then fills the global store. Saving
 * serializes the store, passes it to WriteSpecialDeposit and clears the modified flag last, so a
 * failure at an earlier step leaves the store due for the next save.
 */
#include "engine/fs/ArchiveTagsAndCategories.h"

#include <string>
#include <vector>

#include "engine/base/ArchiveTime.h"
#include "engine/base/LastError.h"
#include "engine/details/DepositImage.h"
#include "engine/details/PictureTypes.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/labels/CategoryTree.h"
#include "engine/labels/TagStore.h"

namespace {

constexpr uint8_t kFolderAttribute = 0x10;
constexpr uint8_t kHiddenFromListsAttribute = 0x08;

std::u16string RootPath(std::u16string_view name) { return u"\\" + std::u16string(name); }

// False when the root holds no deposit of that name; true with its bytes (none when unreadable or empty).
bool ReadSpecialDeposit(ArchiveFileSystem& fs, std::u16string_view name, std::vector<uint8_t>& bytes) {
  const std::u16string path = RootPath(name);
  // A folder that bears the reserved name counts as no deposit, so the loaders then leave the
  // store as it is and report success.
  if (!fs.IsOpen() || !fs.Exists(path, 1) || (fs.GetAttributes(path) & kFolderAttribute) != 0) return false;
  fs.ReadDeposit(path, bytes);
  return true;
}

bool WriteSpecialDeposit(ArchiveFileSystem& fs, std::u16string_view name, const std::vector<uint8_t>& bytes) {
  if (!fs.IsOpen()) return false;
  DepositInfo info;
  info.name = std::u16string(name);
  info.path = RootPath(name);
  info.attributes = kHiddenFromListsAttribute;
  info.size = bytes.size();
  info.creation = info.lastAccess = info.lastWrite = ArchiveTimeNow();
  bool stored;
  // ReplaceDeposit returns false for size 0 even when it stored the deposit, so an empty store
  // goes through CreateDepositEntry instead, whose result is the first cluster, or 0 on failure.
  if (bytes.empty()) {
    stored = fs.CreateDepositEntry(info.path, info, 2) != 0;
  } else {
    // The new store goes into clusters of its own before the entry lets the old one go: a failed write keeps it.
    info.data = bytes.data();
    stored = fs.ReplaceDeposit(info.path, info);
  }
  return stored && fs.SetItemDetail(info.path, info);
}

}  // namespace

bool LoadTagDeposit(ArchiveFileSystem& fs) {
  std::vector<uint8_t> bytes;
  if (!ReadSpecialDeposit(fs, kTagDepositName, bytes)) return true;
  if (bytes.empty()) {
    g_tagStore.Clear();
    g_tagStore.modified = false;
    return false;
  }
  return g_tagStore.Deserialize(bytes.data(), bytes.size());
}

bool LoadCategoryDeposit(ArchiveFileSystem& fs) {
  std::vector<uint8_t> bytes;
  if (!ReadSpecialDeposit(fs, kCategoryDepositName, bytes)) return true;
  if (bytes.empty()) {
    ClearCategories();
    g_categoryModified = false;
    return false;
  }
  return DeserializeCategories(bytes.data(), bytes.size());
}

bool SaveTagDeposit(ArchiveFileSystem& fs) {
  if (!g_tagStore.modified) return true;
  if (!WriteSpecialDeposit(fs, kTagDepositName, g_tagStore.Serialize())) return false;
  g_tagStore.modified = false;
  return true;
}

bool SaveCategoryDeposit(ArchiveFileSystem& fs) {
  if (!g_categoryModified) return true;
  const std::vector<uint8_t> bytes = SerializeCategories();
  // Unlike the tag store, an empty serialization counts as a failure here: nothing is written and
  // the flag stays set.
  if (bytes.empty() || !WriteSpecialDeposit(fs, kCategoryDepositName, bytes)) return false;
  g_categoryModified = false;
  return true;
}

std::unique_ptr<CPicture> LoadDepositImage(ArchiveFileSystem& fs, std::u16string_view path) {
  SetLastErrorId(0);
  if (!fs.IsOpen() || ImageTypeFromExtension(path) == 0) return nullptr;
  std::vector<uint8_t> bytes;
  if (fs.ReadDeposit(path, bytes) == 0) return nullptr;
  return DecodeDepositImage(path, bytes.data(), bytes.size());
}
