#pragma once
// One row of a deposit list: what the list shows and sorts by, without pictures.
#include <cstdint>
#include <string>

inline constexpr uint8_t kRowFolderAttribute = 0x10;

struct DepositRow {
  std::u16string folder;  // where the entry lies, with one trailing "\"
  std::u16string name;
  std::u16string typeName;
  uint64_t size = 0;
  uint64_t created = 0, modified = 0, accessed = 0;
  uint8_t attributes = 0;
  uint32_t thumbnailLength = 0, iconLength = 0;

  bool IsFolder() const { return (attributes & kRowFolderAttribute) != 0; }
  std::u16string Path() const { return folder + name; }
};
