#pragma once
// What a packet must keep within before the XMP toolkit sees it: its parser recurses once per nested element
// (a deep packet overflows the stack), looks each new property up among its schema's properties one by one
// (many properties cost their square), searches its process-wide prefix table once per namespace it has not
// seen under a prefix already taken (many namespaces cost more than their square), and makes a node of its own
// for every piece of text the XML parser hands it (a piece ends at each line break and reference). One linear
// pass over the bytes checks the packet against these bounds, naming elements and attributes by the namespace
// their prefix is bound to, never by the prefix itself.
#include <cstddef>
#include <cstdint>
#include <string_view>

struct XmpPacketBounds {
  size_t maxBytes = size_t(16) << 20;
  uint32_t maxDepth = 256;
  // Elements and attributes other than RDF's and XMP's own syntax; and the items of arrays (rdf:li and
  // rdf:_N inside an rdf:Bag, rdf:Seq or rdf:Alt) and the syntax elements, which cost their number.
  uint64_t maxProperties = 4000;
  uint64_t maxItems = 30000;
  // Distinct pairs of prefix and namespace declared. The toolkit's prefix table is process-wide and keeps every
  // namespace it was given, so a packet that binds a prefix already taken to new namespaces costs more the more
  // such packets were read before: this bound keeps the growth small.
  uint64_t maxNamespaces = 64;
  // Runs of text between markup, line breaks and references in them, and CDATA sections.
  uint64_t maxTextPieces = 200000;
};

enum class XmpPacketRefusal {
  kNone, kTooLarge, kTooDeep, kTooManyProperties, kDocumentType, kTooManyNamespaces, kTooManyTextPieces
};

// kNone when the packet keeps within the bounds. A document type declaration is refused: XMP has none, and
// its entities could grow the packet without bound inside the parser.
XmpPacketRefusal CheckXmpPacketBounds(std::string_view packet, const XmpPacketBounds& bounds = {});
