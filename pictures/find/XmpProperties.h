#pragma once
// The find XMP dialog's properties, in the order of its check boxes. Their texts are read as the properties
// pane shows them (pictures/properties/XmpProperties.h).
#include <array>
#include <cstdint>

#include "pictures/find/FindQuery.h"

struct XmpPropertyRef {
  uint16_t checkBoxId;
  const char* schema;  // namespace URI
  const char* name;
};

extern const std::array<XmpPropertyRef, kFindXmpPropertyCount> kFindXmpProperties;

