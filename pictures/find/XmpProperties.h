#pragma once
// The find XMP dialog's properties, in the order of its check boxes, and how one is read from a packet.
#include <array>
#include <cstdint>
#include <string>

#include <exempi/xmp.h>

#include "pictures/find/FindQuery.h"

struct XmpPropertyRef {
  uint16_t checkBoxId;
  const char* schema;  // namespace URI
  const char* name;
};

extern const std::array<XmpPropertyRef, kXmpPropertyCount> kFindXmpProperties;

// The property's text: dc:title and dc:description as their "x-default" alternative (the first one when
// there is none), anything else as its simple value; empty when the property is absent, an array or a
// structure, or the toolkit reports an error.
std::u16string GetXmpPropertyText(XmpPtr xmp, const char* schema, const char* name);
