// Opening an archive of the online-lock service in the running program: its password dialog with the service's
// captcha, against a fake service on loopback.
#include "ArchiveAppFixture.h"

#include <wx/statbmp.h>
#include <wx/textctrl.h>

#include "FakeLockService.h"
#include "ScreenShot.h"
#include "TestSettings.h"
#include "app/dialogs/OnlinePasswordDlg.h"
#include "engine/ArchiveFileSystem.h"
#include "engine/ArchiveVolume.h"
#include "engine/PasswordNormalize.h"
#include "imaging/Picture.h"
#include "imaging/PngCodec.h"
#include "online/OnlineLockClient.h"
#include "online/ServiceSettings.h"
#include "resources/resource.h"

namespace {

// Runs the program against a fake lock service that lives as long as the test. The settings are
// pointed at it after the base set-up and withdrawn before the base tear-down.
class OnlineArchiveFixture : public ArchiveAppFixture {
protected:
    void SetUp() override
    {
        ArchiveAppFixture::SetUp();
        SetServiceSettings(MakeTestSettings(m_service.Url()));
    }
    void TearDown() override
    {
        // The settings carry the address of m_service, so they are dropped while that member still
        // exists and cannot reach into a later test.
        SetServiceSettings(nullptr);
        ArchiveAppFixture::TearDown();
    }

    // An archive of the online open type with `password`, closed.
    void CreateOnlineArchive(const char* name, const std::u16string& password)
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(Path16(name), kDefaultArchiveSize));
        OnlineLockClient client;
        // The client works on the volume owned by fs through a plain pointer, so fs has to stay
        // alive and open while the client uses it.
        client.m_volume = fs.volume.get();
        client.m_authType = kAuthOnlineOpen;
        ASSERT_TRUE(client.CheckConnect()) << client.m_lastError;
        // The connection check comes first, and the password is stored in its normalised form,
        // while the dialog tests type it as plain text.
        ASSERT_TRUE(client.Create(NormalizePassword(password), std::string())) << client.m_lastError;
        ASSERT_TRUE(fs.Flush());
        ASSERT_TRUE(fs.Close());
    }
    // Requests pile up in the service during a test, so callers take the count beforehand and
    // compare against it.
    size_t CaptchaRequests() const
    {
        size_t n = 0;
        for (const RecordedRequest& request : m_service.Requests())
            if (request.target.find("action=getcaptcha") != std::string::npos) ++n;
        return n;
    }
    // Runs `inside` in the password dialog the open shows; true when the dialog was shown.
    bool OpenWithDialog(const char* name, bool& opened, std::function<void(COnlinePasswordDlg&)> inside)
    {
        bool shown = false;
        // OpenArchive does not return while the dialog is modal. The look for the dialog is
        // therefore queued before the call and runs from the dialog's own event loop.
        wxTheApp->CallAfter([&] {
            if (COnlinePasswordDlg* dialog = FindModalDialog<COnlinePasswordDlg>()) {
                shown = true;
                inside(*dialog);
                // If the callback left the dialog open, for instance because an ASSERT returned
                // from it early, the dialog is cancelled here. Otherwise OpenArchive would wait
                // for ever.
                if (dialog->IsModal()) dialog->EndDialog(IDCANCEL);
            }
        });
        opened = OpenArchive(PathOf(name));
        // The queued call holds references to locals of this method, so it must not stay pending
        // after the return.
        Pump();  // the look for the dialog has run, also when none was shown
        return shown;
    }
    static void Type(COnlinePasswordDlg& dialog, const char* password, const char* code)
    {
        dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(IDC_ONLINE_PASSWORD))->SetValue(password);
        dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(IDC_ONLINE_CHECK_CODE))->SetValue(code);
    }

    FakeLockService m_service;
};

}  // namespace

TEST_F(OnlineArchiveFixture, TheCaptchaDialogGivesPasswordAndCheckCodeAndChangeCodeClearsThem)
{
    CreateOnlineArchive("online.cxa", u"pw");
    CPicture captcha;
    // The service's picture is decoded here separately to get the size that the dialog's image
    // must have.
    ASSERT_TRUE(DecodePng(m_service.captchaPng.data(), m_service.captchaPng.size(), captcha, {}, nullptr));
    const size_t before = CaptchaRequests();
    bool opened = false;
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), LoadResString(IDS_INPUT_OPEN_PASSWORD));
        auto* image = dynamic_cast<wxStaticBitmap*>(dialog.GetDlgItem(IDC_ONLINE_CHECK_IMAGE));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetBitmap().GetSize(), wxSize(int(captcha.GetWidth()), int(captcha.GetHeight())));
        // Showing the dialog fetches exactly one captcha, and each press of the change button
        // fetches one more.
        EXPECT_EQ(CaptchaRequests(), before + 1);
        // A new code empties what was typed for the old one.
        Type(dialog, "typed", "OLD1");
        Click(dialog, IDC_ONLINE_CHANGE_CODE);
        EXPECT_EQ(CaptchaRequests(), before + 2);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_ONLINE_PASSWORD), "");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_ONLINE_CHECK_CODE), "");
        EXPECT_TRUE(dialog.IsModal());
        // This is the code the fake service accepts, and both fields are typed anew because the
        // change of code has emptied them.
        Type(dialog, "pw", m_service.checkCode.c_str());
        SaveScreenShot("online-password");
        Click(dialog, IDOK);
    }));
    EXPECT_TRUE(opened);
    EXPECT_TRUE(m_prompt->Messages().empty());
    EXPECT_TRUE(Fs().IsOpen());
    EXPECT_NE(Frame().GetTitle().Find("online.cxa"), wxNOT_FOUND) << Frame().GetTitle();
    ASSERT_TRUE(Archives().CloseArchive());

    // A wrong check code: the service's reason, then the failure; nothing open.
    m_prompt->asked.clear();
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
        Type(dialog, "pw", "XXXX");
        Click(dialog, IDOK);
    }));
    // The dialog is not offered again after a wrong code: this one attempt ends the open with two
    // messages in this order.
    EXPECT_FALSE(opened);
    EXPECT_FALSE(App().IsArchiveOpen());
    EXPECT_EQ(m_prompt->Messages(),
              (std::vector<wxString>{LoadResString(IDS_WRONG_CHECK_CODE), LoadResString(IDS_AUTHENTICATE_FAILED)}));

    // Cancel ends the open without a word.
    m_prompt->asked.clear();
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) { Click(dialog, IDCANCEL); }));
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_prompt->Messages().empty());
}

TEST_F(OnlineArchiveFixture, WithoutACaptchaTheDialogIsNotShownAndNothingOpens)
{
    CreateOnlineArchive("online.cxa", u"pw");
    // Both replies have status 200, so the failure has to be noticed from the body: once it is
    // empty, once it is nine bytes that do not decode as a picture.
    for (const char* reply : {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
                              "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nnot a png"}) {
        SCOPED_TRACE(reply);
        m_service.Answer("getcaptcha", reply);
        m_prompt->asked.clear();
        // Starting from true shows that the open itself reports the failure, as the variable would
        // otherwise keep its value.
        bool opened = true;
        EXPECT_FALSE(OpenWithDialog("online.cxa", opened, [](COnlinePasswordDlg&) {}));
        EXPECT_FALSE(opened);
        EXPECT_FALSE(App().IsArchiveOpen());
        EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_CANNOT_GET_CAPTCHA)});
    }
}
