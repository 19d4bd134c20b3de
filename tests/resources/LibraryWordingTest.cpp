// What a user reads in both libraries as a whole: every text of every resource, gathered once, checked for
// script, for one German word per thing, and for a prompt behind every command a user can reach.
#include "LanguageLibraries.h"

#include "platform/ControlProperties.h"
#include "platform/DialogTemplate.h"
#include "platform/ResourceAccelerators.h"
#include "platform/ResourceMenu.h"
#include "platform/ResourceToolbar.h"
#include "resource.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

// One text with the resource it came from, which the failure messages print.
struct Text {
    std::string where;
    std::string utf8;
};

// Walks the menu tree depth first. A popup adds its caption and its children but no command
// number, and items with number 0 add no command either.
void AddMenuTexts(const std::vector<MenuTemplateItem>& items, const std::string& where, std::vector<Text>& out,
                  std::set<int>& commands)
{
    for (const MenuTemplateItem& item : items) {
        out.push_back({where, ResourceTextToUtf8(item.text)});
        if (item.IsPopup()) AddMenuTexts(item.items, where, out, commands);
        else if (item.id) commands.insert(item.id);
    }
}

// Every text of the library, and every command number its menus, toolbars, accelerators and ribbon offer.
struct Wording {
    std::vector<Text> texts;
    std::set<int> commands;

    // Reads the whole library in one pass and sorts the data by resource type. Parse failures are
    // reported with EXPECT, so they count against the test that asks for this wording first, and
    // the pass goes on with the next entry.
    explicit Wording(const CPeResourceReader& library)
    {
        for (const auto& [id, text] : library.AllStrings())
            texts.push_back({"string " + std::to_string(id), ResourceTextToUtf8(text)});
        for (const PeResourceEntry& entry : library.Entries()) {
            const std::string where = entry.type.ToString() + " " + entry.name.ToString();
            const auto data = library.Data(entry);
            std::string error;
            if (entry.type == ResourceId(kResourceMenu)) {
                std::vector<MenuTemplateItem> items;
                EXPECT_TRUE(ParseMenuTemplate(data, items, error)) << where << ": " << error;
                AddMenuTexts(items, where, texts, commands);
            } else if (entry.type == ResourceId(kResourceDialog)) {
                DialogTemplate dialog;
                EXPECT_TRUE(ParseDialogTemplate(data, dialog, error)) << where << ": " << error;
                texts.push_back({where, ResourceTextToUtf8(dialog.title)});
                // A title given as a number refers to another resource and holds no words to
                // check.
                for (const DialogTemplateItem& item : dialog.items)
                    if (!item.titleIsNumber) texts.push_back({where, ResourceTextToUtf8(item.title.name)});
            } else if (entry.type == ResourceId(kResourceToolbar)) {
                ToolbarLayout layout;
                EXPECT_TRUE(ParseToolbarLayout(data, layout, error)) << where << ": " << error;
                // Command 0 is a gap between buttons, not a command.
                for (uint16_t command : layout.commands)
                    if (command) commands.insert(command);
            } else if (entry.type == ResourceId(kResourceAccelerator)) {
                std::vector<AcceleratorEntry> keys;
                EXPECT_TRUE(ParseAcceleratorTable(data, keys, error)) << where << ": " << error;
                for (const AcceleratorEntry& key : keys) commands.insert(key.command);
            } else if (entry.type == ResourceId(kResourceDialogInit) || entry.type == ResourceId(u"TEXT")) {
                // The block is decoded whole as one text, without splitting it into records.
                texts.push_back({where, ResourceTextToUtf8(DecodeResourceText8(data.data(), data.size()))});
            } else if (entry.type == ResourceId(kResourceRibbon) || entry.type == ResourceId(kResourceRcData)) {
                // Both types are taken as XML text. The complete markup goes into the texts, tags
                // included, which is why the word check below has to tell tag names from wording.
                const std::string xml(data.begin(), data.end());
                texts.push_back({where, xml});
                // Picks the command numbers out of the markup: <VALUE>57600</VALUE> adds 57600.
                // Values that are not plain digits do not match and are passed over.
                static const std::regex value("<VALUE>([0-9]+)</VALUE>");
                for (std::sregex_iterator it(xml.begin(), xml.end(), value), end; it != end; ++it)
                    commands.insert(std::stoi((*it)[1]));
            }
        }
    }
};

