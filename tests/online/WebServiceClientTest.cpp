/*
 * Plays scripted replies to the web service client from a local server and checks both ends of the
 * exchange. A test gives the server a function that turns a recorded request into a reply, builds
 * a client from settings that carry the server's URL, and calls Ping, CheckVersion or PostSigned.
 * It then reads the result and the client's members and, where the wire matters, the recorded
 * requests. The server comes first because its URL goes into the settings. An empty or unchanged
 * request list proves that the client gave up before sending.
 */
#include "online/WebServiceClient.h"

#include "FakeHttpServer.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <ctime>
#include <regex>

namespace {

FakeHttpServer::Script Answer(int status, const std::string& body)
{
    // Status and body are captured by value because the server calls the script long after Answer
    // has returned.
    return [status, body](const RecordedRequest&, size_t) {
        return FakeHttpServer::Reply(status, body, "Content-Type: application/json\r\n");
    };
}

// What the service does: recompute the signature over the bytes it received.
std::string SignatureOf(const RecordedRequest& request, const std::string& secret)
{
    // Five parts joined by single newlines, with the body last and no newline after it. Method,
    // target and body are taken as received, so a path or body altered after signing gives a
    // different digest.
    return HmacSha256Hex(secret, request.Header("X-CFX-Timestamp") + "\n" + request.Header("X-CFX-Nonce") + "\n" +
                                     request.method + "\n" + request.target + "\n" + request.body);
}

TEST(WebService, HmacSha256MatchesRfc4231Case2)
{
    EXPECT_EQ(HmacSha256Hex("Jefe", "what do ya want for nothing?"),
              "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(WebService, SignatureCoversThePathReallyRequested)
{
    FakeHttpServer server(Answer(200, "{}"));
    // An empty base path and a lone slash must request the same target, and a trailing slash on
    // "/api" must not turn into a double slash.
    const std::pair<const char*, const char*> cases[] = {
        {"", "/wp-json/cfx/v2/ping"},
        {"/", "/wp-json/cfx/v2/ping"},
        {"/api", "/api/wp-json/cfx/v2/ping"},
        {"/api/", "/api/wp-json/cfx/v2/ping"},
    };
    for (const auto& [basePath, requested] : cases) {
        auto settings = MakeTestSettings("", server.Url(basePath));
        WebServiceClient client(settings);
        EXPECT_TRUE(client.Ping()) << basePath;
        EXPECT_TRUE(client.m_connected);
    }
    auto requests = server.Requests();
    // The pings run one after another, so request i belongs to case i. The count is asserted first
    // because the loop below indexes both lists.
    ASSERT_EQ(requests.size(), std::size(cases));
    const std::string secret = MakeTestSettings()->webServiceSigningSecret;
    const long long now = static_cast<long long>(std::time(nullptr));
    for (size_t i = 0; i < requests.size(); ++i) {
        const RecordedRequest& r = requests[i];
        SCOPED_TRACE(cases[i].first);
        EXPECT_EQ(r.method, "POST");
        EXPECT_EQ(r.target, cases[i].second);
        EXPECT_EQ(r.body, "{}");
        EXPECT_EQ(r.Header("X-CFX-Signature"), SignatureOf(r, secret));
        EXPECT_TRUE(std::regex_match(r.Header("X-CFX-Nonce"), std::regex("[0-9a-f]{32}")));
        // The timestamp is in whole seconds and may differ from the test's clock by up to 60 in
        // either direction. A missing header makes stoll throw, which also fails the test.
        EXPECT_LE(std::llabs(std::stoll(r.Header("X-CFX-Timestamp")) - now), 60);
        EXPECT_EQ(r.Header("X-CFX-Key"), std::string(64, 'K'));
        // Header alone would not reveal a second Content-Type line, so the count is checked as
        // well.
        EXPECT_EQ(r.HeaderCount("Content-Type"), 1u);
        EXPECT_EQ(r.Header("Content-Type"), "application/json");
        EXPECT_EQ(r.Header("Accept"), "application/json");
    }
    // The nonce has to change even between two requests with the same method, target and body, as
    // the first two cases are.
    EXPECT_NE(requests[0].Header("X-CFX-Nonce"), requests[1].Header("X-CFX-Nonce"));
}

TEST(WebService, VersionCheckSendsCompactBody)
{
    FakeHttpServer server(Answer(200, "{\"version\":null}"));
    WebServiceClient client(MakeTestSettings("", server.Url()));
    bool newer = false;
    EXPECT_TRUE(client.CheckVersion(newer));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "/wp-json/cfx/v2/version/check");
    // The body is compared byte for byte: no spaces, and softname before softver. A change in
    // formatting or member order fails here even if the JSON means the same.
    EXPECT_EQ(requests[0].body, "{\"softname\":\"cofrix\",\"softver\":\"2.0.0.131\"}");
    EXPECT_EQ(requests[0].Header("X-CFX-Signature"), SignatureOf(requests[0], client.m_signingSecret));
}

TEST(WebService, VersionCheckReplies)
{
    const std::string full = R"({"version":{"version":"2.1.0.7","release_notes":"Faster.","mandatory":true,)"
                             R"("newverexist":true,"download_url":"https://example.org/cofrix.deb"}})";
    // A reply can succeed without storing anything: a null version returns true but leaves the
    // members and the newer flag alone. That is why result and stored are separate columns.
    struct Case {
        const char* name;
        int status;
        std::string body;
        bool result;
        bool stored;
    };
    const Case cases[] = {
        {"version null", 200, "{\"version\":null}", true, false},
        {"full object", 200, full, true, true},
        {"wrong member type", 200,
         R"({"version":{"version":"2.1","release_notes":"","mandatory":"yes","newverexist":true,"download_url":""}})",
         false, false},
        {"missing member", 200, R"({"version":{"version":"2.1","release_notes":"","mandatory":true}})", false, false},
        {"version not an object", 200, "{\"version\":\"2.1\"}", false, false},
        {"no version member", 200, "{}", false, false},
        {"not json", 200, "<html>busy</html>", false, false},
        {"an array", 200, "[{\"version\":null}]", false, false},
        {"deeply nested", 200, std::string(100000, '[') + std::string(100000, ']'), false, false},
        {"404", 404, full, false, false},
        {"401", 401, "{\"code\":\"bad_signature\"}", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server(Answer(c.status, c.body));
        WebServiceClient client(MakeTestSettings("", server.Url()));
        // Old values are planted so that a partial update shows. In the "wrong member type" case
        // version and release_notes are valid and only mandatory is a string, yet "old" and "old
        // notes" must survive, so nothing may be stored until the whole object has been checked.
        client.m_latestVersion = "old";
        client.m_releaseNotes = "old notes";
        client.m_mandatory = false;
        client.m_downloadUrl = "old url";
        bool newer = false;
        EXPECT_EQ(client.CheckVersion(newer), c.result);
        EXPECT_EQ(newer, c.stored);
        EXPECT_EQ(client.m_latestVersion, c.stored ? "2.1.0.7" : "old");
        EXPECT_EQ(client.m_releaseNotes, c.stored ? "Faster." : "old notes");
        EXPECT_EQ(client.m_mandatory, c.stored);
        EXPECT_EQ(client.m_downloadUrl, c.stored ? "https://example.org/cofrix.deb" : "old url");
    }
}

TEST(WebService, FailuresComeBackAsResults)
{
    {
        // PostSigned reports the details, with the status and the reply text joined into "HTTP
        // 404: not here", while Ping reduces the same failure to false and a fixed code in
        // m_lastError.
        FakeHttpServer server(Answer(404, "not here"));
        WebServiceClient client(MakeTestSettings("", server.Url()));
        WebServiceResult result = client.PostSigned("/wp-json/cfx/v2/ping", "{}");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.status, 404);
        EXPECT_EQ(result.error, "HTTP 404: not here");
        EXPECT_EQ(result.body, "not here");
        EXPECT_FALSE(client.Ping());
        EXPECT_EQ(client.m_lastError, "FAIL_SERVER_NOT_CONNECTED");
        EXPECT_FALSE(client.m_connected);
    }
    {
        // One byte above the limit, with a good status, so the size alone has to cause the
        // failure.
        FakeHttpServer server(Answer(200, std::string(kWebServiceMaxReply + 1, ' ')));
        WebServiceClient client(MakeTestSettings("", server.Url()));
        WebServiceResult result = client.PostSigned("/wp-json/cfx/v2/ping", "{}");
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.error.empty());
    }
    {
        FakeHttpServer server([](const RecordedRequest&, size_t) { return FakeHttpServer::kSilent; });
        WebServiceClient client(Impatient(MakeTestSettings("", server.Url())));
        auto start = std::chrono::steady_clock::now();
        WebServiceResult result = client.PostSigned("/wp-json/cfx/v2/ping", "{}");
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // a bound, not a speed
        EXPECT_FALSE(result.ok);
        // Status 0 means that no HTTP status was received, which tells a timeout apart from an
        // error the server reported.
        EXPECT_EQ(result.status, 0);
        EXPECT_FALSE(result.error.empty());
    }
}

TEST(WebService, ReplyHeadersAreBounded)
{
    std::string lines;
    for (int i = 0; i < 200000; ++i)
        lines += "X-Pad-" + std::to_string(i) + ": " + std::string(30, 'p') + "\r\n";
    // The first reply never ends its headers: 200000 lines, about 9 MB, and no blank line. The
    // second is complete and has a two-byte body, but carries the 100 lines X-Pad-0 to X-Pad-99,
    // roughly 4 KB, so here the number of lines has to trigger the refusal.
    const std::pair<const char*, std::string> cases[] = {
        {"endless header lines", "HTTP/1.1 200 OK\r\n" + lines},
        {"one line too many", FakeHttpServer::Reply(200, "{}", lines.substr(0, lines.find("X-Pad-100:")))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        const std::string reply = c.second;
        FakeHttpServer server([reply](const RecordedRequest&, size_t) { return reply; });
        WebServiceClient client(MakeTestSettings("", server.Url()));
        WebServiceResult result = client.PostSigned("/wp-json/cfx/v2/ping", "{}");
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.error, "the reply of the web service is too large");
    }
}

TEST(WebService, NothingIsSentWhenOffOrUnsigned)
{
    // This server would answer any request with 200, so a failure below comes from the client's
    // own checks. All clients share it until the final look at its request list.
    FakeHttpServer server(Answer(200, "{}"));
    auto off = MakeTestSettings("", "");
    WebServiceClient offClient(off);
    WebServiceResult result = offClient.PostSigned("/wp-json/cfx/v2/ping", "{}");
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.empty());

