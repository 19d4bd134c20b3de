#pragma once
// The find XMP dialog's properties, in the order of its check boxes: rows of the properties pane's XMP table,
// whose texts are read as the pane shows them (GetXmpRowText in pictures/properties/XmpProperties.h).
#include <array>
#include <cstdint>

#include "pictures/find/FindQuery.h"

struct XmpPropertyRef {
  uint16_t checkBoxId;
  int row;  // the index into kXmpProperties
};

extern const std::array<XmpPropertyRef, kFindXmpPropertyCount> kFindXmpProperties;

