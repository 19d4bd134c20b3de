// The ribbon definition of a language library (type 28): its XML read into a plain model that the
// wxWidgets builders turn into windows. The vocabulary is resources/ribbon-vocabulary.md.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

enum class RibbonElementKind { Button, CheckButton, Separator, Label, Group };

struct RibbonElement {
    RibbonElementKind kind = RibbonElementKind::Button;
    uint16_t id = 0;            // the command number; 0 when the element has none
    std::string idName;         // its symbol, when the definition names one
    std::u16string text;        // with "&" access keys
    std::u16string keys;        // key tip
    std::u16string menuKeys;    // key tip of a split button's drop-down part
    int smallIndex = -1;        // image in the owner's small (16 x 16) strip, -1 for none
    int largeIndex = -1;        // image in the owner's large (32 x 32) strip, -1 for none
    bool alwaysLarge = false;
    bool alwaysDescription = false;
    std::vector<RibbonElement> elements;  // a drop-down's menu, or a group's buttons

    bool IsLarge() const { return largeIndex >= 0 || alwaysLarge; }
};

struct RibbonImages {
    uint16_t smallBitmap = 0;  // 0 for none
    uint16_t largeBitmap = 0;
};

struct RibbonPanel {
    std::u16string name;
    std::u16string keys;
    std::vector<RibbonElement> elements;
};

struct RibbonCategory {
    std::u16string name;
    std::u16string keys;
    RibbonImages images;
    std::vector<RibbonPanel> panels;
};

struct RibbonRecentFileList {
    bool enabled = false;
    std::u16string label;
    int width = 0;
};

struct RibbonApplicationMenu {
    std::u16string name;
    RibbonImages images;
    std::vector<RibbonElement> elements;
    std::vector<RibbonElement> bottomElements;
    RibbonRecentFileList recentFileList;
};

struct RibbonQatItem {
    uint16_t id = 0;
    bool visible = true;
};

struct RibbonDefinition {
    bool enableTooltips = false;
    bool enableTooltipsDescription = false;
    bool enableKeys = false;
    bool enablePrintPreview = false;
    bool enableDrawUsingFont = false;
    bool hasMainButton = false;
    std::u16string mainButtonKeys;
    uint16_t mainButtonImage = 0;
    RibbonApplicationMenu applicationMenu;
    std::vector<RibbonQatItem> quickAccessItems;
    RibbonImages tabImages;
    std::vector<RibbonElement> tabElements;
    std::vector<RibbonCategory> categories;
};

// Elements nest at most this deep in the document; deeper documents are refused.
inline constexpr int kMaxRibbonXmlDepth = 32;
inline constexpr size_t kMaxRibbonXmlSize = 4u << 20;
inline constexpr size_t kMaxRibbonXmlElements = 100000;

// Reads the document into `out` (reset first). False with a reason for anything that is not exactly the
// vocabulary: malformed XML, an unknown or misplaced element, an attribute, a declaration of entities or
// a document type, a value that is not a number or TRUE/FALSE where one is expected. `out` is then empty.
bool ParseRibbonDefinition(std::span<const uint8_t> xml, RibbonDefinition& out, std::string& error);

// The definition with this number from the current library; false (and `out` empty) when the library
// lacks it or it does not parse.
bool LoadRibbonDefinition(uint16_t resourceId, RibbonDefinition& out, std::string& error);
