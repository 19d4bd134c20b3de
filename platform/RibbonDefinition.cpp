/*
 * Turns a ribbon description in XML into a RibbonDefinition, in two passes. CXmlTreeReader first
 * lets expat build a plain tree of names and texts under limits on size, depth and element count.
 * CRibbonReader then walks that tree with one method per kind of element and refuses names it does
 * not expect. Both passes report through the same error string, and the first reason found is the
 * one kept. ParseRibbonDefinition joins the passes and hands back an empty definition on failure;
 * LoadRibbonDefinition feeds it from a resource.
 */
#include "platform/RibbonDefinition.h"

#include <expat.h>

#include <cstring>
#include <memory>
#include <set>

#include "platform/LanguageLibrary.h"
#include "platform/PeResourceReader.h"

namespace {

// A node owns its whole subtree by value. Its text joins all character data directly inside the
// element, so the position of text relative to the children is lost.
struct XmlNode {
    std::string name;
    std::string text;
    std::vector<XmlNode> children;
};

// Builds the element tree with expat. Anything the vocabulary does not use that could make a small
// document large or reach outside it (document types, entity declarations, processing instructions) is
// refused, and so are attributes.
class CXmlTreeReader {
public:
    // Serves one document per object, since the stack, counters and error are not reset here. The
    // tree is written straight into root, which may be partly filled when this returns false.
    bool Read(std::span<const uint8_t> xml, XmlNode& root, std::string& error)
    {
        if (xml.size() > kMaxRibbonXmlSize) return Fail(error, "document too large");
        // The smart pointer frees the parser on every return path. Naming the encoding here makes
        // expat use UTF-8 whatever the XML declaration says.
        std::unique_ptr<XML_ParserStruct, decltype(&XML_ParserFree)> parser(XML_ParserCreate("UTF-8"),
                                                                              &XML_ParserFree);
        if (!parser) return Fail(error, "no XML parser");
        m_parser = parser.get();
        // Expat is a C library, so the handlers are static and get this object back as their first
        // argument.
        XML_SetUserData(m_parser, this);
        XML_SetElementHandler(m_parser, &CXmlTreeReader::OnStart, &CXmlTreeReader::OnEnd);
        XML_SetCharacterDataHandler(m_parser, &CXmlTreeReader::OnText);
        XML_SetStartDoctypeDeclHandler(m_parser, &CXmlTreeReader::OnDoctype);
        XML_SetEntityDeclHandler(m_parser, &CXmlTreeReader::OnEntity);
        XML_SetProcessingInstructionHandler(m_parser, &CXmlTreeReader::OnInstruction);
        XML_SetParamEntityParsing(m_parser, XML_PARAM_ENTITY_PARSING_NEVER);
        m_root = &root;
        // The whole document goes in as one final chunk, so unclosed elements are reported by this
        // call as well.
        if (XML_Parse(m_parser, reinterpret_cast<const char*>(xml.data()), int(xml.size()), XML_TRUE) !=
                XML_STATUS_OK) {
            // A reason set by Stop is preferred, because expat itself would only say that parsing
            // was aborted. For plain syntax errors m_error is empty and expat's own text is used.
            if (m_error.empty()) m_error = XML_ErrorString(XML_GetErrorCode(m_parser));
            error = m_error + " at line " + std::to_string(XML_GetCurrentLineNumber(m_parser));
            return false;
        }
        if (!m_sawRoot) return Fail(error, "no root element");
        return true;
    }

private:
    static bool Fail(std::string& error, const char* text)
    {
        error = text;
        return false;
    }

    void Stop(const std::string& reason)
    {
        // The first reason wins, so a later callback cannot hide the real cause.
        if (m_error.empty()) m_error = reason;
        // XML_FALSE makes the stop final rather than resumable, and XML_Parse then returns an
        // error status. The current handler still runs on, which is why callers return right after
        // Stop.
        XML_StopParser(m_parser, XML_FALSE);
    }

