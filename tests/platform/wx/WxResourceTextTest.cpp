/*
 * Checks text lookup and formatting against the fixture library, then the choice of language at
 * start-up and how its failures are told.
 */
#include "WxTestSupport.h"
#include "platform/wx/LanguageStartup.h"
#include "platform/wx/ResourceText.h"

namespace {

TEST(WxResourceText, StringsPromptsAndFormatting)
{
    UseLayerFixture();
    EXPECT_EQ(LoadResString(126), "Rename");
    // A missing string reads as empty.
    EXPECT_EQ(LoadResString(999), "");
    EXPECT_EQ(LoadPromptStatus(32915), "Show next deposit");
    EXPECT_EQ(LoadPromptTooltip(32915), "Next");
    EXPECT_EQ(FormatResString(357, {3, 4}), wxString::FromUTF8("3 deposits， 4 folders"));
    // Inserted text is not scanned again: the %2 inside the first argument stays, and only the
    // pattern's own %2 becomes "b".
    EXPECT_EQ(FormatText("%1 / %2", {WxArg(wxString::FromUTF8("ä%2")), WxArg("b")}), wxString::FromUTF8("ä%2 / b"));
}

TEST(WxResourceText, LanguageChoiceAtStartup)
{
    wxString reported;
    SetLanguageLoadFailureReporter([&](const wxString& text) { reported = text; });
    EXPECT_EQ(LoadUiLanguageLibrary("German", LAYER_FIXTURE_DIR), LanguageLoadResult::UnknownLanguage);
    EXPECT_EQ(LoadUiLanguageLibrary("english", LAYER_FIXTURE_DIR), LanguageLoadResult::UnknownLanguage);
    // An unknown language name shows only in the result; the reporter is called when a library
    // fails to load.
    EXPECT_TRUE(reported.empty());
    EXPECT_EQ(LoadUiLanguageLibrary("Chinese_Simple", LAYER_FIXTURE_DIR), LanguageLoadResult::LoadFailed);
    EXPECT_EQ(reported, "Load language resource fail: cofrixCHS.dll");
    EXPECT_EQ(LoadResString(126), "");  // start-up goes on without texts
    // The reporter refers to a local variable, so it must be removed before the test returns.
    SetLanguageLoadFailureReporter(nullptr);
    EXPECT_EQ(GetProgramDataFolder(), COFRIX_DATA_DIR);  // this test runs from the build tree
}

}  // namespace
