#include "app/sidecar/XmpPacketBounds.h"

namespace {
// Whether the name (up to its end) is one of XML's own or RDF's syntax names, which are not properties.
bool IsSyntaxName(std::string_view name) {
  return name.substr(0, 4) == "rdf:" || name.substr(0, 4) == "xml:" || name.substr(0, 5) == "xmlns" ||
         name.substr(0, 2) == "x:";
}

bool IsNameEnd(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '/' || c == '>' || c == '='; }

// The attributes of a start tag from `at` (after its name) to its '>': counts the properties among them.
// Returns the offset past the '>' or npos when the tag does not end; `selfClosing` tells "/>".
size_t ScanAttributes(std::string_view text, size_t at, uint64_t& properties, bool& selfClosing) {
  selfClosing = false;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '>') {
      selfClosing = at > 0 && text[at - 1] == '/';
      return at + 1;
    }
    if (c == '"' || c == '\'') {
      const size_t close = text.find(c, at + 1);
      if (close == std::string_view::npos) return close;
      at = close + 1;
      continue;
    }
    if (IsNameEnd(c)) {
      ++at;
      continue;
    }
    size_t end = at;
    while (end < text.size() && !IsNameEnd(text[end]) && text[end] != '"' && text[end] != '\'') ++end;
    if (!IsSyntaxName(text.substr(at, end - at))) ++properties;
    at = end;
  }
  return std::string_view::npos;
}
}  // namespace

XmpPacketRefusal CheckXmpPacketBounds(std::string_view text, const XmpPacketBounds& bounds) {
  if (text.size() > bounds.maxBytes) return XmpPacketRefusal::kTooLarge;
  uint64_t depth = 0, properties = 0, items = 0;
  for (size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at)) {
    const std::string_view rest = text.substr(at);
    size_t next = std::string_view::npos;
    if (rest.substr(0, 4) == "<!--") {
      next = text.find("-->", at + 4);
      if (next != std::string_view::npos) next += 3;
    } else if (rest.substr(0, 9) == "<![CDATA[") {
      next = text.find("]]>", at + 9);
      if (next != std::string_view::npos) next += 3;
    } else if (rest.substr(0, 2) == "<!") {
      return XmpPacketRefusal::kDocumentType;
    } else if (rest.substr(0, 2) == "<?") {
      next = text.find("?>", at + 2);
      if (next != std::string_view::npos) next += 2;
    } else if (rest.substr(0, 2) == "</") {
      if (depth > 0) --depth;
      next = text.find('>', at + 2);
      if (next != std::string_view::npos) next += 1;
    } else {
      size_t end = at + 1;
      while (end < text.size() && !IsNameEnd(text[end])) ++end;
      const std::string_view name = text.substr(at + 1, end - at - 1);
      if (!IsSyntaxName(name)) ++properties;
      else if (name == "rdf:li") ++items;
      bool selfClosing = false;
      next = ScanAttributes(text, end, properties, selfClosing);
      if (!selfClosing && ++depth > bounds.maxDepth) return XmpPacketRefusal::kTooDeep;
    }
    if (properties > bounds.maxProperties || items > bounds.maxItems) return XmpPacketRefusal::kTooManyProperties;
    // What does not end is not XML: the toolkit says so itself, without going deeper.
    if (next == std::string_view::npos) break;
    at = next;
  }
  return XmpPacketRefusal::kNone;
}
