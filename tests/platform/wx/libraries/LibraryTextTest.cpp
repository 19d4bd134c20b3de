// The message formatter over the strings as both libraries hold them.
#include "LibraryTestSupport.h"
#include "platform/wx/ResourceText.h"

namespace {

using namespace libtest;

TEST(LibraryTexts, FormatterFillsTheLibraryStrings)
{
    const std::vector<MessageArg> frag = {7u, 2u, u"1 MB", u"2 MB", u"3 MB", u"12.5", u"4"};
    const struct {
        const char* library;
        uint32_t id;
        std::vector<MessageArg> args;
        const char* expected;
    } cases[] = {
        {"ENU", 357, {3, 4}, "3 deposits, 4 folders"},
        {"DEU", 357, {3, 4}, "3 Depots, 4 Ordner"},
        {"ENU", 477, {-1, 0u}, "-1 deposits, 0 categories"},
        {"DEU", 477, {12, 1}, "12 Depots, 1 Kategorien"},
        {"ENU", 540, frag,
         "Frag numbers:\t7 blocks\r\nGap Numbers:\t2 blocks\r\nFrag Size:\t1 MB\r\nGap Size:\t2 MB\t\r\n"
         "Allocated Size:\t3 MB\t\r\nFrag Rate:\t12.5%\t\r\nGap Rate:\t4%\t"},
        {"DEU", 540, frag,
         "Fragmente:\t7 Blöcke\r\nLücken:\t2 Blöcke\r\nFragmentgröße:\t1 MB\r\nLückengröße:\t2 MB\t\r\n"
         "Belegte Größe:\t3 MB\t\r\nFragmentierungsgrad:\t12.5%\t\r\nLückenanteil:\t4%\t"},
        // A typed insert given the wrong kind of argument renders empty, the others still fill.
        {"ENU", 357, {u"three", 4}, " deposits, 4 folders"},
        {"ENU", 540, {-7, 2u, u"1 MB", u"2 MB", u"3 MB", 5, u"4"},
         "Frag numbers:\t blocks\r\nGap Numbers:\t2 blocks\r\nFrag Size:\t1 MB\r\nGap Size:\t2 MB\t\r\n"
         "Allocated Size:\t3 MB\t\r\nFrag Rate:\t%\t\r\nGap Rate:\t4%\t"},
        // One pass: a name that holds a placeholder stays as it is.
        {"ENU", 401, {u"a%2b"}, "Create deposit a%2b or not ?"},
        {"DEU", 571, {u"a%2b", u"/tmp/x"},
         "Das im externen Programm geöffnete Depot \"a%2b\" wurde gelöscht, die Änderungen können nicht "
         "gespeichert werden. Bitte speichern Sie die Datei im externen Programm an anderer Stelle oder löschen "
         "Sie die Datei \"/tmp/x\" von Hand."},
        // A missing insert renders empty.
        {"ENU", 228, {}, "There is new version: , do you want download ?"},
        {"DEU", 357, {3}, "3 Depots,  Ordner"},
    };
    for (const auto& c : cases) {
        const Library& library = std::string(c.library) == "ENU" ? kLibraries[0] : kLibraries[1];
        if (!UseLibrary(library)) continue;
        EXPECT_EQ(std::string(FormatResString(c.id, c.args).utf8_str()), c.expected) << c.library << " string " << c.id;
    }
}

}  // namespace
