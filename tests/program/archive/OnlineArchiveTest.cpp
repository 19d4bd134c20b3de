// Opening an archive of the online-lock service in the running program: its password dialog with the service's
// captcha, against a fake service on loopback.
#include "ArchiveAppFixture.h"

#include <fstream>

#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include "FakeLockService.h"
#include "app/worker/WorkerHost.h"
#include "engine/volume/ArchiveCipher.h"
#include "ScreenShot.h"
#include "TestSettings.h"
#include "app/dialogs/OnlinePasswordDlg.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/PasswordNormalize.h"
#include "imaging/Picture.h"
#include "imaging/PngCodec.h"
#include "online/OnlineLockClient.h"
#include "online/ServiceSettings.h"
#include "resources/resource.h"

namespace {

// Lets the real program talk to a fake lock service: the settings installed in SetUp point at its
// loopback address, and a test changes single replies through m_service. A test first makes a
// closed archive with CreateOnlineArchive, then opens it through OpenWithDialog, whose callback
// plays the user inside the modal dialog. What the program said is read back from m_prompt, which
// gathers messages until a test clears it, so it is cleared between two openings that are judged
// apart.
class OnlineArchiveFixture : public ArchiveAppFixture {
protected:
    void SetUp() override
    {
        ArchiveAppFixture::SetUp();
        SetServiceSettings(MakeTestSettings(m_service.Url()));
    }
    // Undoes SetUp in reverse order. The fake service is a member and so outlives this call: the
    // settings that name its address are gone before it is.
    void TearDown() override
    {
        SetServiceSettings(nullptr);
        ArchiveAppFixture::TearDown();
    }

    // An archive of the online open type with `password`, closed.
    void CreateOnlineArchive(const char* name, const std::u16string& password)
    {
        // A file system of its own, not the program's, so the program has nothing open when the
        // test comes to open the archive.
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(Path16(name), kDefaultArchiveSize));
        OnlineLockClient client;
        // The client only borrows the volume; `fs` still owns it and, being declared first, is
        // destroyed after the client.
        client.m_volume = fs.volume.get();
        client.m_authType = kAuthOnlineOpen;
        ASSERT_TRUE(client.CheckConnect()) << client.m_lastError;
        ASSERT_TRUE(client.Create(NormalizePassword(password), std::string())) << client.m_lastError;
        ASSERT_TRUE(fs.Flush());
        ASSERT_TRUE(fs.Close());
    }
    // The count runs over all requests the fake has recorded so far, so a test takes it once
    // beforehand and checks the difference.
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
        // Queued before the open because OpenArchive does not return while the dialog is modal;
        // the dialog's own event loop then runs this call. It holds the locals by reference, so it
        // must have run before this function returns.
        wxTheApp->CallAfter([&] {
            if (COnlinePasswordDlg* dialog = FindModalDialog<COnlinePasswordDlg>()) {
                shown = true;
                inside(*dialog);
                // A callback that leaves early, as a failed ASSERT does, or that never closes the
                // dialog would otherwise leave OpenArchive waiting for ever.
                if (dialog->IsModal()) dialog->EndDialog(IDCANCEL);
            }
        });
        // Written only after the dialog has closed; inside the callback `opened` still has the
        // value the caller gave it.
        opened = OpenArchive(PathOf(name));
        Pump();  // the look for the dialog has run, also when none was shown
        return shown;
    }
    static void Type(COnlinePasswordDlg& dialog, const char* password, const char* code)
    {
        dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(IDC_ONLINE_PASSWORD))->SetValue(password);
        dynamic_cast<wxTextCtrl*>(dialog.GetDlgItem(IDC_ONLINE_CHECK_CODE))->SetValue(code);
    }

    // GoogleTest builds a new fixture for each test, so replies set with Answer do not reach the
    // next one.
    FakeLockService m_service;
};

}  // namespace

