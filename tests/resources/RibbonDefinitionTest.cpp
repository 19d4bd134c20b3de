// The ribbon definition (type 28, number 544) of both libraries: well-formed XML of the documented
// vocabulary, the categories and panels in order with their element counts, image indexes inside their
// strips, command numbers that the library knows, and a German definition that differs only in texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/resources/DialogLibraryTest.h"

namespace {

using dlgtest::kLibraries;

// One element of the parsed tree. Children are held by value, so the root owns everything below
// it, and the pointers that Child and All return stay good only while that tree lives and its
// child vectors do not grow.
struct Node {
    std::string name;
    std::string text;
    std::vector<Node> children;

    // Looks at direct children only and returns the first match, or null. Where a name repeats,
    // All is the way to reach the later ones.
    const Node* Child(const std::string& n) const
    {
        for (const auto& c : children)
            if (c.name == n) return &c;
        return nullptr;
    }
    // Keeps document order, which the tests rely on when they compare categories and panels by
    // position.
    std::vector<const Node*> All(const std::string& n) const
    {
        std::vector<const Node*> out;
        for (const auto& c : children)
            if (c.name == n) out.push_back(&c);
        return out;
    }
    // A missing child and a child without text both give an empty string. Callers that pass the
    // result to std::stoi need the child to be there, because std::stoi throws on empty input.
    std::string Value(const std::string& n) const
    {
        const Node* c = Child(n);
        return c ? c->text : std::string();
    }
};

// A strict reader of the vocabulary's XML: one declaration, elements without attributes, text with the
// predefined entities, nothing else. Any other construct, or a tag that does not match, is an error.
class XmlReader {
public:
    explicit XmlReader(std::string text) : m_text(std::move(text)) {}

