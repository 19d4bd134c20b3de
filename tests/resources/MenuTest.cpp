/*
 * Holds the menus and accelerator tables of both libraries against fixed expectations and against
 * each other. Menus are parsed anew for each use and then reduced to counts, to a language-free
 * shape string or to a flat list of texts, depending on what is compared. The shortcut test joins
 * the two resource kinds: it turns the key named in a menu text back into flags and a key code,
 * and looks up which command the main table binds to it.
 */
#include "LanguageLibraries.h"

#include "platform/ResourceAccelerators.h"
#include "platform/ResourceMenu.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// The menus that the loops below visit. The last test compares the length of this list with the
// number of menus in each library, so a menu added to the resources must be added here too.
const uint16_t kMenus[] = {118, 119, 128, 129, 142, 173, 174, 200, 201, 511, 512, 513, 514, 515, 516, 560};

// Problems are recorded with EXPECT and the items are returned anyway, so a broken menu shows up
// as a failure here and usually as a second one in the caller.
std::vector<MenuTemplateItem> Menu(const CPeResourceReader& library, uint16_t id) {
    std::vector<MenuTemplateItem> items;
    std::string error;
    std::span<const uint8_t> bytes = library.Bytes(kResourceMenu, id);
    EXPECT_FALSE(bytes.empty()) << "menu " << id;
    EXPECT_TRUE(ParseMenuTemplate(bytes, items, error)) << "menu " << id << ": " << error;
    return items;
}

std::vector<AcceleratorEntry> Accelerators(const CPeResourceReader& library, uint16_t id) {
    std::vector<AcceleratorEntry> entries;
    std::string error;
    EXPECT_TRUE(ParseAcceleratorTable(library.Bytes(kResourceAccelerator, id), entries, error)) << id << ": " << error;
    return entries;
}

// Expected values are written in field order: Counts{38, 9, 10, 0} means 38 commands, 9
// separators, 10 popups and nothing checked.
struct Counts {
    int commands = 0, separators = 0, popups = 0, checked = 0;
    bool operator==(const Counts&) const = default;
};

// Adds to the counts it is given and recurses into popups, so the caller must start from a zeroed
// Counts. A popup is not counted as a command, but its check mark would count.
void Count(const std::vector<MenuTemplateItem>& items, Counts& counts) {
    for (const MenuTemplateItem& item : items) {
        if (item.IsPopup()) {
            ++counts.popups;
            Count(item.items, counts);
        } else if (item.IsSeparator()) {
            ++counts.separators;
        } else {
            ++counts.commands;
        }
        counts.checked += item.IsChecked();
    }
}

// The shape of a menu without its texts: what both languages must share.
std::string Shape(const std::vector<MenuTemplateItem>& items) {
    // Each item ends in a semicolon, a popup puts its items in brackets and a checked command gets
    // a star. A popup with the checked command 33000, a separator and 33002 becomes
    // "[33000*;-;33002;];".
    std::string out;
    for (const MenuTemplateItem& item : items) {
        if (item.IsPopup())
            out += "[" + Shape(item.items) + "]";
        else
            out += item.IsSeparator() ? "-" : std::to_string(item.id) + (item.IsChecked() ? "*" : "");
        out += ";";
    }
    return out;
}

TEST(Menus, FrameMenusHaveTheirItemsSeparatorsAndPopups) {
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        Counts mainframe, document;
        Count(Menu(*library, IDR_MAINFRAME), mainframe);
        Count(Menu(*library, IDR_DOCUMENT_TYPE), document);
        EXPECT_EQ(mainframe, (Counts{38, 9, 10, 0}));
        EXPECT_EQ(document, (Counts{97, 27, 12, 0}));
        // size() counts the top-level entries alone, while the popup counts above include nested
        // ones.
        EXPECT_EQ(Menu(*library, IDR_MAINFRAME).size(), 5u);
        EXPECT_EQ(Menu(*library, IDR_DOCUMENT_TYPE).size(), 7u);
    }
}