// Opens one archive three times: with the right code after a change of captcha, with a wrong code,
// and with Cancel. The archive is closed after the first, since the later checks expect nothing
// open.
TEST_F(OnlineArchiveFixture, TheCaptchaDialogGivesPasswordAndCheckCodeAndChangeCodeClearsThem)
{
    CreateOnlineArchive("online.cxa", u"pw");
    CPicture captcha;
    // Decoded here only to learn the picture's size, which the dialog's bitmap must match.
    ASSERT_TRUE(DecodePng(m_service.captchaPng.data(), m_service.captchaPng.size(), captcha, {}, nullptr));
    const size_t before = CaptchaRequests();
    bool opened = false;
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), LoadResString(IDS_INPUT_OPEN_PASSWORD));
        auto* image = dynamic_cast<wxStaticBitmap*>(dialog.GetDlgItem(IDC_ONLINE_CHECK_IMAGE));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->GetBitmap().GetSize(), wxSize(int(captcha.GetWidth()), int(captcha.GetHeight())));
        EXPECT_EQ(CaptchaRequests(), before + 1);
        // A new code empties what was typed for the old one.
        Type(dialog, "typed", "OLD1");
        // The checks that follow pump no events, so the new captcha must have been fetched and
        // both fields emptied by the time Click returns. The count goes from before + 1, for
        // showing the dialog, to before + 2.
        Click(dialog, IDC_ONLINE_CHANGE_CODE);
        EXPECT_EQ(CaptchaRequests(), before + 2);
        EXPECT_EQ(dialog.GetDlgItemText(IDC_ONLINE_PASSWORD), "");
        EXPECT_EQ(dialog.GetDlgItemText(IDC_ONLINE_CHECK_CODE), "");
        EXPECT_TRUE(dialog.IsModal());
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
    // `opened` was still true from the first opening, so false can only come from this one.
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

// Both replies have status 200, so the refusal must come from the body: once empty, once nine
// bytes that are no PNG. The archive is created before the replies are changed.
TEST_F(OnlineArchiveFixture, WithoutACaptchaTheDialogIsNotShownAndNothingOpens)
{
    CreateOnlineArchive("online.cxa", u"pw");
    for (const char* reply : {"HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n",
                              "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nnot a png"}) {
        SCOPED_TRACE(reply);
        m_service.Answer("getcaptcha", reply);
        m_prompt->asked.clear();
        bool opened = true;
        // Should a dialog appear after all, OpenWithDialog cancels it and returns true, so the
        // test fails here and does not hang.
        EXPECT_FALSE(OpenWithDialog("online.cxa", opened, [](COnlinePasswordDlg&) {}));
        EXPECT_FALSE(opened);
        EXPECT_FALSE(App().IsArchiveOpen());
        EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_CANNOT_GET_CAPTCHA)});
    }
}

namespace {

// The body is a valid PNG whatever the status, which lets a test vary the status alone.
std::string PngReply(int status, const CPicture& picture)
{
    std::vector<uint8_t> png;
    EncodePng(picture, png);
    return FakeHttpServer::Reply(status, std::string(png.begin(), png.end()), "Content-Type: image/png\r\n");
}

// Binary mode keeps the bytes as stored; a file that cannot be opened gives an empty string.
std::string FileBytes(const wxString& path)
{
    std::ifstream in(path.utf8_string(), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// An error page is no captcha, even when it carries a picture.
TEST_F(OnlineArchiveFixture, ACaptchaWithAnErrorStatusIsNoCaptcha)
{
    CreateOnlineArchive("online.cxa", u"pw");
    CPicture picture;
    // The fake's own captcha, known to decode, so the status is the only ground for refusing it.
    ASSERT_TRUE(DecodePng(m_service.captchaPng.data(), m_service.captchaPng.size(), picture, {}, nullptr));
    for (int status : {404, 500}) {
        SCOPED_TRACE(status);
        m_service.Answer("getcaptcha", PngReply(status, picture));
        m_prompt->asked.clear();
        bool opened = true;
        EXPECT_FALSE(OpenWithDialog("online.cxa", opened, [](COnlinePasswordDlg&) {}));
        EXPECT_FALSE(opened);
        EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_CANNOT_GET_CAPTCHA)});
    }
}

// A captcha whose background is transparent shows the dialog's own colour behind its glyphs, not black.
TEST_F(OnlineArchiveFixture, ATransparentCaptchaIsDrawnOverTheDialogsBackground)
{
    CreateOnlineArchive("online.cxa", u"pw");
    CPicture picture;
    ASSERT_TRUE(picture.Create(60, 20, 32));
    // Columns 0 to 9 are opaque red and the rest is fully transparent with black colour values.
    // RgbQuad lists blue first, so {0, 0, 200, 255} is the wxColour(200, 0, 0) expected below.
    for (uint32_t y = 0; y < 20; ++y)
        for (uint32_t x = 0; x < 60; ++x)
            picture.SetPixelColor(x, y, x < 10 ? RgbQuad{0, 0, 200, 255} : RgbQuad{0, 0, 0, 0});
    m_service.Answer("getcaptcha", PngReply(200, picture));
    bool opened = false;
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
        auto* image = dynamic_cast<wxStaticBitmap*>(dialog.GetDlgItem(IDC_ONLINE_CHECK_IMAGE));
        ASSERT_NE(image, nullptr);
        const wxImage shown = image->GetBitmap().ConvertToImage();
        ASSERT_EQ(shown.GetWidth(), 60);
        const wxColour background = dialog.GetBackgroundColour();
        // The pixel at x = 30 lies in the transparent part and would be black if alpha were
        // ignored; x = 5 lies in the red strip and must keep its colour.
        EXPECT_EQ(wxColour(shown.GetRed(30, 10), shown.GetGreen(30, 10), shown.GetBlue(30, 10)), background);
        EXPECT_EQ(wxColour(shown.GetRed(5, 10), shown.GetGreen(5, 10), shown.GetBlue(5, 10)), wxColour(200, 0, 0));
        SaveScreenShot("online-password-transparent-captcha");
        Click(dialog, IDCANCEL);
    }));
    EXPECT_FALSE(opened);
}

