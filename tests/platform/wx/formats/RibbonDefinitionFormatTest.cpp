// The ribbon definition reader: a small document of every part of the vocabulary, and documents that
// must be refused whole (an empty definition, never a partial one).
#include <gtest/gtest.h>

#include <string>

#include "platform/LanguageLibrary.h"
#include "platform/RibbonDefinition.h"

namespace {

// Passes the string's own bytes without copying them. The length leaves out the terminating zero,
// so an empty string arrives as an empty span.
bool Parse(const std::string& text, RibbonDefinition& out, std::string& error)
{
    return ParseRibbonDefinition(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()), out, error);
}

// The id is a string so that cases can pass values out of range such as "65536". The text goes in
// unescaped, so callers write "&amp;" for an ampersand, and `extra` lands last inside the element.
std::string Button(const std::string& id, const std::string& text, int small, int large, const std::string& extra = "")
{
    return "<ELEMENT><ELEMENT_NAME>Button</ELEMENT_NAME><ID><NAME>ID_X</NAME><VALUE>" + id + "</VALUE></ID><TEXT>" +
           text + "</TEXT><INDEX_SMALL>" + std::to_string(small) + "</INDEX_SMALL><INDEX_LARGE>" +
           std::to_string(large) + "</INDEX_LARGE>" + extra + "</ELEMENT>";
}

// Wraps the parts in a complete version 1 document. The two flags have opposite values, so mixing
// them up would show. `rest` goes into the bar ahead of the categories.
std::string Document(const std::string& categories, const std::string& rest = "")
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<AFX_RIBBON><HEADER><VERSION>1</VERSION></HEADER><RIBBON_BAR>"
           "<ENABLE_TOOLTIPS>TRUE</ENABLE_TOOLTIPS><ENABLE_KEYS>FALSE</ENABLE_KEYS>" +
           rest + "<CATEGORIES>" + categories + "</CATEGORIES></RIBBON_BAR></AFX_RIBBON>";
}

// The name and the bitmap numbers 577 and 573 are fixed here and checked again in the first test.
std::string Category(const std::string& panels)
{
    return "<CATEGORY><ELEMENT_NAME>Category</ELEMENT_NAME><NAME>Start</NAME><IMAGES><SMALL><NAME>S</NAME>"
           "<VALUE>577</VALUE></SMALL><LARGE><NAME>L</NAME><VALUE>573</VALUE></LARGE></IMAGES><PANELS>" +
           panels + "</PANELS></CATEGORY>";
}

std::string Panel(const std::string& elements)
{
    return "<PANEL><ELEMENT_NAME>Panel</ELEMENT_NAME><NAME>P</NAME><ELEMENTS>" + elements + "</ELEMENTS></PANEL>";
}