const Wording& EnglishWording()
{
    // Built on the first call and then shared, so the tests do not parse the library again.
    static const Wording wording(EnglishLibrary());
    return wording;
}

const Wording& GermanWording()
{
    static const Wording wording(GermanLibrary());
    return wording;
}

// Code points of a text, pairing surrogates.
std::vector<char32_t> CodePoints(const std::string& utf8)
{
    // Goes through UTF-16, so characters above U+FFFF arrive as two units. D842 DFB7 becomes
    // 0x10000 + (0x42 << 10) + 0x3B7 = 0x20BB7. A high surrogate in last place has no partner and
    // is passed on as it stands.
    std::u16string units;
    EXPECT_TRUE(Utf8ToResourceText(utf8, units));
    std::vector<char32_t> out;
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size())
            out.push_back(0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[++i] - 0xDC00));
        else
            out.push_back(u);
    }
    return out;
}

// The ranges are inclusive and cover ideographs, kana, Hangul, CJK punctuation and full-width
// forms. Latin letters and umlauts lie far below the first one.
bool IsCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x303F) || (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x2FA1F);
}

TEST(LibraryWording, EnglishHoldsNoCjkCharacter)
{
    const Wording& english = EnglishWording();
    // A floor on the count, so that a library whose texts were not gathered cannot pass by having
    // nothing to check.
    ASSERT_GT(english.texts.size(), 500u);
    for (const Text& text : english.texts)
        for (char32_t c : CodePoints(text.utf8))
            EXPECT_FALSE(IsCjk(c)) << text.where << ": U+" << std::hex << uint32_t(c) << " in \"" << text.utf8 << "\"";
}

// The German library calls each thing by one name: the chosen term is used, the other spellings are not
// (compared case-sensitively as word starts, so "Zwischenablage" stays the clipboard).
TEST(LibraryWording, GermanCallsEachThingByOneName)
{
    // The other spellings are word beginnings that go into a regular expression: "Schlagw" catches
    // both "Schlagwort" and "Schlagwörter". A character with a special meaning there would need
    // escaping.
    const struct {
        const char* chosen;
        std::vector<const char*> others;
    } kTerms[] = {
        {"Depot", {"Ablage", "Deposit"}},
        {"Archiv", {"Tresor"}},
        {"Ordner", {"Verzeichnis"}},
        {"Tag", {"Schlagw", "Etikett"}},  // "Stichwörter" are IPTC keywords, not tags
        {"Kategorie", {"Rubrik"}},
    };
    const Wording& german = GermanWording();
    for (const auto& term : kTerms) {
        bool used = false;
        for (const Text& text : german.texts) {
            // The chosen term may stand anywhere, even inside a compound, and one text in the
            // library is enough.
            used = used || text.utf8.find(term.chosen) != std::string::npos;
            for (const char* other : term.others) {
                // The regular expression works on bytes, so the umlauts and ß are listed as their
                // UTF-8 bytes; a letter on the left means the match is inside a word. The signs <,
                // > and _ are excluded too, so " Ablage" is found but the tag "<Ablage>" is not.
                const std::regex wordStart(std::string("(^|[^A-Za-z\xC3\x84\xC3\x96\xC3\x9C\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F<>_])") + other);
                EXPECT_FALSE(std::regex_search(text.utf8, wordStart))
                    << text.where << " says \"" << other << "\" for \"" << term.chosen << "\": " << text.utf8.substr(0, 200);
            }
        }
        EXPECT_TRUE(used) << term.chosen;
    }
}

// Every command a menu, toolbar, accelerator or the ribbon offers has a status-bar prompt.
TEST(LibraryWording, EveryOfferedCommandHasAPrompt)
{
    const std::pair<const CPeResourceReader*, const Wording*> libraries[] = {
        {&EnglishLibrary(), &EnglishWording()}, {&GermanLibrary(), &GermanWording()}};
    for (const auto& [library, found] : libraries) {
        const Wording& wording = *found;
        ASSERT_GT(wording.commands.size(), 150u);
        for (int command : wording.commands) {
            // Commands below 0x8000 are not looked up. From there on the command number is also
            // the number of its prompt string: command 57600 needs string 57600.
            if (command < 0x8000) continue;
            std::u16string prompt;
            EXPECT_TRUE(library->FindString(static_cast<uint32_t>(command), prompt)) << "no prompt for " << command;
        }
    }
}

}  // namespace
