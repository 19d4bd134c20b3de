#pragma once
// The texts of the general property page for a selection of deposits and folders, tag items, or category
// references and sub-categories. The browsers gather one PropertyEntry per selected item from the archive
// (a deposit whose details are gone is given its placeholder record) and show what BuildPropertyTexts returns.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "engine/details/ItemDetails.h"

// Merges `text` into a field of several entries: an empty field takes it, an equal one stays, a differing one
// (and one that already reads so) becomes the library's "variety" word (string 206).
void MergePropertyValue(std::u16string& field, std::u16string_view text);

enum class PropertySelection { kDeposits, kTagItems, kCategoryItems };

struct PropertyEntry {
  enum Kind { kDeposit, kFolder, kRoot, kSubcategory };
  Kind kind = kDeposit;
  std::u16string path;      // archive path; a sub-category's name
  std::u16string name;      // the name shown for a single entry (tag and category items)
  std::u16string typeName;  // ignored for the root and sub-categories
  uint8_t attributes = 0;   // ignored for the root (shown as 0x11) and sub-categories
  uint64_t created = 0, modified = 0, accessed = 0;  // seconds since 1970, UTC; ignored for sub-categories
  // A deposit counts itself and `size`; folders, the root and sub-categories give their subtree's counts
  // (a folder's count includes the folder itself).
  int64_t deposits = 0;
  int64_t folders = 0;
  uint64_t size = 0;
};

// A deposit entry from its item-detail record.
PropertyEntry DepositPropertyEntry(std::u16string_view path, const ItemDetailRecord& record);

struct PropertyTexts {
  std::u16string title, name, type, location, size, created, modified, accessed, attributes;
  bool showIcon = false;       // the type is common to all entries
  std::u16string iconPath;     // of the first entry
  uint32_t iconAttributes = 0;  // 0x10 folder, 0x20 deposit, 0x1000000 sub-category
};

// Local time as "%Y-%m-%d %H:%M:%S"; "" for a time the C library cannot convert.
std::u16string FormatPropertyTime(uint64_t secondsSince1970);

// False for an empty selection (nothing is shown). `location` is where the selection was made: the folder for
// deposits (shown without trailing separator), the tag or category path (shown with one).
bool BuildPropertyTexts(PropertySelection selection, std::span<const PropertyEntry> entries,
                        std::u16string_view location, PropertyTexts& out);