// The service may hand out any well-formed 32 bytes: a wrong key is the failed authentication, nothing opens and
// the file keeps every byte.
TEST_F(OnlineArchiveFixture, AWrongDataKeyFromTheServiceFailsTheAuthenticationAndChangesNothing)
{
    CreateOnlineArchive("online.cxa", u"pw");
    const std::string before = FileBytes(PathOf("online.cxa"));
    // The reply reports success and its 64 hex digits make a full 32-byte key, so the reply's form
    // gives no reason to refuse it; the key has to fail against the archive itself.
    m_service.Answer("authen_ol_open",
                     FakeHttpServer::Reply(200, FakeLockService::Json("SUCCESS", {{"contentkey", std::string(64, '7')}})));
    bool opened = true;
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
        Type(dialog, "pw", m_service.checkCode.c_str());
        Click(dialog, IDOK);
    }));
    EXPECT_FALSE(opened);
    EXPECT_FALSE(App().IsArchiveOpen());
    // A single message: the service gave no reason of its own here, unlike with a wrong check
    // code.
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_AUTHENTICATE_FAILED)});
    EXPECT_EQ(FileBytes(PathOf("online.cxa")), before);
}

// The German title is the longest; the dialog is wide enough for either language's title bar.
TEST_F(OnlineArchiveFixture, ThePasswordDialogIsWideEnoughForItsTitle)
{
    CreateOnlineArchive("online.cxa", u"pw");
    for (const char* language : {"English", "Germany"}) {
        SCOPED_TRACE(language);
        Stop();
        // The language is written while the program is stopped, so that the next Start comes up
        // with it. The service settings are then installed again, as in SetUp.
        WriteConfig(std::string("[Options]\nUILanguage=") + language + "\n");
        ASSERT_TRUE(Start());
        SetServiceSettings(MakeTestSettings(m_service.Url()));
        bool opened = false;
        EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
            const wxString title = LoadResString(IDS_INPUT_OPEN_PASSWORD);
            EXPECT_EQ(dialog.GetTitle(), title);
            // The title bar's font is not at hand, so the title is measured in the bold default
            // GUI font.
            wxFont font = wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT);
            font.MakeBold();
            int width = 0, height = 0;
            dialog.GetTextExtent(title, &width, &height, nullptr, nullptr, &font);
            // GetSize is the outer width. A title measuring 300 pixels needs a dialog of at least
            // 400 at normal scale, and FromDIP enlarges the 100 on denser displays.
            EXPECT_GE(dialog.GetSize().x, width + dialog.FromDIP(100)) << width;
            SaveScreenShot((std::string("online-password-title-") + language).c_str());
            Click(dialog, IDCANCEL);
        }));
    }
}