    static void XMLCALL OnStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        auto* reader = static_cast<CXmlTreeReader*>(self);
        // Expat may still deliver some callbacks after a stop, so the tree is left alone once an
        // error is set.
        if (!reader->m_error.empty()) return;
        // Attributes come as a null-terminated list of name and value pairs, so a first entry that
        // is not null means there is at least one.
        if (attributes && attributes[0]) return reader->Stop(std::string("attribute on ") + name);
        // This bound also limits the recursion of Element and ElementList later, because they
        // descend the same tree.
        if (reader->m_stack.size() >= size_t(kMaxRibbonXmlDepth)) return reader->Stop("elements nest too deep");
        if (++reader->m_elements > kMaxRibbonXmlElements) return reader->Stop("too many elements");
        XmlNode* node;
        if (reader->m_stack.empty()) {
            reader->m_sawRoot = true;
            node = reader->m_root;
        } else {
            // Adding a child may move its earlier siblings in memory. That is harmless because
            // those are already closed: m_stack holds only the open path, and no child of the top
            // node is on it.
            reader->m_stack.back()->children.emplace_back();
            node = &reader->m_stack.back()->children.back();
        }
        node->name = name;
        reader->m_stack.push_back(node);
    }

    static void XMLCALL OnEnd(void* self, const XML_Char*)
    {
        auto* reader = static_cast<CXmlTreeReader*>(self);
        if (!reader->m_error.empty() || reader->m_stack.empty()) return;
        XmlNode* node = reader->m_stack.back();
        // Checked at the end tag because text may come before, between or after the children.
        // Indentation passes; other text is allowed only in elements without children.
        if (!node->children.empty() && node->text.find_first_not_of(" \t\r\n") != std::string::npos)
            return reader->Stop("text beside elements in " + node->name);
        reader->m_stack.pop_back();
    }

    static void XMLCALL OnText(void* self, const XML_Char* text, int length)
    {
        auto* reader = static_cast<CXmlTreeReader*>(self);
        if (!reader->m_error.empty() || reader->m_stack.empty() || length <= 0) return;
        std::string& into = reader->m_stack.back()->text;
        // Expat may deliver one text in several pieces, so they are appended, and the limit of
        // 65536 bytes applies to their sum. With 65530 bytes held, a piece of 6 still fits and one
        // of 7 is refused.
        if (into.size() + size_t(length) > 65536) return reader->Stop("text too long");
        into.append(text, size_t(length));
    }

    static void XMLCALL OnDoctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int)
    {
        static_cast<CXmlTreeReader*>(self)->Stop("document type declaration");
    }

    static void XMLCALL OnEntity(void* self, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                 const XML_Char*, const XML_Char*, const XML_Char*)
    {
        static_cast<CXmlTreeReader*>(self)->Stop("entity declaration");
    }

    static void XMLCALL OnInstruction(void* self, const XML_Char*, const XML_Char*)
    {
        static_cast<CXmlTreeReader*>(self)->Stop("processing instruction");
    }

    // Borrowed from the smart pointer in Read and valid only while Read runs.
    XML_Parser m_parser = nullptr;
    XmlNode* m_root = nullptr;
    // Path of open elements from the root to the current one; the pointers lead into the caller's
    // tree.
    std::vector<XmlNode*> m_stack;
    size_t m_elements = 0;
    bool m_sawRoot = false;
    std::string m_error;
};