TEST(Menus, BothLibrariesShareEveryMenuItsCommandsAndCheckMarks) {
    for (uint16_t id : kMenus) EXPECT_EQ(Shape(Menu(EnglishLibrary(), id)), Shape(Menu(GermanLibrary(), id))) << id;
    // Literal shapes pin the English menus down as well; the comparison above would also pass if
    // both languages had the same wrong items.
    EXPECT_EQ(Shape(Menu(EnglishLibrary(), IDR_VIEW_TYPE_POPUP)), "[32773*;32775;59410;59411;];");
    EXPECT_EQ(Shape(Menu(EnglishLibrary(), IDR_SORT_POPUP)), "[33000*;33002;33001;33003;];");
    // The deposit menu's "New" ends with a separator, and two separators follow it.
    EXPECT_NE(Shape(Menu(EnglishLibrary(), IDR_DEPOSIT_POPUP)).find("-;[33102;-;];-;33104;"), std::string::npos);
    EXPECT_EQ(Menu(EnglishLibrary(), IDR_PICTURE_POPUP)[0].items.size(), 20u);
}

// Adds each item's text in menu order, captions and separators included. It recurses without
// asking for a popup, since an empty item list ends the descent.
void CollectTexts(const std::vector<MenuTemplateItem>& items, std::vector<std::u16string>& texts) {
    for (const MenuTemplateItem& item : items) {
        texts.push_back(item.text);
        CollectTexts(item.items, texts);
    }
}

TEST(Menus, TextsAreInTheLibraryLanguage) {
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        std::vector<std::u16string> texts;
        for (uint16_t id : kMenus) CollectTexts(Menu(*library, id), texts);
        for (const std::u16string& text : texts)
            EXPECT_TRUE(std::none_of(text.begin(), text.end(), [](char16_t c) { return c >= 0x2E80 && c <= 0xFFEF; }))
                << ResourceTextToUtf8(text);
    }
    // The path is the third top-level menu, its first entry, which is itself a popup, and the
    // first entry in that.
    EXPECT_EQ(Menu(EnglishLibrary(), IDR_MAINFRAME)[2].items[0].items[0].text, u"<Placeholder>");
    EXPECT_EQ(Menu(GermanLibrary(), IDR_MAINFRAME)[2].items[0].items[0].text, u"<Platzhalter>");
    EXPECT_EQ(Menu(GermanLibrary(), IDR_MAINFRAME)[0].text, u"&Datei");
}

// Flags and key code together identify a shortcut. The ordering lets it serve as a map key.
struct Key {
    uint16_t flags;
    uint16_t key;
    bool operator<(const Key& o) const { return std::tie(flags, key) < std::tie(o.flags, o.key); }
};

// The key a shortcut text names, in either language's spelling.
bool ParseShortcut(std::string text, Key& key) {
    // Starts with the two flags that the main table's entries carry, because the map lookup
    // compares flags exactly. Without them no parsed shortcut would be found.
    key = {kAccelVirtualKey | kAccelNoInvert, 0};
    for (;;) {
        size_t plus = text.find('+');
        // A plus sign in last place is the key itself, not a separator. "Ctrl++" first loses
        // "Ctrl+", and the remaining "+" ends the loop and is looked up as a name.
        if (plus == std::string::npos || plus + 1 == text.size()) break;
        std::string modifier = text.substr(0, plus);
        if (modifier == "Ctrl" || modifier == "Strg")
            key.flags |= kAccelControl;
        else if (modifier == "Shift" || modifier == "Umschalt")
            key.flags |= kAccelShift;
        else if (modifier == "Alt")
            key.flags |= kAccelAlt;
        else
            return false;
        text.erase(0, plus + 1);
    }
    // Values are virtual-key codes, with both languages in one table. The signs "/", "+" and "-"
    // stand for the numeric keypad keys. A menu text that names another key needs an entry here.
    static const std::map<std::string, uint16_t> names = {
        {"Page Up", 0x21}, {"Bild auf", 0x21}, {"Page Down", 0x22}, {"Bild ab", 0x22}, {"Del", 0x2E}, {"Entf", 0x2E},
        {"/", 0x6F}, {"+", 0x6B}, {"-", 0x6D}, {"F1", 0x70}, {"F3", 0x72}, {"Enter", 0x0D}, {"Eingabe", 0x0D}};
    // Virtual-key codes of letters equal their upper-case ASCII codes, so 'C' serves as both.
    if (text.size() == 1 && text[0] >= 'A' && text[0] <= 'Z') {
        key.key = static_cast<uint16_t>(text[0]);
        return true;
    }
    auto it = names.find(text);
    if (it == names.end()) return false;
    key.key = it->second;
    return true;
}

