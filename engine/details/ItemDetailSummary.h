#pragma once
// What a list shows of one child's item details, without its thumbnail and icon bytes: large folders are
// listed without copying their pictures, and each picture is read when its row is shown.
#include <cstdint>
#include <string>
#include <string_view>

template <class Text>
struct ItemDetailFields {
  Text name;  // the child's full name (records cut long names; the folder's listing has them whole)
  Text typeName;
  uint64_t size = 0;
  uint64_t creation = 0;
  uint64_t lastWrite = 0;
  uint64_t lastAccess = 0;
  uint8_t attributes = 0;
  uint32_t thumbnailLength = 0;
  uint32_t iconLength = 0;

  // The same fields with the texts held as `Other`.
  template <class Other>
  ItemDetailFields<Other> As() const {
    return {Other(name), Other(typeName), size, creation, lastWrite, lastAccess, attributes, thumbnailLength,
            iconLength};
  }
};

using ItemDetailSummary = ItemDetailFields<std::u16string>;
// The texts as views, valid only during the call that hands them out: a large folder is visited without a string
// per row.
using ItemDetailView = ItemDetailFields<std::u16string_view>;
