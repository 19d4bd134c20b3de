#pragma once
// What a packet must keep within before the XMP toolkit sees it: its parser recurses once per nested element
// (a deep packet overflows the stack) and looks each new property up among its schema's properties one by one
// (many properties cost their square). One linear pass over the bytes checks the packet against these bounds.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct XmpPacketBounds {
  size_t maxBytes = size_t(16) << 20;
  uint32_t maxDepth = 256;
  // Elements and attributes outside the XML and RDF namespaces, whose parse costs their square; and the
  // items of arrays, which cost their number.
  uint64_t maxProperties = 4000;
  uint64_t maxItems = 30000;
};

enum class XmpPacketRefusal { kNone, kTooLarge, kTooDeep, kTooManyProperties, kDocumentType };

// kNone when the packet keeps within the bounds. A document type declaration is refused: XMP has none, and
// its entities could grow the packet without bound inside the parser.
XmpPacketRefusal CheckXmpPacketBounds(std::string_view packet, const XmpPacketBounds& bounds = {});