    // Expects a fresh root, since Element appends to its children and clears nothing. After a
    // failure the root may hold the part read so far, and error says what was wrong and at which
    // byte.
    bool Read(Node& root, std::string& error)
    {
        const std::string declaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
        // The comparison is byte for byte from the start of the text, so a byte order mark, single
        // quotes or different spacing in the declaration fails here.
        if (m_text.compare(0, declaration.size(), declaration) != 0) return Fail(error, "declaration");
        m_at = declaration.size();
        SkipSpace();
        if (!Element(root, 0, error)) return false;
        SkipSpace();
        // Trailing white space has been skipped by now, so whatever is left is an error. Fail
        // returns false, which makes the whole expression false.
        return m_at == m_text.size() || Fail(error, "content after the root");
    }

private:
    // Returns false so that callers can report and leave in one statement. The offset is that of
    // m_at at the moment of the call.
    bool Fail(std::string& error, const std::string& what)
    {
        error = what + " at byte " + std::to_string(m_at);
        return false;
    }
    void SkipSpace()
    {
        while (m_at < m_text.size() && std::strchr(" \t\r\n", m_text[m_at])) ++m_at;
    }
    // Consumes the longest run of letters, digits and underscores and fails when it is empty. The
    // cast matters because std::isalnum is undefined for negative char values, which bytes above
    // 127 can be.
    bool Name(std::string& name)
    {
        const size_t start = m_at;
        while (m_at < m_text.size() && (std::isalnum(static_cast<unsigned char>(m_text[m_at])) || m_text[m_at] == '_'))
            ++m_at;
        name = m_text.substr(start, m_at - start);
        return !name.empty();
    }
    // Recursive descent for one element: on entry m_at must stand on its '<', and on success it
    // stands just behind the matching end tag, where the caller goes on reading.
    bool Element(Node& node, int depth, std::string& error)
    {
        // Bounds the recursion on malformed input. The root has depth 0, so 33 nested levels pass
        // and the 34th fails.
        if (depth > 32) return Fail(error, "nesting");
        if (m_at >= m_text.size() || m_text[m_at] != '<') return Fail(error, "expected a tag");
        ++m_at;
        // The '>' must follow the name at once. That one condition rejects attributes and
        // self-closing tags, and comments fail as well because no name character follows their
        // '<'.
        if (!Name(node.name) || m_at >= m_text.size() || m_text[m_at] != '>') return Fail(error, "bad start tag");
        ++m_at;
        std::string text;
        while (true) {
            if (m_at >= m_text.size()) return Fail(error, "unclosed " + node.name);
            const char ch = m_text[m_at];
            // This test has to come before the one for a child element, since both begin with '<'.
            if (ch == '<' && m_at + 1 < m_text.size() && m_text[m_at + 1] == '/') {
                m_at += 2;
                std::string end;
                if (!Name(end) || end != node.name || m_at >= m_text.size() || m_text[m_at] != '>')
                    return Fail(error, "end tag of " + node.name);
                ++m_at;
                break;
            }
            if (ch == '<') {
                // The child is added first and filled in place. The recursion only grows the
                // child's own vector, so the reference to back() stays valid throughout.
                node.children.emplace_back();
                if (!Element(node.children.back(), depth + 1, error)) return false;
            } else if (ch == '&') {
                // Only these five are decoded; a numeric reference ends in an error. The position
                // jumps over the whole entity and the result is not read again, so "&amp;lt;"
                // gives the text "&lt;".
                static const std::pair<const char*, char> entities[] = {
                    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
                bool known = false;
                for (const auto& [name, value] : entities)
                    if (m_text.compare(m_at, std::strlen(name), name) == 0) {
                        text += value;
                        m_at += std::strlen(name);
                        known = true;
                        break;
                    }
                if (!known) return Fail(error, "unknown entity");
            } else if (ch == '>') {
                return Fail(error, "stray '>'");
            } else {
                // Bytes are copied unchanged. Multi-byte UTF-8 characters pass through intact,
                // because none of their bytes can equal '<', '&' or '>'.
                text += ch;
                ++m_at;
            }
        }
        // An element has either children or text. Between children only white space is allowed and
        // it is dropped, while a leaf keeps its text exactly, leading and trailing blanks
        // included.
        if (!node.children.empty()) {
            if (text.find_first_not_of(" \t\r\n") != std::string::npos) return Fail(error, "mixed content");
        } else {
            node.text = text;
        }
        return true;
    }

    std::string m_text;
    // Offset of the next unread byte.
    size_t m_at = 0;
};

// Returns null on failure with the reason in error, which the caller must pass in empty: an empty
// error after the failed condition is how a missing resource is told from a parse error.
std::unique_ptr<Node> LoadRibbon(const dlgtest::Library& lib, std::string& error)
{
    const auto& reader = dlgtest::OpenLibrary(lib);
    if (!reader.IsOpen()) {
        error = reader.GetError();
        return nullptr;
    }
    const auto bytes = reader.Bytes(kResourceRibbon, 544, lib.language);
    auto root = std::make_unique<Node>();
    if (bytes.empty() || !XmlReader(std::string(bytes.begin(), bytes.end())).Read(*root, error)) {
        if (error.empty()) error = "no ribbon resource";
        return nullptr;
    }
    return root;
}

// Visits a node before its children and siblings in document order; the root gets a null parent.
// The language comparison depends on this fixed order.
void Walk(const Node& node, const std::function<void(const Node&, const Node*)>& visit, const Node* parent = nullptr)
{
    visit(node, parent);
    for (const auto& c : node.children) Walk(c, visit, &node);
}

struct PanelShape {
    const char* name;  // English
    size_t elements;
};
struct CategoryShape {
    const char* name;
    // Numbers of images, so valid indexes run from 0 to one less. A largeImages of 0 also means
    // that the category must have no LARGE strip at all.
    size_t smallImages, largeImages;
    std::vector<PanelShape> panels;
};
// Compared by position with the definition. Names are checked for English only, counts for both
// languages, and an element count leaves out the entries of drop-down menus.
const std::vector<CategoryShape> kCategories = {
    {"Home", 44, 4, {{"Clipboard", 5}, {"", 2}, {"Archive", 3}, {"File/Deposit", 4}, {"Transform", 5},
                     {"Display", 6}, {"View", 6}, {"Animation", 6}}},
    {"Edit", 16, 4, {{"Clipboard", 6}, {"Edit", 3}, {"Object", 3}}},
    {"View", 22, 0, {{"Display", 6}, {"", 2}, {"View", 6}, {"Select", 3}, {"Animation", 6}, {"Show/Hide", 16}}},
    {"Tool", 15, 1, {{"Archive", 4}, {"File/Deposit", 3}, {"", 1}, {"Transform", 5}, {"Canvas", 3}}},
    {"Image", 24, 0, {{"Image", 5}, {"Luminance", 2}, {"Contrast", 2}, {"Saturation", 3}, {"Bpp", 2},
                      {"Effect", 2}, {"Statistics", 2}}},
    {"Window", 6, 0, {{"Window", 6}}},
    {"Help", 9, 0, {{"Help", 3}}},
};

// Checks each element's image indexes against its strips, recursing into drop-down menus.
void CheckIndexes(const Node& elements, size_t smallCount, size_t largeCount, const std::string& where)
{
    for (const Node* e : elements.All("ELEMENT")) {
        for (const auto& [key, count] : {std::pair{"INDEX_SMALL", smallCount}, std::pair{"INDEX_LARGE", largeCount}}) {
            // An element need not have both indexes, and std::stoi must not see the empty value of
            // a missing one.
            if (!e->Child(key)) continue;
            const int index = std::stoi(e->Value(key));
            // -1 is accepted besides real positions: with 44 images, -1 to 43 pass and 44 fails.
            // The count is cast to int below because an unsigned comparison would turn -1 into a
            // huge number.
            EXPECT_GE(index, -1) << where;
            EXPECT_LT(index, static_cast<int>(count)) << where << ": " << e->Value("TEXT") << " " << key;
        }
        // Menu entries draw from the same strips as the element that opens them, so the limits are
        // handed down unchanged.
        if (const Node* sub = e->Child("ELEMENTS")) CheckIndexes(*sub, smallCount, largeCount, where);
    }
}

// Images in a strip, from the bitmap's width; 0 when the library has no such bitmap.
size_t StripImages(const CPeResourceReader& reader, const Node& image, int size)
{
    const auto bytes = reader.Bytes(kResourceBitmap, static_cast<uint16_t>(std::stoi(image.Value("VALUE"))));
    // A bitmap resource starts with its info header, without a file header: four bytes of header
    // size, then four of width. Eight bytes are therefore the least that is needed.
    if (bytes.size() < 8) return 0;
    // Puts the little-endian width together. Bytes C0 02 00 00 give 704, and at 16 pixels per
    // image that makes 44 images.
    const int32_t width = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | bytes[7] << 24;
    return width > 0 ? static_cast<size_t>(width / size) : 0;
}

// The parameter is an index into kLibraries. Each test parses the definition anew, so no test sees
// another's tree.
class RibbonDefinitionTest : public ::testing::TestWithParam<int> {
protected:
    // A fatal failure here keeps the test body from running, which is why the tests can use m_root
    // and m_bar without checking them.
    void SetUp() override
    {
        std::string error;
        m_root = LoadRibbon(kLibraries[GetParam()], error);
        ASSERT_TRUE(m_root) << error;
        ASSERT_EQ(m_root->name, "AFX_RIBBON");
        m_bar = m_root->Child("RIBBON_BAR");
        ASSERT_TRUE(m_bar);
    }
    const CPeResourceReader& Reader() const { return dlgtest::OpenLibrary(kLibraries[GetParam()]); }

