#include "app/sidecar/XmpPacketBounds.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {
constexpr std::string_view kRdfNamespace = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
constexpr std::string_view kMetaNamespace = "adobe:ns:meta/";
constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";
// RDF's own attribute names an element can hold without repeating one (a repeat the XML parser refuses
// itself); any past these count as properties.
constexpr std::string_view kRdfAttributes[] = {"about",  "ID",    "nodeID",    "parseType",      "resource",
                                               "datatype", "bagID", "aboutEach", "aboutEachPrefix"};

// The toolkit makes every control character a space before its XML parser reads the packet.
bool IsNameEnd(char c) { return static_cast<unsigned char>(c) <= ' ' || c == '/' || c == '>' || c == '='; }

struct QualifiedName {
  std::string_view prefix, local;
};

QualifiedName Split(std::string_view name) {
  const size_t colon = name.find(':');
  if (colon == std::string_view::npos) return {{}, name};
  return {name.substr(0, colon), name.substr(colon + 1)};
}

// rdf:li or rdf:_N: an item when its parent is a container.
bool IsItemName(std::string_view local) {
  if (local == "li") return true;
  return local.size() > 1 && local[0] == '_' &&
         std::all_of(local.begin() + 1, local.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The pieces of text the XML parser hands on one by one: the run itself, each line break and reference in it.
uint64_t TextPieces(std::string_view run) {
  if (run.empty()) return 0;
  return 1 + uint64_t(std::count_if(run.begin(), run.end(), [](char c) { return c == '\n' || c == '\r' || c == '&'; }));
}

class CPacketScan {
 public:
  CPacketScan(std::string_view text, const XmpPacketBounds& bounds, std::vector<std::string_view>* declaredValues)
      : text_(text), bounds_(bounds), declaredValues_(declaredValues) {}

  XmpPacketRefusal Run() {
    if (text_.size() > bounds_.maxBytes) return XmpPacketRefusal::kTooLarge;
    if (text_.find('\0') != std::string_view::npos) return XmpPacketRefusal::kNotUtf8;
    size_t textFrom = 0;
    for (size_t at = text_.find('<'); at != std::string_view::npos; at = text_.find('<', at)) {
      pieces_ += TextPieces(text_.substr(textFrom, at - textFrom));
      const std::string_view rest = text_.substr(at);
      size_t next = std::string_view::npos;
      XmpPacketRefusal refusal = XmpPacketRefusal::kNone;
      if (rest.substr(0, 4) == "<!--") {
        next = After(text_.find("-->", at + 4), 3);
      } else if (rest.substr(0, 9) == "<![CDATA[") {
        const size_t close = text_.find("]]>", at + 9);
        if (close != std::string_view::npos) pieces_ += TextPieces(text_.substr(at + 9, close - at - 9)) + 1;
        next = After(close, 3);
      } else if (rest.substr(0, 2) == "<!") {
        return XmpPacketRefusal::kDocumentType;
      } else if (rest.substr(0, 2) == "<?") {
        next = After(text_.find("?>", at + 2), 2);
      } else if (rest.substr(0, 2) == "</") {
        Close();
        next = After(text_.find('>', at + 2), 1);
      } else {
        refusal = StartTag(at, next);
      }
      if (refusal == XmpPacketRefusal::kNone) refusal = Counted();
      if (refusal != XmpPacketRefusal::kNone) return refusal;
      // What does not end is not XML: the toolkit says so itself, without going deeper.
      if (next == std::string_view::npos) return XmpPacketRefusal::kNone;
      at = textFrom = next;
    }
    pieces_ += TextPieces(text_.substr(textFrom));
    return Counted();
  }

 private:
  struct Attribute {
    std::string_view name, value;
  };
  struct OpenElement {
    size_t declaredFrom;
    bool container;
    // The open element whose node the toolkit makes this one's properties children of (kRoot: the schemas,
    // one per namespace); for that element, how many it has.
    size_t owner;
    uint64_t children;
  };
  static constexpr size_t kRoot = size_t(-1);

  static size_t After(size_t found, size_t length) { return found == std::string_view::npos ? found : found + length; }

  XmpPacketRefusal Counted() const {
    if (crowded_) return XmpPacketRefusal::kTooManyProperties;
    if (items_ > bounds_.maxItems) return XmpPacketRefusal::kTooManyItems;
    if (pieces_ > bounds_.maxTextPieces) return XmpPacketRefusal::kTooManyTextPieces;
    return XmpPacketRefusal::kNone;
  }

  // `owner` is kRoot or an index into open_; an element not yet open counts into `own`.
  void AddProperty(size_t owner, std::string_view space, uint64_t& own) {
    uint64_t& count = owner == kRoot ? schemas_[space] : owner == open_.size() ? own : open_[owner].children;
    lookups_ += count++;
    const uint64_t most = bounds_.maxPropertiesPerParent;
    if (lookups_ > most * (most - 1) / 2) crowded_ = true;
  }

  std::string_view Resolve(std::string_view prefix) const {
    if (prefix == "xml") return kXmlNamespace;
    const auto it = bound_.find(prefix);
    return it == bound_.end() || it->second.empty() ? std::string_view() : it->second.back();
  }

  void Undeclare(size_t from) {
    while (declared_.size() > from) {
      bound_[declared_.back()].pop_back();
      declared_.pop_back();
    }
  }

  void Close() {
    if (open_.empty()) return;
    Undeclare(open_.back().declaredFrom);
    open_.pop_back();
  }

  // The attributes from `at` to the tag's '>'; false when the tag does not end or holds more than the bounds
  // could let through. `selfClosing` tells "/>".
  bool ScanAttributes(size_t at, size_t& next, bool& selfClosing) {
    attributes_.clear();
    selfClosing = false;
    next = std::string_view::npos;
    while (at < text_.size()) {
      const char c = text_[at];
      if (c == '>') {
        selfClosing = at > 0 && text_[at - 1] == '/';
        next = at + 1;
        return true;
      }
      if (c == '"' || c == '\'') {
        const size_t close = text_.find(c, at + 1);
        if (close == std::string_view::npos) return false;
        if (!attributes_.empty() && attributes_.back().value.data() == nullptr)
          attributes_.back().value = text_.substr(at + 1, close - at - 1);
        at = close + 1;
        continue;
      }
      if (IsNameEnd(c)) {
        ++at;
        continue;
      }
      size_t end = at;
      while (end < text_.size() && !IsNameEnd(text_[end]) && text_[end] != '"' && text_[end] != '\'') ++end;
      attributes_.push_back({text_.substr(at, end - at), {}});
      // Past these, some namespace (the declared ones, XML's and none) holds more than its bound.
      if (attributes_.size() > (bounds_.maxPropertiesPerParent + 1) * (bounds_.maxNamespaces + 2) +
                                   bounds_.maxNamespaces + std::size(kRdfAttributes) + 1) {
        crowded_ = true;
        return false;
      }
      at = end;
    }
    return false;
  }

  XmpPacketRefusal StartTag(size_t at, size_t& next) {
    size_t end = at + 1;
    while (end < text_.size() && !IsNameEnd(text_[end])) ++end;
    const QualifiedName name = Split(text_.substr(at + 1, end - at - 1));
    bool selfClosing = false;
    if (!ScanAttributes(end, next, selfClosing)) return Counted();
    // The element's own declarations bind its name and its attributes' names.
    const size_t declaredFrom = declared_.size();
    for (const Attribute& attribute : attributes_) {
      const std::string_view attributeName = attribute.name;
      if (attributeName != "xmlns" && attributeName.substr(0, 6) != "xmlns:") continue;
      const std::string_view prefix = attributeName.size() > 6 ? attributeName.substr(6) : std::string_view();
      const std::string_view space = attribute.value.data() ? attribute.value : std::string_view();
      // A declaration made again costs the toolkit a lookup; each new pair a search that grows with its table.
      const Declaration declaration{prefix, space};
      if (std::find(distinct_.begin(), distinct_.end(), declaration) == distinct_.end()) {
        if (distinct_.size() >= bounds_.maxNamespaces) return XmpPacketRefusal::kTooManyNamespaces;
        distinct_.push_back(declaration);
      }
      if (declaredValues_) declaredValues_->push_back(space);
      bound_[prefix].push_back(space);
      declared_.push_back(prefix);
    }
    const std::string_view space = Resolve(name.prefix);
    // The syntax elements cost the toolkit their number, as items do; they add no node of their own.
    const size_t parent = open_.empty() ? kRoot : open_.back().owner;
    size_t owner = parent;
    uint64_t own = 0;
    bool container = false;
    if (space == kMetaNamespace && (name.local == "xmpmeta" || name.local == "xapmeta")) {
      ++items_;
    } else if (space == kRdfNamespace && (name.local == "RDF" || name.local == "Description")) {
      ++items_;
    } else if (space == kRdfNamespace && (name.local == "Bag" || name.local == "Seq" || name.local == "Alt")) {
      container = true;
      ++items_;
    } else if (space == kRdfNamespace && IsItemName(name.local) && !open_.empty() && open_.back().container) {
      // Items are appended without a look among the others.
      ++items_;
      owner = open_.size();
    } else {
      AddProperty(parent, space, own);
      owner = open_.size();
    }
    size_t syntaxAttributes = 0;
    for (const Attribute& attribute : attributes_) {
      if (attribute.name == "xmlns" || attribute.name.substr(0, 6) == "xmlns:") continue;
      const QualifiedName attributeName = Split(attribute.name);
      const std::string_view attributeSpace = attributeName.prefix.empty() ? std::string_view() : Resolve(attributeName.prefix);
      const bool syntax =
          (attributeSpace == kXmlNamespace && attributeName.local == "lang") ||
          (attributeSpace == kRdfNamespace &&
           std::find(std::begin(kRdfAttributes), std::end(kRdfAttributes), attributeName.local) != std::end(kRdfAttributes));
      if (!syntax || ++syntaxAttributes > std::size(kRdfAttributes) + 1) AddProperty(owner, attributeSpace, own);
    }
    if (selfClosing) {
      Undeclare(declaredFrom);
      return XmpPacketRefusal::kNone;
    }
    open_.push_back({declaredFrom, container, owner, own});
    return open_.size() > bounds_.maxDepth ? XmpPacketRefusal::kTooDeep : XmpPacketRefusal::kNone;
  }

  const std::string_view text_;
  const XmpPacketBounds& bounds_;
  std::vector<std::string_view>* declaredValues_;
  uint64_t items_ = 0, pieces_ = 0;
  uint64_t lookups_ = 0;  // of each property among the siblings before it
  bool crowded_ = false;  // the lookups passed their bound
  std::unordered_map<std::string_view, uint64_t> schemas_;  // the root's properties by namespace
  using Declaration = std::pair<std::string_view, std::string_view>;  // prefix, namespace
  std::vector<Declaration> distinct_;
  std::vector<Attribute> attributes_;
  // Each prefix's bound namespaces, innermost last; the empty prefix is the default namespace.
  std::unordered_map<std::string_view, std::vector<std::string_view>> bound_;
  std::vector<std::string_view> declared_;
  std::vector<OpenElement> open_;
};
}  // namespace

XmpPacketRefusal CheckXmpPacketBounds(std::string_view text, const XmpPacketBounds& bounds,
                                      std::vector<std::string_view>* declaredNamespaces) {
  if (declaredNamespaces) declaredNamespaces->clear();
  return CPacketScan(text, bounds, declaredNamespaces).Run();
}
