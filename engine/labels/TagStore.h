#pragma once
// engine/labels/: the tag store and the category tree in memory, the byte form of their deposits, and folder
// renames carried into their references. May include tree/, volume/ and base/; they reach the archive through
// fs/ArchiveTagsAndCategories.h.

// The tags of the open archive: flat labels, each with an ordered list of references to deposits. One
// process-wide store with a modified flag, saved as the deposit ".pelio_tag.deposit" in the archive's root.
// Tag names and item strings compare exactly (letter case significant). A tag is addressed as "\" + name.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

inline constexpr char16_t kTagDepositName[] = u".pelio_tag.deposit";

struct TagItem {
  std::u16string folderPath;   // with exactly one trailing "\"
  std::u16string depositName;

  bool Equals(const TagItem& other) const {
    return folderPath == other.folderPath && depositName == other.depositName;
  }
};

struct Tag {
  std::u16string name;
  std::vector<TagItem> items;
};

class TagStore {
 public:
  // Callers may append tags or items directly; they then set `modified` themselves.
  std::vector<Tag> tags;
  bool modified = false;

  // The first tag named by the path's first component ("" when it has none); null when there is none.
  // Valid until the next insertion or removal of a tag.
  Tag* FindTag(std::u16string_view tagPath);
  bool RemoveTag(std::u16string_view tagPath);
  // False when a tag already has the new name (the tag itself included) or the old tag does not exist.
  bool RenameTag(std::u16string_view oldTagPath, std::u16string_view newTagPath);
  // Item path = tag path + "\" + deposit name; copies the tag's first item of that deposit name.
  bool GetItem(std::u16string_view itemPath, TagItem& item);
  bool RemoveItem(std::u16string_view tagPath, const TagItem& item);
  // A deposit renamed in its folder: every item that refers to it takes the new name. Always true.
  bool RenameDeposit(std::u16string_view oldDepositPath, std::u16string_view newName);
  // A folder renamed in its parent: every item in or below it follows. Always true.
  bool RenameFolder(std::u16string_view oldFolderPath, std::u16string_view newName);
  static std::vector<TagItem> CopyItems(const std::vector<TagItem>& items) { return items; }
  // Inserts a copy before `position` (the end when it lies beyond).
  void InsertTag(size_t position, const Tag& tag);
  void Clear() { tags.clear(); }

  // The tag deposit's bytes; an empty store gives 8 zero bytes.
  std::vector<uint8_t> Serialize() const;
  // Replaces the store with the deposit read from the buffer. A damaged deposit leaves the store empty and
  // `modified` clear, so closing the archive does not overwrite the stored deposit; a whole one leaves
  // `modified` as it was.
  bool Deserialize(const uint8_t* data, size_t size);
};

extern TagStore g_tagStore;

// A tag name that names no tag yet: " (1)", " (2)" ... appended one after another while the name is taken,
// so the third candidate is "name (1) (2)".
std::u16string MakeUniqueTagName(const TagStore& store, std::u16string_view name);
