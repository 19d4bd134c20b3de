#pragma once
// What a list shows of one child's item details, without its thumbnail and icon bytes: large folders are
// listed without copying their pictures, and each picture is read when its row is shown.
#include <cstdint>
#include <string>

struct ItemDetailSummary {
  std::u16string name;  // the child's full name (records cut long names; the folder's listing has them whole)
  std::u16string typeName;
  uint64_t size = 0;
  uint64_t creation = 0;
  uint64_t lastWrite = 0;
  uint64_t lastAccess = 0;
  uint8_t attributes = 0;
  uint32_t thumbnailLength = 0;
  uint32_t iconLength = 0;
};
