/*
 * Checks how a UI language value leads to a library file, how that file is loaded and replaced as
 * the current library, and how texts stored in it are decoded. The loading test depends on its
 * order: it first makes the test library current, then shows that failed loads leave none.
 */
#include "FormatFixture.h"
#include "platform/ControlProperties.h"
#include "platform/LanguageLibrary.h"

namespace {

TEST(FormatLanguageLibrary, UiLanguageValuesNameTheirLibraries)
{
    // The match is exact: other case, a trailing blank or the near miss "German" gives an empty
    // file name.
    const struct {
        const char* value;
        const char* file;
    } cases[] = {
        {"English", "cofrixENU.dll"},       {"Germany", "cofrixDEU.dll"},   {"Chinese_Simple", "cofrixCHS.dll"},
        {"Vietnamese", "cofrixVNM.dll"},    {"German", ""},                 {"english", ""},
        {"ENGLISH", ""},                    {"", ""},                       {"English ", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(LanguageLibraryFileName(c.value), c.file) << c.value;
    ASSERT_EQ(std::size(kLanguageLibraryTable), 10u);
    EXPECT_STREQ(kLanguageLibraryTable[5].uiLanguage, "Germany");
}

TEST(FormatLanguageLibrary, LoadsOnlyFromTheGivenFolder)
{
    std::string error;
    ASSERT_TRUE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR, "layer.dll", error)) << error;
    EXPECT_EQ(LoadResourceText(126), u"Rename");
    // An id without a text gives an empty string, the same result as having no library at all.
    EXPECT_EQ(LoadResourceText(127), u"");
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(LoadResourceData(kResourceDialog, IDD_FIXTURE, bytes));
    EXPECT_FALSE(bytes.empty());

    // A failed load still releases the earlier library.
    EXPECT_FALSE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR, "cofrixCHS.dll", error));
    EXPECT_EQ(GetResourceLibrary(), nullptr);
    EXPECT_EQ(LoadResourceText(126), u"");
    EXPECT_FALSE(LoadResourceData(kResourceDialog, IDD_FIXTURE, bytes));

    // A folder of "." or an empty one is refused, and so is a file name that holds a folder part
    // or is "..".
    EXPECT_FALSE(LoadLanguageLibraryFile(".", "layer.dll", error));
    EXPECT_FALSE(LoadLanguageLibraryFile("", "layer.dll", error));
    EXPECT_FALSE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR "/..", "fixture/layer.dll", error));
    EXPECT_FALSE(LoadLanguageLibraryFile(LAYER_FIXTURE_DIR, "..", error));
    EXPECT_EQ(GetResourceLibrary(), nullptr);
}

TEST(FormatLanguageLibrary, ControlPropertiesAndEightBitTexts)
{
    auto props = ParseControlProperties(u"<MFCLink_Url>http://a/</MFCLink_Url><MFCLink_Tooltip></MFCLink_Tooltip>"
                                        u"<Open>never closed");
    // The empty tooltip counts as an entry and the unclosed tag does not. The size is checked
    // before the lookups because operator[] would add a missing key.
    EXPECT_EQ(props.size(), 2u);
    EXPECT_EQ(props[u"MFCLink_Url"], u"http://a/");
    EXPECT_EQ(props[u"MFCLink_Tooltip"], u"");

    // The text ends at the zero byte, so the 'x' after it must not appear.
    const uint8_t utf8[] = {'G', 'r', 0xC3, 0xBC, 0xC3, 0x9F, 'e', 0, 'x'};
    EXPECT_EQ(DecodeResourceText8(utf8, sizeof utf8), u"Grüße");
    // 0xFC cannot start a UTF-8 sequence, so the whole text is read as Windows-1252, where 0x80 is
    // the euro sign.
    const uint8_t cp1252[] = {'G', 'r', 0xFC, 0xDF, 'e', ' ', 0x80};
    EXPECT_EQ(DecodeResourceText8(cp1252, sizeof cp1252), u"Grüße €");
    // C0 AF is an overlong UTF-8 spelling of '/'. It must not decode to a slash, so both bytes
    // come back as Windows-1252 characters.
    const uint8_t overlong[] = {0xC0, 0xAF};
    EXPECT_EQ(DecodeResourceText8(overlong, sizeof overlong), u"\u00C0\u00AF");
}

}  // namespace