// Expat hands out well-formed UTF-8 only.
std::string Trimmed(const std::string& text)
{
    // Only the four XML white-space characters are cut. For a blank, TRUE and a line feed, first
    // is 1 and the last kept position is 4, so 4 - 1 + 1 = 4 characters remain.
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Interprets the tree; every element name is checked against the place it stands in.
class CRibbonReader {
public:
    // Keeps a reference to the caller's string, which must outlive the reader and be empty at the
    // start, since Fail does not overwrite an earlier reason.
    explicit CRibbonReader(std::string& error) : m_error(error) {}

    // Children may come in any order. HEADER is optional, while RIBBON_BAR must appear exactly
    // once.
    bool Document(const XmlNode& root, RibbonDefinition& out)
    {
        if (root.name != "AFX_RIBBON") return Fail("root is " + root.name);
        bool sawBar = false;
        for (const XmlNode& child : root.children) {
            if (child.name == "HEADER") {
                if (!Header(child)) return false;
            } else if (child.name == "RIBBON_BAR") {
                if (sawBar) return Fail("second RIBBON_BAR");
                sawBar = true;
                if (!Bar(child, out)) return false;
            } else {
                return Unexpected(child, root);
            }
        }
        return sawBar || Fail("no RIBBON_BAR");
    }

private:
    // Returns false in every case, so a check can be written as "condition || Fail(reason)" and
    // yield the result directly.
    bool Fail(const std::string& text)
    {
        if (m_error.empty()) m_error = text;
        return false;
    }
    bool Unexpected(const XmlNode& child, const XmlNode& parent)
    {
        return Fail("unexpected " + child.name + " in " + parent.name);
    }
    // Each singleton child once.
    bool Once(std::set<std::string>& seen, const XmlNode& child, const XmlNode& parent)
    {
        // Each parent uses its own set, so a name is refused when repeated in one element but may
        // return in a sibling.
        return seen.insert(child.name).second || Fail("second " + child.name + " in " + parent.name);
    }
    bool Leaf(const XmlNode& node) { return node.children.empty() || Fail(node.name + " holds elements"); }

    bool Bool(const XmlNode& node, bool& value)
    {
        if (!Leaf(node)) return false;
        std::string text = Trimmed(node.text);
        // The match is exact in case, so "true" is refused. On failure value keeps what it had.
        if (text == "TRUE") value = true;
        else if (text == "FALSE") value = false;
        else return Fail(node.name + " is not TRUE or FALSE");
        return true;
    }

    // Accepts an optional minus sign and decimal digits, with both bounds inclusive; value is
    // written only after every check has passed.
    bool Int(const XmlNode& node, int low, int high, int& value)
    {
        if (!Leaf(node)) return false;
        std::string text = Trimmed(node.text);
        size_t at = text.size() > 0 && text[0] == '-' ? 1 : 0;
        // Refuses an empty text and a lone "-", where at equals the size. The cap of 7 characters
        // keeps number at 9999999 or less, so the sum below cannot overflow a 32-bit long.
        if (at == text.size() || text.size() > 7) return Fail(node.name + " is not a number");
        long number = 0;
        for (size_t i = at; i < text.size(); ++i) {
            if (text[i] < '0' || text[i] > '9') return Fail(node.name + " is not a number");
            // For "-12" the loop starts at index 1, number goes 1, then 12, and the sign is
            // applied afterwards to give -12.
            number = number * 10 + (text[i] - '0');
        }
        if (at) number = -number;
        if (number < low || number > high) return Fail(node.name + " out of range");
        value = int(number);
        return true;
    }

    // Unlike Bool and Int, this passes the text on untrimmed, so blanks and line breaks around it
    // reach the conversion.
    bool Text(const XmlNode& node, std::u16string& value)
    {
        if (!Leaf(node)) return false;
        if (!Utf8ToResourceText(node.text, value)) return Fail(node.name + " is not UTF-8");
        return true;
    }

    // ID, IMAGE, SMALL, LARGE: an optional symbol and a number 1..65535.
    bool Numbered(const XmlNode& node, uint16_t& value, std::string* symbol)
    {
        std::set<std::string> seen;
        bool sawValue = false;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            if (child.name == "NAME") {
                if (!Leaf(child)) return false;
                // With a null symbol, NAME is still checked for form and repetition, but its text
                // is dropped.
                if (symbol) *symbol = Trimmed(child.text);
            } else if (child.name == "VALUE") {
                int number = 0;
                // The range makes the narrowing to 16 bits lossless. It also keeps 0 out, which
                // lets Element treat an id of 0 as a missing ID.
                if (!Int(child, 1, 65535, number)) return false;
                value = uint16_t(number);
                sawValue = true;
            } else {
                return Unexpected(child, node);
            }
        }
        return sawValue || Fail(node.name + " without VALUE");
    }

    // Both sizes are optional; one that is absent leaves its field in images unchanged.
    bool Images(const XmlNode& node, RibbonImages& images)
    {
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            if (child.name == "SMALL") {
                if (!Numbered(child, images.smallBitmap, nullptr)) return false;
            } else if (child.name == "LARGE") {
                if (!Numbered(child, images.largeBitmap, nullptr)) return false;
            } else {
                return Unexpected(child, node);
            }
        }
        return true;
    }

    // Confirms the fixed name that a container carries. The callers do not insist on the element
    // being there; they only refuse a wrong name.
    bool ElementName(const XmlNode& node, const char* expected)
    {
        return (Leaf(node) && Trimmed(node.text) == expected) || Fail(node.name + " is not " + expected);
    }

    bool ElementList(const XmlNode& node, std::vector<RibbonElement>& into)
    {
        for (const XmlNode& child : node.children) {
            if (child.name != "ELEMENT") return Unexpected(child, node);
            into.emplace_back();
            // Filled in place. The reference stays valid during the recursion, because nested
            // elements go into the new element's own list and not into this one.
            if (!Element(child, into.back())) return false;
        }
        return true;
    }

    bool Element(const XmlNode& node, RibbonElement& element)
    {
        const XmlNode* kindNode = nullptr;
        // The kind is looked up in a pass of its own because it decides which children are
        // allowed, and ELEMENT_NAME need not come first. A repeated ELEMENT_NAME is caught by Once
        // in the main loop.
        for (const XmlNode& child : node.children)
            if (child.name == "ELEMENT_NAME") kindNode = &child;
        if (!kindNode || !Leaf(*kindNode)) return Fail("ELEMENT without ELEMENT_NAME");
        // Lists the children each kind may have besides ELEMENT_NAME. The empty set of Separator
        // therefore refuses every other child.
        static const struct {
            const char* name;
            RibbonElementKind kind;
            std::set<std::string> children;
        } kKinds[] = {
            {"Button", RibbonElementKind::Button,
             {"ID", "TEXT", "KEYS", "MENU_KEYS", "INDEX_SMALL", "INDEX_LARGE", "ALWAYS_LARGE", "ALWAYS_DESCRIPTION",
              "ELEMENTS"}},
            {"Button_Check", RibbonElementKind::CheckButton, {"ID", "TEXT", "KEYS", "INDEX_SMALL", "INDEX_LARGE"}},
            {"Separator", RibbonElementKind::Separator, {}},
            {"Label", RibbonElementKind::Label, {"TEXT"}},
            {"Group", RibbonElementKind::Group, {"ELEMENTS"}},
        };
        std::string kindName = Trimmed(kindNode->text);
        const std::set<std::string>* allowed = nullptr;
        // A match sets both the kind and its set of children; allowed stays null when no row fits.
        for (const auto& k : kKinds)
            if (kindName == k.name) element.kind = k.kind, allowed = &k.children;
        if (!allowed) return Fail("unknown element kind \"" + kindName + "\"");

        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            // Already used above and absent from the sets, so it must be skipped before the
            // lookup, though only after Once has counted it.
            if (child.name == "ELEMENT_NAME") continue;
            if (!allowed->count(child.name)) return Fail("unexpected " + child.name + " in a " + kindName);
            bool ok = true;
            // Any name listed in kKinds needs a branch here too: without one, ok would stay true
            // and the child would be accepted but ignored.
            if (child.name == "ID") ok = Numbered(child, element.id, &element.idName);
            else if (child.name == "TEXT") ok = Text(child, element.text);
            else if (child.name == "KEYS") ok = Text(child, element.keys);
            else if (child.name == "MENU_KEYS") ok = Text(child, element.menuKeys);
            else if (child.name == "INDEX_SMALL") ok = Int(child, -1, 65535, element.smallIndex);
            else if (child.name == "INDEX_LARGE") ok = Int(child, -1, 65535, element.largeIndex);
            else if (child.name == "ALWAYS_LARGE") ok = Bool(child, element.alwaysLarge);
            else if (child.name == "ALWAYS_DESCRIPTION") ok = Bool(child, element.alwaysDescription);
            else if (child.name == "ELEMENTS") ok = ElementList(child, element.elements);
            if (!ok) return false;
        }
        // Only check buttons must have an ID. For the other kinds a missing one is accepted, and
        // Separator, Label and Group may not carry one at all.
        if (element.kind == RibbonElementKind::CheckButton && element.id == 0) return Fail("check button without ID");
        return true;
    }

    bool Header(const XmlNode& node)
    {
        bool sawVersion = false;
        for (const XmlNode& child : node.children) {
            if (child.name != "VERSION") return Unexpected(child, node);
            int version = 0;
            // With both bounds at 1, any other version number fails as out of range.
            if (!Int(child, 1, 1, version)) return false;
            sawVersion = true;
        }
        return sawVersion || Fail("HEADER without VERSION");
    }

    bool MainButton(const XmlNode& node, RibbonDefinition& out)
    {
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            bool ok = true;
            if (child.name == "ELEMENT_NAME") ok = ElementName(child, "Button_Main");
            else if (child.name == "KEYS") ok = Text(child, out.mainButtonKeys);
            else if (child.name == "IMAGE") ok = Numbered(child, out.mainButtonImage, nullptr);
            else return Unexpected(child, node);
            if (!ok) return false;
        }
        // Set once all children have passed, so an empty BUTTON_MAIN also counts as a main button.
        out.hasMainButton = true;
        return true;
    }

    // Each part is optional, and a missing one leaves its field as it was; WIDTH must lie within 0
    // to 4096.
    bool RecentFileList(const XmlNode& node, RibbonRecentFileList& list)
    {
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            bool ok = true;
            if (child.name == "ENABLE") ok = Bool(child, list.enabled);
            else if (child.name == "LABEL") ok = Text(child, list.label);
            else if (child.name == "WIDTH") ok = Int(child, 0, 4096, list.width);
            else return Unexpected(child, node);
            if (!ok) return false;
        }
        return true;
    }

    bool ApplicationMenu(const XmlNode& node, RibbonApplicationMenu& menu)
    {
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            bool ok = true;
            if (child.name == "ELEMENT_NAME") ok = ElementName(child, "Category_Main");
            else if (child.name == "NAME") ok = Text(child, menu.name);
            else if (child.name == "IMAGES") ok = Images(child, menu.images);
            else if (child.name == "ELEMENTS") ok = ElementList(child, menu.elements);
            else if (child.name == "BOTTOM_ELEMENTS") ok = ElementList(child, menu.bottomElements);
            else if (child.name == "RECENT_FILE_LIST") ok = RecentFileList(child, menu.recentFileList);
            else return Unexpected(child, node);
            if (!ok) return false;
        }
        return true;
    }

    bool QuickAccess(const XmlNode& node, std::vector<RibbonQatItem>& items)
    {
        for (const XmlNode& child : node.children) {
            if (child.name != "ITEM") return Unexpected(child, node);
            RibbonQatItem item;
            // Made anew for each ITEM: the parts may not repeat within one item, but any number of
            // items may follow each other.
            std::set<std::string> seen;
            bool sawId = false;
            for (const XmlNode& part : child.children) {
                if (!Once(seen, part, child)) return false;
                bool ok = true;
                // The flag is set even if Numbered fails, which does no harm because the test of
                // ok below returns first.
                if (part.name == "ID") ok = Numbered(part, item.id, nullptr), sawId = true;
                else if (part.name == "VISIBLE") ok = Bool(part, item.visible);
                else return Unexpected(part, child);
                if (!ok) return false;
            }
            if (!sawId) return Fail("ITEM without ID");
            // Stored only when complete, so a refused item does not reach the list. The order of
            // the items is kept.
            items.push_back(item);
        }
        return true;
    }

    bool Tabs(const XmlNode& node, RibbonDefinition& out)
    {
        // ELEMENT may repeat here, so the shared Once check would refuse valid input. Only IMAGES
        // is limited to one, by this flag.
        bool sawImages = false;
        for (const XmlNode& child : node.children) {
            bool ok = true;
            if (child.name == "IMAGES") {
                if (sawImages) return Fail("second IMAGES in TABS");
                sawImages = true;
                ok = Images(child, out.tabImages);
            } else if (child.name == "ELEMENT") {
                out.tabElements.emplace_back();
                ok = Element(child, out.tabElements.back());
            } else {
                return Unexpected(child, node);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool Panel(const XmlNode& node, RibbonPanel& panel)
    {
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            bool ok = true;
            if (child.name == "ELEMENT_NAME") ok = ElementName(child, "Panel");
            else if (child.name == "NAME") ok = Text(child, panel.name);
            else if (child.name == "KEYS") ok = Text(child, panel.keys);
            else if (child.name == "ELEMENTS") ok = ElementList(child, panel.elements);
            else return Unexpected(child, node);
            if (!ok) return false;
        }
        return true;
    }

    bool Category(const XmlNode& node, RibbonCategory& category)
    {
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            bool ok = true;
            // Handled like the name of a panel or the application menu: it may be missing, but if
            // present it must read "Category".
            if (child.name == "ELEMENT_NAME") {
                ok = ElementName(child, "Category");
            } else if (child.name == "NAME") {
                ok = Text(child, category.name);
            } else if (child.name == "KEYS") {
                ok = Text(child, category.keys);
            } else if (child.name == "IMAGES") {
                ok = Images(child, category.images);
            } else if (child.name == "PANELS") {
                // PANELS is only a wrapper, so its children are read right here. Failures return
                // at once, and ok stays true when all panels pass.
                for (const XmlNode& panel : child.children) {
                    if (panel.name != "PANEL") return Unexpected(panel, child);
                    category.panels.emplace_back();
                    if (!Panel(panel, category.panels.back())) return false;
                }
            } else {
                return Unexpected(child, node);
            }
            if (!ok) return false;
        }
        return true;
    }

    bool Bar(const XmlNode& node, RibbonDefinition& out)
    {
        // Pairs each on/off element with the field it sets, so a further switch of this kind takes
        // one more row and no new branch.
        static const struct {
            const char* name;
            bool RibbonDefinition::*member;
        } kSettings[] = {
            {"ENABLE_TOOLTIPS", &RibbonDefinition::enableTooltips},
            {"ENABLE_TOOLTIPS_DESCRIPTION", &RibbonDefinition::enableTooltipsDescription},
            {"ENABLE_KEYS", &RibbonDefinition::enableKeys},
            {"ENABLE_PRINTPREVIEW", &RibbonDefinition::enablePrintPreview},
            {"ENABLE_DRAWUSINGFONT", &RibbonDefinition::enableDrawUsingFont},
        };
        std::set<std::string> seen;
        for (const XmlNode& child : node.children) {
            if (!Once(seen, child, node)) return false;
            bool ok = true;
            bool known = false;
            // On a match, known keeps the name out of the chain below, whose last branch would
            // refuse it, and the result of Bool goes on to the common test of ok.
            for (const auto& setting : kSettings)
                if (child.name == setting.name) known = true, ok = Bool(child, out.*setting.member);
            if (known) {
            } else if (child.name == "BUTTON_MAIN") {
                ok = MainButton(child, out);
            } else if (child.name == "CATEGORY_MAIN") {
                ok = ApplicationMenu(child, out.applicationMenu);
            } else if (child.name == "QAT") {
                ok = QuickAccess(child, out.quickAccessItems);
            } else if (child.name == "TABS") {
                ok = Tabs(child, out);
            } else if (child.name == "CATEGORIES") {
                // Categories are added in document order. Each is appended first and then filled
                // in place, so a failure leaves a partial entry that ParseRibbonDefinition
                // discards.
                for (const XmlNode& category : child.children) {
                    if (category.name != "CATEGORY") return Unexpected(category, child);
                    out.categories.emplace_back();
                    if (!Category(category, out.categories.back())) return false;
                }
            } else {
                return Unexpected(child, node);
            }
            if (!ok) return false;
        }
        return true;
    }

    std::string& m_error;
};

}  // namespace

// Gives either a complete definition or an empty one with a reason in error, which stays empty on
// success.
bool ParseRibbonDefinition(std::span<const uint8_t> xml, RibbonDefinition& out, std::string& error)
{
    out = RibbonDefinition();
    // Needed because CRibbonReader keeps the first reason: an old message in the string would hide
    // a new one.
    error.clear();
    XmlNode root;
    CXmlTreeReader tree;
    CRibbonReader reader(error);
    // The tree is interpreted only if it was read completely, since root may be half built after a
    // failed Read.
    if (tree.Read(xml, root, error) && reader.Document(root, out)) return true;
    // The readers write straight into out, so whatever was filled before the failure is dropped
    // here.
    out = RibbonDefinition();
    return false;
}

// Adds the resource lookup to ParseRibbonDefinition. A missing resource is reported with its
// number, and out is empty then too.
bool LoadRibbonDefinition(uint16_t resourceId, RibbonDefinition& out, std::string& error)
{
    out = RibbonDefinition();
    std::vector<uint8_t> bytes;
    if (!LoadResourceData(kResourceRibbon, resourceId, bytes)) {
        error = "no ribbon definition " + std::to_string(resourceId);
        return false;
    }
    return ParseRibbonDefinition(bytes, out, error);
}