    auto unsigned_ = MakeTestSettings("", server.Url());
    // The URL stays valid and only the secret is emptied, before the client is built. The client
    // must refuse to send rather than sign with an empty key.
    unsigned_->webServiceSigningSecret.clear();
    WebServiceClient unsignedClient(unsigned_);
    EXPECT_FALSE(unsignedClient.Ping());
    EXPECT_EQ(unsignedClient.m_lastError, "FAIL_SERVER_NOT_CONNECTED");

    // The port is the real server's, so a client that ignored the scheme would connect and leave a
    // trace in the request list.
    WebServiceClient ftpClient(MakeTestSettings("", "ftp://127.0.0.1:" + std::to_string(server.Port())));
    EXPECT_FALSE(ftpClient.Ping());
    // Plain http only on this machine: anywhere else it is refused before a name is even looked up.
    for (const char* address : {"http://web.example", "http://10.1.2.3:8080/api"}) {
        SCOPED_TRACE(address);
        WebServiceClient plainClient(MakeTestSettings("", address));
        WebServiceResult plain = plainClient.PostSigned("/wp-json/cfx/v2/ping", "{}");
        EXPECT_FALSE(plain.ok);
        EXPECT_EQ(plain.status, 0);
        EXPECT_NE(plain.error.find("not an https URL"), std::string::npos) << plain.error;
    }
    EXPECT_TRUE(server.Requests().empty());
}