    std::unique_ptr<Node> m_root;
    // Points into the tree that m_root owns.
    const Node* m_bar = nullptr;
};

TEST_P(RibbonDefinitionTest, CategoriesPanelsAndElementsInOrder)
{
    EXPECT_EQ(m_root->Child("HEADER") ? m_root->Child("HEADER")->Value("VERSION") : "", "1");
    for (const auto& [key, value] : {std::pair{"ENABLE_TOOLTIPS", "TRUE"}, {"ENABLE_TOOLTIPS_DESCRIPTION", "TRUE"},
                                     {"ENABLE_KEYS", "TRUE"}, {"ENABLE_PRINTPREVIEW", "TRUE"},
                                     {"ENABLE_DRAWUSINGFONT", "FALSE"}})
        EXPECT_EQ(m_bar->Value(key), value) << key;
    ASSERT_TRUE(m_bar->Child("BUTTON_MAIN"));
    EXPECT_EQ(m_bar->Child("BUTTON_MAIN")->Value("KEYS"), "F");

    const Node* main = m_bar->Child("CATEGORY_MAIN");
    ASSERT_TRUE(main && main->Child("ELEMENTS") && main->Child("BOTTOM_ELEMENTS"));
    EXPECT_EQ(main->Child("ELEMENTS")->All("ELEMENT").size(), 14u);  // Save File As after Save File
    EXPECT_EQ(main->Child("BOTTOM_ELEMENTS")->All("ELEMENT").size(), 1u);
    ASSERT_TRUE(m_bar->Child("QAT"));
    EXPECT_EQ(m_bar->Child("QAT")->All("ITEM").size(), 21u);

    const bool english = GetParam() == 0;
    ASSERT_TRUE(m_bar->Child("CATEGORIES"));
    const auto categories = m_bar->Child("CATEGORIES")->All("CATEGORY");
    // Fatal, because the loop indexes kCategories with the same counter; the panel count below is
    // fatal for the same reason.
    ASSERT_EQ(categories.size(), kCategories.size());
    for (size_t i = 0; i < categories.size(); ++i) {
        const auto& want = kCategories[i];
        SCOPED_TRACE(want.name);
        if (english) {
            EXPECT_EQ(categories[i]->Value("NAME"), want.name);
        }
        ASSERT_TRUE(categories[i]->Child("PANELS"));
        const auto panels = categories[i]->Child("PANELS")->All("PANEL");
        ASSERT_EQ(panels.size(), want.panels.size());
        for (size_t p = 0; p < panels.size(); ++p) {
            if (english) {
                EXPECT_EQ(panels[p]->Value("NAME"), want.panels[p].name);
            }
            ASSERT_TRUE(panels[p]->Child("ELEMENTS"));
            EXPECT_EQ(panels[p]->Child("ELEMENTS")->All("ELEMENT").size(), want.panels[p].elements)
                << "panel " << p;
        }
    }
}

TEST_P(RibbonDefinitionTest, ImageIndexesLieInsideTheirStrips)
{
    const auto categories = m_bar->Child("CATEGORIES")->All("CATEGORY");
    ASSERT_EQ(categories.size(), kCategories.size());
    // A fatal assertion inside this lambda leaves only the lambda, not the test.
    auto counts = [&](const Node& owner, size_t smallCount, size_t largeCount, const std::string& where) {
        const Node* images = owner.Child("IMAGES");
        ASSERT_TRUE(images && images->Child("SMALL")) << where;
        // The LARGE strip must exist exactly when large images are expected.
        EXPECT_EQ(images->Child("LARGE") != nullptr, largeCount > 0) << where;
        // Where the pictures are built in, the strips are as wide as their images.
        if (const size_t built = StripImages(Reader(), *images->Child("SMALL"), 16)) {
            EXPECT_EQ(built, smallCount) << where;
        }
        if (const Node* large = images->Child("LARGE")) {
            if (const size_t built = StripImages(Reader(), *large, 32)) {
                EXPECT_EQ(built, largeCount) << where;
            }
        }
    };
    for (size_t i = 0; i < categories.size(); ++i) {
        const auto& want = kCategories[i];
        counts(*categories[i], want.smallImages, want.largeImages, want.name);
        for (const Node* panel : categories[i]->Child("PANELS")->All("PANEL"))
            CheckIndexes(*panel->Child("ELEMENTS"), want.smallImages, want.largeImages, want.name);
    }
    const Node* main = m_bar->Child("CATEGORY_MAIN");
    counts(*main, 14, 9, "File");
    CheckIndexes(*main->Child("ELEMENTS"), 14, 9, "File");
    CheckIndexes(*main->Child("BOTTOM_ELEMENTS"), 14, 9, "File");
    // TABS holds its elements directly, so the node itself is passed. With a large count of 0, the
    // only large index that passes is -1.
    counts(*m_bar->Child("TABS"), 9, 0, "tab row");
    CheckIndexes(*m_bar->Child("TABS"), 9, 0, "tab row");
}

// Every command number is one command: one symbol, a prompt string in the library, and the "Save Deposit"
// button no longer runs Find Picture.
TEST_P(RibbonDefinitionTest, CommandsAreKnownAndDistinct)
{
    // The set folds repeated uses of a command into one entry, so a size above 1 means that
    // different symbols share a number.
    std::map<int, std::set<std::string>> names;
    Walk(*m_root, [&](const Node& node, const Node*) {
        if (node.name != "ID") return;
        const int value = std::stoi(node.Value("VALUE"));
        names[value].insert(node.Value("NAME"));
    });
    // Keeps the test from passing on a walk that found few or no ID nodes.
    EXPECT_GE(names.size(), 100u);
    for (const auto& [value, symbols] : names) {
        EXPECT_EQ(symbols.size(), 1u) << value << " carries " << symbols.size() << " symbols";
        std::u16string prompt;
        EXPECT_TRUE(Reader().FindString(static_cast<uint32_t>(value), prompt)) << "no prompt for " << value;
    }
    // Must be fatal: operator[] below would insert an empty set for a missing number, and begin()
    // of that must not be dereferenced.
    ASSERT_TRUE(names.count(33149));
    EXPECT_EQ(*names[33149].begin(), "ID_EDIT_FINDPICTURE");
}

TEST(RibbonDefinitionLanguages, GermanDiffersOnlyInTexts)
{
    std::string error;
    const auto en = LoadRibbon(kLibraries[0], error);
    ASSERT_TRUE(en) << error;
    const auto de = LoadRibbon(kLibraries[1], error);
    ASSERT_TRUE(de) << error;

    // Flattens a definition into its structure, with the translatable texts set apart.
    auto flatten = [](const Node& root, std::vector<std::string>& texts) {
        std::vector<std::string> shape;
        Walk(root, [&](const Node& node, const Node* parent) {
            const bool text = node.name == "TEXT" || node.name == "LABEL" ||
                              (node.name == "NAME" && parent &&
                               (parent->name == "CATEGORY" || parent->name == "PANEL" || parent->name == "CATEGORY_MAIN"));
            if (text) texts.push_back(node.text);
            // A TEXT node "Copy" becomes "TEXT=*" with "Copy" set aside, while INDEX_SMALL with 3
            // becomes "INDEX_SMALL=3". The NAME inside an ID is not masked, so command symbols
            // have to agree between the languages.
            shape.push_back(node.name + "=" + (text ? std::string("*") : node.text));
        });
        return shape;
    };
    std::vector<std::string> textsEn, textsDe;
    EXPECT_EQ(flatten(*de, textsDe), flatten(*en, textsEn));
    // The loop below pairs the texts by index, so the lengths have to match first.
    ASSERT_EQ(textsDe.size(), textsEn.size());
    // Only non-empty texts count, and more than 80 percent must differ. With 200 texts, 161
    // translated pass (1610 > 1600) and 160 do not.
    size_t translated = 0, total = 0;
    for (size_t i = 0; i < textsEn.size(); ++i) {
        // A set high bit marks a byte outside ASCII, so an accented letter in an English text
        // fails too.
        EXPECT_TRUE(std::all_of(textsEn[i].begin(), textsEn[i].end(), [](char ch) { return (ch & 0x80) == 0; }))
            << "English text in another script: " << textsEn[i];
        EXPECT_EQ(textsDe[i].empty(), textsEn[i].empty()) << textsEn[i];
        if (textsEn[i].empty()) continue;
        ++total;
        translated += textsDe[i] != textsEn[i];
    }
    // Product names ("Office 2003", "Windows 7") and terms such as "Normal" or "Palette" stay.
    EXPECT_GT(translated * 10, total * 8) << translated << " of " << total;
    // The ratio only shows that the texts differ; this fixed word ties them to German.
    EXPECT_EQ(de->Child("RIBBON_BAR")->Child("CATEGORIES")->All("CATEGORY")[0]->Value("NAME"), "Start");
}

// The library code becomes the suffix of the test name, and GoogleTest accepts only letters,
// digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Libraries, RibbonDefinitionTest, ::testing::Values(0, 1),
                         [](const auto& info) { return std::string(kLibraries[info.param].code); });

}  // namespace