TEST(RibbonDefinitionFormat, ReadsEveryPartOfTheVocabulary)
{
    // Everything that stands in the bar beside the categories: main button, application menu,
    // quick access items and tab elements. The menu gives only a small image list, to show what a
    // part left out reads as.
    std::string mainParts =
        "<BUTTON_MAIN><ELEMENT_NAME>Button_Main</ELEMENT_NAME><KEYS>F</KEYS><IMAGE><NAME>IDB_MAIN</NAME>"
        "<VALUE>571</VALUE></IMAGE></BUTTON_MAIN>"
        "<CATEGORY_MAIN><ELEMENT_NAME>Category_Main</ELEMENT_NAME><NAME>Datei</NAME><IMAGES><SMALL><VALUE>554"
        "</VALUE></SMALL></IMAGES><ELEMENTS>" +
        Button("32977", "&amp;Neu", 0, -1) + "<ELEMENT><ELEMENT_NAME>Separator</ELEMENT_NAME></ELEMENT>" +
        Button("57607", "&amp;Print", 4, -1,
               "<KEYS>P</KEYS><MENU_KEYS>W</MENU_KEYS><ELEMENTS><ELEMENT><ELEMENT_NAME>Label</ELEMENT_NAME>"
               "<TEXT>Vorschau</TEXT></ELEMENT>" +
                   Button("57608", "Quick", 5, -1, "<ALWAYS_DESCRIPTION>TRUE</ALWAYS_DESCRIPTION>") +
                   "</ELEMENTS>") +
        "</ELEMENTS><BOTTOM_ELEMENTS>" + Button("57665", "E&amp;xit", 10, -1) +
        "</BOTTOM_ELEMENTS><RECENT_FILE_LIST><ENABLE>TRUE</ENABLE><LABEL>Zuletzt</LABEL><WIDTH>300</WIDTH>"
        "</RECENT_FILE_LIST></CATEGORY_MAIN>"
        "<QAT><ITEM><ID><VALUE>57600</VALUE></ID><VISIBLE>TRUE</VISIBLE></ITEM><ITEM><ID><VALUE>32815</VALUE></ID>"
        "<VISIBLE>FALSE</VISIBLE></ITEM></QAT>"
        "<TABS><IMAGES><SMALL><VALUE>588</VALUE></SMALL></IMAGES><ELEMENT><ELEMENT_NAME>Group</ELEMENT_NAME>"
        "<ELEMENTS><ELEMENT><ELEMENT_NAME>Button</ELEMENT_NAME><TEXT>Stil</TEXT><ELEMENTS>" +
        Button("33126", "Office 2003", -1, -1) + "</ELEMENTS></ELEMENT>" + Button("57664", "", 0, -1) +
        "</ELEMENTS></ELEMENT></TABS>";
    // The u-umlaut is written as its two UTF-8 bytes and must come back as the single character
    // U+00FC. The second panel has an empty name, which is allowed.
    std::string panels =
        Panel(Button("57637", "Einf\xC3\xBCgen", 0, 0, "<KEYS>V</KEYS>") +
              "<ELEMENT><ELEMENT_NAME>Label</ELEMENT_NAME><TEXT></TEXT></ELEMENT>" +
              Button("32940", "Optionen", -1, -1, "<ALWAYS_LARGE>TRUE</ALWAYS_LARGE>")) +
        "<PANEL><ELEMENT_NAME>Panel</ELEMENT_NAME><NAME></NAME><ELEMENTS><ELEMENT><ELEMENT_NAME>Button_Check"
        "</ELEMENT_NAME><ID><VALUE>59393</VALUE></ID><TEXT>Statusleiste</TEXT></ELEMENT></ELEMENTS></PANEL>";

    RibbonDefinition ribbon;
    std::string error;
    // Stops the test on failure, because the checks below index into lists that a refused document
    // leaves empty.
    ASSERT_TRUE(Parse(Document(Category(panels), mainParts), ribbon, error)) << error;

    EXPECT_TRUE(ribbon.enableTooltips);
    EXPECT_FALSE(ribbon.enableKeys);
    EXPECT_TRUE(ribbon.hasMainButton);
    EXPECT_EQ(ribbon.mainButtonKeys, u"F");
    EXPECT_EQ(ribbon.mainButtonImage, 571);

    const RibbonApplicationMenu& menu = ribbon.applicationMenu;
    EXPECT_EQ(menu.name, u"Datei");
    EXPECT_EQ(menu.images.smallBitmap, 554);
    // The menu has no LARGE part, and an absent bitmap number reads as 0.
    EXPECT_EQ(menu.images.largeBitmap, 0);
    ASSERT_EQ(menu.elements.size(), 3u);
    // The XML entity is resolved to a plain ampersand, which stays in the text.
    EXPECT_EQ(menu.elements[0].text, u"&Neu");
    EXPECT_EQ(menu.elements[0].idName, "ID_X");
    EXPECT_EQ(menu.elements[1].kind, RibbonElementKind::Separator);
    const RibbonElement& print = menu.elements[2];
    EXPECT_EQ(print.id, 57607);
    EXPECT_EQ(print.keys, u"P");
    EXPECT_EQ(print.menuKeys, u"W");
    // A button can hold elements of its own: the label and the Quick button were nested inside
    // Print, not placed next to it in the menu.
    ASSERT_EQ(print.elements.size(), 2u);
    EXPECT_EQ(print.elements[0].kind, RibbonElementKind::Label);
    EXPECT_EQ(print.elements[0].text, u"Vorschau");
    EXPECT_TRUE(print.elements[1].alwaysDescription);
    ASSERT_EQ(menu.bottomElements.size(), 1u);
    EXPECT_EQ(menu.bottomElements[0].id, 57665);
    EXPECT_TRUE(menu.recentFileList.enabled);
    EXPECT_EQ(menu.recentFileList.label, u"Zuletzt");
    EXPECT_EQ(menu.recentFileList.width, 300);

    ASSERT_EQ(ribbon.quickAccessItems.size(), 2u);
    EXPECT_EQ(ribbon.quickAccessItems[0].id, 57600);
    EXPECT_TRUE(ribbon.quickAccessItems[0].visible);
    EXPECT_FALSE(ribbon.quickAccessItems[1].visible);

    EXPECT_EQ(ribbon.tabImages.smallBitmap, 588);
    ASSERT_EQ(ribbon.tabElements.size(), 1u);
    ASSERT_EQ(ribbon.tabElements[0].kind, RibbonElementKind::Group);
    ASSERT_EQ(ribbon.tabElements[0].elements.size(), 2u);
    const RibbonElement& style = ribbon.tabElements[0].elements[0];
    EXPECT_EQ(style.id, 0);  // only opens its menu
    // No INDEX_SMALL was given, and an absent index reads as -1, because 0 is a valid index.
    EXPECT_EQ(style.smallIndex, -1);
    ASSERT_EQ(style.elements.size(), 1u);
    EXPECT_EQ(style.elements[0].id, 33126);

    ASSERT_EQ(ribbon.categories.size(), 1u);
    const RibbonCategory& category = ribbon.categories[0];
    EXPECT_EQ(category.name, u"Start");
    EXPECT_EQ(category.images.smallBitmap, 577);
    EXPECT_EQ(category.images.largeBitmap, 573);
    ASSERT_EQ(category.panels.size(), 2u);
    const auto& first = category.panels[0].elements;
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].text, u"Einf\u00FCgen");
    // Large through its large index of 0. The third element has -1 there and is large only through
    // ALWAYS_LARGE; the check button in the second panel has neither and is not large.
    EXPECT_TRUE(first[0].IsLarge());
    EXPECT_EQ(first[1].kind, RibbonElementKind::Label);
    EXPECT_TRUE(first[1].text.empty());
    EXPECT_TRUE(first[2].IsLarge());
    EXPECT_TRUE(category.panels[1].name.empty());
    ASSERT_EQ(category.panels[1].elements.size(), 1u);
    EXPECT_EQ(category.panels[1].elements[0].kind, RibbonElementKind::CheckButton);
    EXPECT_EQ(category.panels[1].elements[0].id, 59393);
    EXPECT_FALSE(category.panels[1].elements[0].IsLarge());
}

