// One wxWidgets application for the whole test program.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/init.h>

namespace {

// A failed wxWidgets assertion fails the running test instead of opening a dialog.
void FailOnAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message)
{
    ADD_FAILURE_AT(file.utf8_str().data(), line) << function.utf8_str().data() << ": " << condition.utf8_str().data()
                                                 << " " << message.utf8_str().data();
}

class WxEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        static int argc = 1;
        static char name[] = "platform_wx_tests";
        static char* argv[] = {name, nullptr};
        wxSetAssertHandler(FailOnAssert);
        wxApp::SetInstance(new wxApp);
        ASSERT_TRUE(wxEntryStart(argc, argv)) << "no display";
        wxTheApp->CallOnInit();
        wxInitAllImageHandlers();
    }
    void TearDown() override { wxEntryCleanup(); }
};

const auto* g_environment = ::testing::AddGlobalTestEnvironment(new WxEnvironment);

}  // namespace
