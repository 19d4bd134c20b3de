// The check for a newer version in the running program, against a fake web service on loopback named by the
// settings file: on request (Check Version) and at start-up, when the last check is old enough.
#include "AppTestEnvironment.h"

#include <mutex>

#include <wx/utils.h>

#include "FakeHttpServer.h"
#include "app/settings/AppSettings.h"
#include "app/settings/OnlineServiceSettings.h"
#include "app/shell/VersionCheck.h"
#include "engine/base/WideString.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

constexpr char kPingPath[] = "/wp-json/cfx/v2/ping";
constexpr char kCheckPath[] = "/wp-json/cfx/v2/version/check";

std::string VersionJson(bool newer, bool mandatory)
{
    return std::string("{\"version\":{\"version\":\"9.1.0.7\",\"release_notes\":\"notes\",\"mandatory\":") +
           (mandatory ? "true" : "false") + ",\"newverexist\":" + (newer ? "true" : "false") +
           ",\"download_url\":\"https://www.talwick.com/download\"}}";
}

class VersionCheckFixture : public AppFixture {
protected:
    // The settings file before a start: the fake's address and, when given, the time of the last check.
    void WriteSettings(const time_t* lastCheck)
    {
        CAppSettings settings(ConfigFile().string());
        settings.Store().WriteString(kOnlineServicesSection, u"WebServiceAddress", Utf8ToUtf16(m_web.Url()));
        if (lastCheck) settings.WriteLastCheckTime(*lastCheck);
        ASSERT_TRUE(settings.Store().Flush());
    }
    void Reply(int status, const std::string& body)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_status = status;
        m_body = body;
    }
    // Lets the check's thread deliver; bounded, so a check that never ends fails the test instead of hanging.
    void WaitForCheck()
    {
        for (const auto until = WaitDeadline(); App().IsStartupCheckRunning() && InTime(until);) {
            Pump();
            wxMilliSleep(25);
        }
        Pump();
        EXPECT_FALSE(App().IsStartupCheckRunning());
    }
    size_t Requests(const std::string& path) const
    {
        size_t n = 0;
        for (const RecordedRequest& request : m_web.Requests()) n += request.target == path;
        return n;
    }
    time_t StoredLastCheck()
    {
        CAppSettings settings(ConfigFile().string());
        return settings.LastCheckTime(0);
    }

    std::mutex m_lock;
    int m_status = 200;
    std::string m_body = VersionJson(false, false);
    FakeHttpServer m_web{[this](const RecordedRequest& request, size_t) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (request.target == kPingPath) return FakeHttpServer::Reply(200, "{}");
        return FakeHttpServer::Reply(m_status, m_body);
    }};
};

TEST_F(VersionCheckFixture, CheckVersionAsksForANewerVersionAndSaysWhenThereIsNone)
{
    const time_t recent = std::time(nullptr) - 60;
    WriteSettings(&recent);
    ASSERT_TRUE(Start());
    ASSERT_EQ(m_web.Requests().size(), 0u);  // the last check is recent: none at start-up
    const wxString newer = FormatResString(IDS_NEW_VERSION_PROMPT, {WxArg(wxString("9.1.0.7"))});
    const wxString latest = LoadResString(IDS_LATEST_VERSION);
    ASSERT_FALSE(newer.empty());
    struct Case {
        const char* name;
        int status;
        std::string body;
        std::vector<wxString> messages;
    };
    const Case cases[] = {
        {"newer", 200, VersionJson(true, false), {newer}},
        {"newer and mandatory", 200, VersionJson(true, true), {newer}},
        {"none newer", 200, VersionJson(false, false), {latest}},
        {"no version named", 200, "{\"version\":null}", {latest}},
        {"check refused", 500, VersionJson(true, true), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reply(c.status, c.body);
        m_prompt->asked.clear();
        const size_t checks = Requests(kCheckPath);
        ASSERT_TRUE(Command(ID_CHECK_VERSION));
        WaitForCheck();
        EXPECT_EQ(Requests(kCheckPath), checks + 1);
        EXPECT_EQ(m_prompt->Messages(), c.messages);
    }
    // A check on request leaves the time of the start-up check alone.
    EXPECT_EQ(StoredLastCheck(), recent);
}

TEST_F(VersionCheckFixture, StartUpChecksWhenTheLastCheckIsOlderThan31Days)
{
    // The message as the library words it; the library is loaded by a start.
    ASSERT_TRUE(Start());
    const wxString newer = FormatResString(IDS_NEW_VERSION_PROMPT, {WxArg(wxString("9.1.0.7"))});
    ASSERT_FALSE(newer.empty());
    Stop();
    struct Case {
        const char* name;
        bool hasLastCheck;
        int64_t ago;  // of the last check, before the case starts
        int status;
        std::string body;
        size_t requests;  // ping and check
        std::vector<wxString> messages;
        bool stored;  // the time of this start was written
    };
    const Case cases[] = {
        {"first start", false, 0, 200, VersionJson(true, true), 0, {}, true},
        // Ten minutes short of due: a slow start cannot make it due.
        {"checked 31 days less ten minutes ago", true, kVersionCheckInterval - 600, 200, VersionJson(true, true), 0, {}, false},
        {"checked in the future", true, -3600, 200, VersionJson(true, true), 0, {}, false},
        {"old, mandatory update", true, kVersionCheckInterval + 60, 200, VersionJson(true, true), 2, {newer}, true},
        {"old, optional update", true, kVersionCheckInterval + 60, 200, VersionJson(true, false), 2, {}, true},
        {"old, up to date", true, kVersionCheckInterval + 60, 200, VersionJson(false, false), 2, {}, true},
        {"old, check refused", true, kVersionCheckInterval + 60, 503, VersionJson(true, true), 2, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(ConfigFile());
        const time_t lastCheck = std::time(nullptr) - c.ago;
        WriteSettings(c.hasLastCheck ? &lastCheck : nullptr);
        Reply(c.status, c.body);
        const size_t before = m_web.Requests().size();
        const time_t started = std::time(nullptr);
        ASSERT_TRUE(Start());
        WaitForCheck();
        const std::vector<RecordedRequest> requests = m_web.Requests();
        EXPECT_EQ(requests.size() - before, c.requests);
        if (c.requests == 2 && requests.size() == before + 2) {
            EXPECT_EQ(requests[before].target, kPingPath);
            EXPECT_EQ(requests[before + 1].target, kCheckPath);
        }
        EXPECT_EQ(m_prompt->Messages(), c.messages);
        Stop();
        const time_t stored = StoredLastCheck();
        if (c.stored)
            EXPECT_GE(stored, started);
        else
            EXPECT_EQ(stored, c.hasLastCheck ? lastCheck : 0);
    }
}

}  // namespace
