/*
 * Holds the tags in memory, edits them and converts them to and from deposit bytes. Path arguments
 * are reduced to a tag name and looked up by a linear search, on which the tag and item edits
 * rest. Renames of deposits and folders instead sweep the items of all tags, since one deposit may
 * be referred to from several. Removals and renames set the modified flag only when they found
 * something to change.
 */
#include "engine/labels/TagStore.h"

#include <algorithm>

#include "engine/base/WideString.h"
#include "engine/labels/DepositStream.h"
#include "engine/labels/FolderRename.h"
#include "engine/tree/FolderTree.h"

TagStore g_tagStore;

namespace {

std::u16string TagNameOf(std::u16string_view tagPath) {
  std::vector<std::u16string> components = SplitPath(tagPath);
  return components.empty() ? std::u16string() : std::move(components.front());
}

bool ReadTags(DepositReader& reader, std::vector<Tag>& tags) {
  // Each tag and each item takes at least 16 bytes, which bounds the counts before any loop runs.
  uint64_t tagCount = 0;
  // The 16 bytes are two 8-byte numbers: name length and item count for a tag, two string lengths
  // for an item. With 40 bytes left, a count of 3 is refused, as 40 / 16 gives 2.
  if (!reader.GetU64(tagCount) || tagCount > reader.Remaining() / 16) return false;
  for (uint64_t t = 0; t < tagCount; ++t) {
    Tag tag;
    uint64_t itemCount = 0;
    if (!reader.GetString(tag.name) || !reader.GetU64(itemCount) || itemCount > reader.Remaining() / 16)
      return false;
    tag.items.resize(size_t(itemCount));
    for (TagItem& item : tag.items)
      if (!reader.GetString(item.folderPath) || !reader.GetString(item.depositName)) return false;
    tags.push_back(std::move(tag));
  }
  return true;
}

}  // namespace

Tag* TagStore::FindTag(std::u16string_view tagPath) {
  const std::u16string name = TagNameOf(tagPath);
  for (Tag& tag : tags)
    if (tag.name == name) return &tag;
  return nullptr;
}

bool TagStore::RemoveTag(std::u16string_view tagPath) {
  Tag* tag = FindTag(tagPath);
  if (tag == nullptr) return false;
  // The pointer's distance from the start of the vector's storage is the tag's index.
  tags.erase(tags.begin() + (tag - tags.data()));
  modified = true;
  return true;
}

bool TagStore::RenameTag(std::u16string_view oldTagPath, std::u16string_view newTagPath) {
  if (FindTag(newTagPath) != nullptr) return false;
  Tag* tag = FindTag(oldTagPath);
  if (tag == nullptr) return false;
  tag->name = TagNameOf(newTagPath);
  modified = true;
  return true;
}

bool TagStore::GetItem(std::u16string_view itemPath, TagItem& item) {
  const std::u16string path = StripTrailingSeparators(itemPath);
  Tag* tag = FindTag(DirectoryPart(path));
  if (tag == nullptr) return false;
  // Only the name is compared, so of two items with equal names from different folders the earlier
  // one is returned.
  const std::u16string name = FileNamePart(path);
  for (const TagItem& candidate : tag->items) {
    if (candidate.depositName == name) {
      item = candidate;
      return true;
    }
  }
  return false;
}

bool TagStore::RemoveItem(std::u16string_view tagPath, const TagItem& item) {
  Tag* tag = FindTag(tagPath);
  if (tag == nullptr) return false;
  // Folder and name must both match, and a duplicate further down the list stays.
  auto found = std::find_if(tag->items.begin(), tag->items.end(), [&](const TagItem& i) { return i.Equals(item); });
  if (found == tag->items.end()) return false;
  tag->items.erase(found);
  modified = true;
  return true;
}

bool TagStore::RenameDeposit(std::u16string_view oldDepositPath, std::u16string_view newName) {
  const std::u16string path = StripTrailingSeparators(oldDepositPath);
  // Built before the loop, so each item is compared with the old reference even after others have
  // taken the new name.
  const TagItem old{DirectoryPart(path), FileNamePart(path)};
  for (Tag& tag : tags) {
    for (TagItem& item : tag.items) {
      if (item.Equals(old)) {
        item.depositName = newName;
        modified = true;
      }
    }
  }
  return true;
}

bool TagStore::RenameFolder(std::u16string_view oldFolderPath, std::u16string_view newName) {
  const FolderRename rename(oldFolderPath, newName);
  for (Tag& tag : tags) {
    for (TagItem& item : tag.items) {
      // The folder part ends in a separator, so plain joining gives the full path that the prefix
      // test needs.
      if (auto folder = rename.NewFolderOf(item.folderPath + item.depositName)) {
        item.folderPath = std::move(*folder);
        modified = true;
      }
    }
  }
  return true;
}

void TagStore::InsertTag(size_t position, const Tag& tag) {
  tags.insert(tags.begin() + std::min(position, tags.size()), tag);
}

// The order of fields here must match ReadTags: tag count, then per tag its name, item count and
// items.
std::vector<uint8_t> TagStore::Serialize() const {
  DepositWriter writer;
  writer.PutU64(tags.size());
  for (const Tag& tag : tags) {
    writer.PutString(tag.name);
    writer.PutU64(tag.items.size());
    for (const TagItem& item : tag.items) {
      writer.PutString(item.folderPath);
      writer.PutString(item.depositName);
    }
  }
  return writer.Take();
}

bool TagStore::Deserialize(const uint8_t* data, size_t size) {
  // Runs before the store is cleared, so a refusal by exception leaves the current tags in place.
  RefuseOversizedDeposit(size);
  tags.clear();
  // A null buffer is read as empty: the tag count cannot be read, and the load fails as for a
  // damaged deposit.
  DepositReader reader(data, data == nullptr ? 0 : size);
  if (!ReadTags(reader, tags)) {
    // Tags read before the fault are dropped too, so no partial list remains.
    tags.clear();
    modified = false;
    return false;
  }
  return true;
}

std::u16string MakeUniqueTagName(const TagStore& store, std::u16string_view name) {
  std::u16string candidate(name);
  auto taken = [&] {
    return std::any_of(store.tags.begin(), store.tags.end(), [&](const Tag& t) { return t.name == candidate; });
  };
  // `taken` sees `candidate` by reference and so tests each longer name. The loop ends because the
  // names keep growing while the store is finite.
  for (int counter = 1; taken(); ++counter) candidate += u" (" + Utf8ToUtf16(std::to_string(counter)) + u")";
  return candidate;
}