TEST(WebService, DefaultClientReloadsTheInstalledSettings)
{
    FakeHttpServer server(Answer(200, "{}"));
    SetServiceSettings(MakeTestSettings("", server.Url()));
    WebServiceClient client;
    EXPECT_TRUE(client.Ping());
    // Installing new settings does not by itself show that the client uses them; LoadSettings is
    // the step under test. The empty URL switches the service off, so the second Ping must fail
    // and the request count stays at 1.
    SetServiceSettings(MakeTestSettings("", ""));
    client.LoadSettings();
    // Clears the process-wide settings so that they do not carry over into tests that run later.
    SetServiceSettings(nullptr);
    EXPECT_FALSE(client.Ping());
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(WebService, HttpsVerifiesTheServerCertificate)
{
    const TestAuthority& authority = TestAuthority::Get();
    FakeHttpServer server(Answer(200, "{}"), &authority.server);
    auto trusting = MakeTestSettings("", server.Url());
    // The CA file has to be in the settings before the client is constructed from them.
    trusting->trustedCaFile = authority.caFile;
    WebServiceClient client(trusting);
    EXPECT_TRUE(client.Ping());

    // Same server and same URL, but without the CA file. The handshake must fail before any HTTP
    // is exchanged, hence status 0 and still just the one request from the trusting client.
    WebServiceClient stranger(MakeTestSettings("", server.Url()));
    WebServiceResult result = stranger.PostSigned("/wp-json/cfx/v2/ping", "{}");
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.status, 0);
    EXPECT_FALSE(result.error.empty());
    EXPECT_EQ(server.Requests().size(), 1u);
}

}  // namespace