TEST(RibbonDefinitionFormat, RefusesWholeDocumentsOutsideTheVocabulary)
{
    // A valid panel, for the cases whose fault lies elsewhere in the document.
    std::string ok = Panel(Button("1", "a", 0, -1));
    // Well formed, only too deep.
    std::string deep;
    // Each round nests two more levels, ELEMENTS and ELEMENT, so the result is more than twice as
    // deep as kMaxRibbonXmlDepth and passes the limit whatever its value. The second loop closes
    // the tags in the reverse order.
    for (int i = 0; i < kMaxRibbonXmlDepth; ++i) deep += "<ELEMENTS><ELEMENT><ELEMENT_NAME>Button</ELEMENT_NAME>";
    for (int i = 0; i < kMaxRibbonXmlDepth; ++i) deep += "</ELEMENT></ELEMENTS>";
    // Number cases sit right at the limits: command 0 and 65536 surround the valid range, and
    // index -2 is one below the permitted -1. The two entity cases must be refused, not expanded.
    const struct {
        const char* what;
        std::string text;
    } kCases[] = {
        {"empty input", ""},
        {"not XML", "AFX_RIBBON"},
        {"truncated", Document(Category(ok)).substr(0, 200)},
        {"mismatched tag", Document(Category(ok) + "</PANEL>")},
        {"wrong root", "<RIBBON/>"},
        {"no bar", "<AFX_RIBBON><HEADER><VERSION>1</VERSION></HEADER></AFX_RIBBON>"},
        {"version 2", "<AFX_RIBBON><HEADER><VERSION>2</VERSION></HEADER><RIBBON_BAR/></AFX_RIBBON>"},
        {"second bar", "<AFX_RIBBON><RIBBON_BAR/><RIBBON_BAR/></AFX_RIBBON>"},
        {"unknown element", Document(Category(Panel(Button("1", "a", 0, -1, "<COLOR>red</COLOR>"))))},
        {"unknown kind", Document(Category(Panel("<ELEMENT><ELEMENT_NAME>Slider</ELEMENT_NAME></ELEMENT>")))},
        {"attribute", Document("<CATEGORY kind=\"x\"><ELEMENT_NAME>Category</ELEMENT_NAME></CATEGORY>")},
        {"entity expansion",
         "<?xml version=\"1.0\"?><!DOCTYPE AFX_RIBBON [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
         "<AFX_RIBBON><RIBBON_BAR/>&b;</AFX_RIBBON>"},
        {"external entity",
         "<?xml version=\"1.0\"?><!DOCTYPE AFX_RIBBON [<!ENTITY x SYSTEM \"/etc/passwd\">]><AFX_RIBBON>&x;</AFX_RIBBON>"},
        {"processing instruction", Document(Category(ok)) + "<?run now?>"},
        {"index not a number", Document(Category(Panel(
                                   "<ELEMENT><ELEMENT_NAME>Button</ELEMENT_NAME><INDEX_SMALL>1x</INDEX_SMALL></ELEMENT>")))},
        {"index below -1", Document(Category(Panel(Button("1", "a", -2, -1))))},
        {"command 0", Document(Category(Panel(Button("0", "a", 0, -1))))},
        {"command above 65535", Document(Category(Panel(Button("65536", "a", 0, -1))))},
        {"boolean", Document(Category(Panel(Button("1", "a", 0, -1, "<ALWAYS_LARGE>yes</ALWAYS_LARGE>"))))},
        {"text beside elements", Document(Category(Panel("stray" + Button("1", "a", 0, -1))))},
        {"separator with id",
         Document(Category(Panel("<ELEMENT><ELEMENT_NAME>Separator</ELEMENT_NAME><ID><VALUE>5</VALUE></ID></ELEMENT>")))},
        {"check button without id",
         Document(Category(Panel("<ELEMENT><ELEMENT_NAME>Button_Check</ELEMENT_NAME><TEXT>a</TEXT></ELEMENT>")))},
        {"twice the same part", Document(Category(Panel(Button("1", "a", 0, -1, "<TEXT>b</TEXT>"))))},
        {"nesting too deep", Document(Category(Panel("<ELEMENT><ELEMENT_NAME>Button</ELEMENT_NAME>" + deep + "</ELEMENT>")))},
    };
    for (const auto& c : kCases) {
        RibbonDefinition ribbon;
        // Starts with a category already present, so the check for emptiness also proves that a
        // refused parse clears what the caller passed in.
        ribbon.categories.emplace_back();
        std::string error;
        EXPECT_FALSE(Parse(c.text, ribbon, error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
        // This document could be refused for some other reason, so the message has to name the
        // depth.
        if (std::string(c.what) == "nesting too deep") {
            EXPECT_NE(error.find("deep"), std::string::npos) << error;
        }
        // Document() turns tooltips on ahead of the categories, so a true flag here would mean
        // that part of a refused document was kept.
        EXPECT_TRUE(ribbon.categories.empty() && !ribbon.enableTooltips) << c.what;
    }
}

TEST(RibbonDefinitionFormat, MissingResourceGivesAnEmptyDefinition)
{
    std::string error;
    // A library is made current first, so the first refusal comes from the missing resource 544
    // and not from a missing library. The second call, after SetResourceLibrary(nullptr), covers
    // that other case.
    ASSERT_TRUE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR, "layer.dll", error)) << error;
    RibbonDefinition ribbon;
    EXPECT_FALSE(LoadRibbonDefinition(544, ribbon, error));
    EXPECT_TRUE(ribbon.categories.empty());
    SetResourceLibrary(nullptr);
    EXPECT_FALSE(LoadRibbonDefinition(544, ribbon, error));
}

}  // namespace
