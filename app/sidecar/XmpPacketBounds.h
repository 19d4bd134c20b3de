#pragma once
// What a packet must keep within before the XMP toolkit sees it: its parser recurses once per nested element
// (a deep packet overflows the stack), looks each new property up among its parent's properties one by one
// (many properties under one parent cost their square; a schema is the parent of its top-level properties,
// whichever rdf:Description holds them), searches its prefix table once per namespace it has not seen under a
// prefix already taken (many namespaces cost their square), and makes a node of its own for every piece of text
// the XML parser hands it (a piece ends at each line break and reference). One linear pass over the bytes checks
// the packet against these bounds, naming elements and attributes by the namespace their prefix is bound to,
// never by the prefix itself.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

struct XmpPacketBounds {
  size_t maxBytes = size_t(16) << 20;
  uint32_t maxDepth = 256;
  // Elements and attributes other than RDF's and XMP's own syntax under one parent (a struct, an array item
  // or, at the top, a schema), each looked up among those before it: the packet's lookups, summed over all
  // its parents, are at most those of this many properties under one parent.
  uint64_t maxPropertiesPerParent = 4000;
  // The items of arrays (rdf:li and rdf:_N inside an rdf:Bag, rdf:Seq or rdf:Alt) and the syntax elements,
  // which cost their number.
  uint64_t maxItems = 30000;
  // Distinct pairs of prefix and namespace declared. Namespaces the toolkit does not know reach it as stand-ins
  // (XmpNamespaceStandIns.h), one per distinct namespace, of which there are as many as this.
  uint64_t maxNamespaces = 64;
  // Runs of text between markup, line breaks and references in them, and CDATA sections.
  uint64_t maxTextPieces = 200000;
};

enum class XmpPacketRefusal {
  kNone, kTooLarge, kTooDeep, kTooManyProperties, kDocumentType, kTooManyNamespaces, kTooManyTextPieces,
  kTooManyItems, kNotUtf8
};

// kNone when the packet keeps within the bounds. A document type declaration is refused: XMP has none, and
// its entities could grow the packet without bound inside the parser. So is a packet with NUL bytes: UTF-16 is
// made UTF-8 before the check (Utf8XmpPacket), and other encodings would pass the toolkit unchecked.
// `declaredNamespaces`, when given, receives the raw value of every namespace declaration, in packet order.
XmpPacketRefusal CheckXmpPacketBounds(std::string_view packet, const XmpPacketBounds& bounds = {},
                                      std::vector<std::string_view>* declaredNamespaces = nullptr);