// Returns void because ASSERT_TRUE requires it. An unreadable shortcut ends the check of the
// current item list, while the calling level goes on with its next item.
void CheckShortcuts(const std::vector<MenuTemplateItem>& items, const std::map<Key, uint16_t>& bound, uint16_t menu) {
    for (const MenuTemplateItem& item : items) {
        if (item.IsPopup()) {
            CheckShortcuts(item.items, bound, menu);
            continue;
        }
        std::string text = ResourceTextToUtf8(item.text);
        size_t tab = text.find('\t');
        // The shortcut is whatever follows the tab. Items without one promise no key and are
        // skipped.
        if (tab == std::string::npos) continue;
        Key key;
        ASSERT_TRUE(ParseShortcut(text.substr(tab + 1), key)) << "menu " << menu << ": " << text;
        auto it = bound.find(key);
        EXPECT_TRUE(it != bound.end() && it->second == item.id)
            << "menu " << menu << ": \"" << text << "\" names a key that does not send " << item.id;
    }
}

TEST(Menus, ShortcutTextsNameTheKeysTheMainAcceleratorsBind) {
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        // Keyed by shortcut, not by command, since one command can have several keys: Ctrl+C and
        // Ctrl+Insert both send 57634, and a menu text may name either.
        std::map<Key, uint16_t> bound;
        for (const AcceleratorEntry& entry : Accelerators(*library, IDR_MAINFRAME))
            bound[{entry.flags, entry.key}] = entry.command;
        for (uint16_t id : kMenus) CheckShortcuts(Menu(*library, id), bound, id);
    }
}

TEST(Accelerators, TablesHoldTheirEntries) {
    // Each row below is flags, key code and command. The vectors are compared in order, so the
    // order of rows matters as well as their content.
    const uint16_t V = kAccelVirtualKey | kAccelNoInvert, C = kAccelControl, S = kAccelShift, A = kAccelAlt;
    const std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> mainframe = {
        {V | C, 'C', 57634},   {V | C, 0x2D, 57634}, {V | S, 0x2E, 57635}, {V | C, 'X', 57635},
        {V | C, 'V', 57637},   {V | S, 0x2D, 57637}, {V | A, 0x08, 57643}, {V | C, 'Z', 57643},
        {V | C, 'N', 57600},   {V | C, 'O', 57601},  {V | C, 'P', 57607},  {V | C, 'S', 57603},
        {V | C | S, 'S', 57604},
        {V, 0x70, 57670},      {V, 0x22, 32915},     {V, 0x75, 57680},     {V | S, 0x75, 57681},
        {V, 0x21, 32926},      {V | C, 0x27, 33030}, {V, 0x6F, 32788},     {V | C, 0x25, 33029},
        {V, 0x6B, 32786},      {V, 0x6D, 32787},     {V | C, 'D', 33031}};
    const std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> small = {
        {V, 0x1B, 33038}, {V | C, 'N', 57600}, {V | C, 'O', 57601}, {V | C, 'P', 57607},
        {V | C, 'S', 57603}, {V, 0x75, 57680}, {V | S, 0x75, 57681}, {V, 0x70, 57670}};
    auto flat = [](const std::vector<AcceleratorEntry>& entries) {
        std::vector<std::tuple<uint16_t, uint16_t, uint16_t>> out;
        for (const AcceleratorEntry& e : entries) out.emplace_back(e.flags, e.key, e.command);
        return out;
    };
    for (const CPeResourceReader* library : {&EnglishLibrary(), &GermanLibrary()}) {
        EXPECT_EQ(flat(Accelerators(*library, IDR_MAINFRAME)), mainframe);
        EXPECT_EQ(flat(Accelerators(*library, IDR_INPLACE_ACCEL)), small);
        EXPECT_EQ(flat(Accelerators(*library, IDR_DEPOSIT_DIALOG_ACCEL)), small);
        // Together with the three lookups above this shows that a library has no further
        // accelerator table.
        EXPECT_EQ(library->Names(kResourceAccelerator).size(), 3u);
        EXPECT_EQ(library->Names(kResourceMenu).size(), std::size(kMenus));
    }
}

}  // namespace