// The password of an online-protected archive changes like an offline one's, but its data key is the
// service's: the clusters stay as they are, and the service still hands out the key for the new password.
TEST_F(OnlineArchiveFixture, ThePasswordOfAnOnlineArchiveChangesAndItsDataKeyStays)
{
    CreateOnlineArchive("online.cxa", u"pw");
    // The check code is right each time, so the result depends on the password alone.
    auto openWith = [&](const char* password) {
        bool opened = false;
        EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
            Type(dialog, password, m_service.checkCode.c_str());
            Click(dialog, IDOK);
        }));
        return opened;
    };
    ASSERT_TRUE(openWith("pw"));
    const std::vector<uint8_t> content(50000, 0x5A);
    DepositInfo info;
    info.name = u"kept.bin";
    ASSERT_NE(Fs().CreateDepositEntry(u"\\kept.bin", info, 1), 0u);
    ASSERT_EQ(Fs().WriteDeposit(u"\\kept.bin", content.data(), content.size(), 0, false), content.size());
    ASSERT_TRUE(Fs().Flush());
    // A copy taken before the change, to compare with the key the volume holds afterwards.
    const std::string dataKey = Fs().volume->dataCipher->key;

    m_prompt->asked.clear();
    // Both answers are queued before the command, in the order the questions come: the old
    // password, then the new one.
    Answer(IDOK, "pw");
    Answer(IDOK, "new pw");
    ASSERT_TRUE(Command(ID_CHANGE_PASSWORD));
    // The change runs on a worker, so events are pumped while it works, up to the deadline. The
    // Pump after the loop handles what was still queued when the worker ended.
    for (const auto until = WaitDeadline(); App().Worker().IsBusy() && InTime(until);) {
        Pump();
        wxMilliSleep(5);
    }
    ASSERT_FALSE(App().Worker().IsBusy());
    Pump();
    EXPECT_EQ(m_prompt->Messages(), std::vector<wxString>{LoadResString(IDS_PASSWORD_CHANGED)});
    ArchiveHeader header;
    Fs().volume->GetHeader(header);
    EXPECT_EQ(header.authType, kAuthOnlineOpen);
    EXPECT_EQ(header.passwordEmpty, 0);
    // The new password becomes the header's key in its normalized form, and the superblock's
    // digest is the MD5 of that same form.
    EXPECT_EQ(Fs().volume->headerCipher->key, NormalizePassword(u"new pw"));
    EXPECT_EQ(Fs().volume->dataCipher->key, dataKey);
    ArchiveSuperblock superblock;
    ASSERT_TRUE(Fs().volume->GetSuperblock(superblock));
    EXPECT_EQ(superblock.PasswordDigest(), Md5Hex(NormalizePassword(u"new pw")));
    ASSERT_TRUE(Archives().CloseArchive());

    // The old password no longer opens it; the new one does, with what it held.
    EXPECT_FALSE(openWith("pw"));
    EXPECT_FALSE(App().IsArchiveOpen());
    ASSERT_TRUE(openWith("new pw"));
    std::vector<uint8_t> read;
    EXPECT_EQ(Fs().ReadDeposit(u"\\kept.bin", read), content.size());
    EXPECT_EQ(read, content);
}

// A captcha of any size shows whole: "Change Code" stands beside it, the OK row below it, and the dialog grows
// around them, also when "Change Code" brings a picture of another size.
TEST_F(OnlineArchiveFixture, TheDialogIsLaidOutAroundTheCaptchasOwnSize)
{
    CreateOnlineArchive("online.cxa", u"pw");
    // The pixels are left unset, as only the size matters. EXPECT is used because ASSERT cannot
    // stand in a lambda that returns a value.
    auto captcha = [](int width, int height) {
        CPicture picture;
        EXPECT_TRUE(picture.Create(uint32_t(width), uint32_t(height), 24));
        return PngReply(200, picture);
    };
    // The order makes the dialog both shrink and grow: widths go 200, 60, 320, 110 and heights 60,
    // 20, 26, 90.
    const wxSize sizes[] = {{200, 60}, {60, 20}, {320, 26}, {110, 90}};
    m_service.Answer("getcaptcha", captcha(sizes[0].x, sizes[0].y));
    bool opened = false;
    EXPECT_TRUE(OpenWithDialog("online.cxa", opened, [&](COnlinePasswordDlg& dialog) {
        for (size_t k = 0; k < std::size(sizes); ++k) {
            SCOPED_TRACE(k);
            // The first size came with the opening of the dialog; the later ones need a new reply
            // set before the click that fetches it.
            if (k > 0) {
                m_service.Answer("getcaptcha", captcha(sizes[k].x, sizes[k].y));
                Click(dialog, IDC_ONLINE_CHANGE_CODE);
            }
            wxWindow* image = dialog.GetDlgItem(IDC_ONLINE_CHECK_IMAGE);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->GetSize(), sizes[k]);
            // This rectangle starts at (0, 0), and a child's GetRect is relative to the same
            // client area, so the two can be compared directly.
            const wxRect client(dialog.GetClientSize());
            for (int id : {IDC_ONLINE_PASSWORD, IDC_ONLINE_CHECK_CODE, IDC_ONLINE_CHANGE_CODE, IDOK, IDCANCEL}) {
                const wxRect control = dialog.GetDlgItem(id)->GetRect();
                EXPECT_FALSE(control.Intersects(image->GetRect())) << id;
                EXPECT_TRUE(client.Contains(control)) << id;
            }
            EXPECT_TRUE(client.Contains(image->GetRect()));
            SaveScreenShot(("online-password-captcha-" + std::to_string(k)).c_str());
        }
        Click(dialog, IDCANCEL);
    }));
    EXPECT_FALSE(opened);
}
