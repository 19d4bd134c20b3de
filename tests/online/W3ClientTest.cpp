/*
 * Exercises CW3Client from the caller's side, mostly against a scripted FakeHttpServer. The usual
 * path is settings into a client, Connect, Request, then ReadResponse until it returns 0. After
 * that the test compares the server's recorded requests with the bytes that should have gone out.
 * Where a request must fail, the test reads GetLastFailure, and several tests also use the
 * server's request count to show how much was really sent. The address, form body and multipart
 * tests need no server at all.
 */
#include "online/W3Client.h"

#include "online/CurlTransfer.h"

#include "FakeHttpServer.h"
#include "TestSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

namespace {

// Reads until ReadResponse returns 0, which marks the end of the reply. Its buffer is larger than
// the 1024 bytes the client hands out at once, so the sizes put in counts show the client's own
// limit and not the buffer's. The final 0 is not recorded.
std::string ReadAll(CW3Client& client, std::vector<unsigned>* counts = nullptr)
{
    std::string text;
    uint8_t buffer[4096];
    for (unsigned got; (got = client.ReadResponse(buffer)) != 0;) {
        if (counts != nullptr)
            counts->push_back(got);
        text.append(reinterpret_cast<char*>(buffer), got);
    }
    return text;
}

// The lambda holds its own copy of the reply, so the script stays valid after the argument is
// gone. It ignores the request and its index, so every request gets the same answer.
FakeHttpServer::Script Answer(const std::string& reply)
{
    return [reply](const RecordedRequest&, size_t) { return reply; };
}

// Reaches m_cookies through inheritance to add cookies that no server sent. Nothing is checked
// here, so a malformed value gets as far as Request, which has to refuse it.
struct ClientWithCookie : CW3Client {
    using CW3Client::CW3Client;
    void AddCookie(const std::u16string& name, const std::u16string& value) { m_cookies.push_back({name, value}); }
};

TEST(W3Client, ConnectTakesHostAndPortAndRefusesOtherSchemes)
{
    struct Case {
        const char* address;
        bool connects;
        uint16_t port;
        uint32_t type;
        W3Failure failure;
    };
    const Case cases[] = {
        {"http://127.0.0.1", true, 80, kW3ServiceHttp, W3Failure::None},
        {"https://lock.example/ignored/path", true, 443, kW3ServiceHttps, W3Failure::None},
        {"https://lock.example:8443", true, 8443, kW3ServiceHttps, W3Failure::None},
        {"http://127.8.9.10:8080", true, 8080, kW3ServiceHttp, W3Failure::None},
        {"http://[::1]:8080", true, 8080, kW3ServiceHttp, W3Failure::None},
        {"http://LocalHost:8080", true, 8080, kW3ServiceHttp, W3Failure::None},
        // Plain http elsewhere would show the password's hex and the data key to anyone on the way.
        {"http://lock.example", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"http://lock.example:8080", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"http://10.0.0.7", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"http://128.0.0.1", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"http://127.0.0.1.example", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"http://[::2]", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"", false, 0, kW3ServiceNone, W3Failure::NoServiceAddress},
        {"ftp://lock.example", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"gopher://lock.example", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"lock.example", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
        {"http://user:pw@lock.example", false, 0, kW3ServiceNone, W3Failure::BadServiceAddress},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // This test starts no server, and .example is a reserved domain, so a true result from
        // Connect means the address was accepted, not that a host answered.
        CW3Client client(MakeTestSettings(c.address));
        EXPECT_EQ(client.Connect(), c.connects);
        EXPECT_EQ(client.IsConnected(), c.connects);
        EXPECT_EQ(client.GetPort(), c.port);
        EXPECT_EQ(client.GetServiceType(), c.type);
        EXPECT_EQ(client.GetLastFailure(), c.failure);
        if (c.connects) {
            std::string host = c.address;
            host = host.substr(host.find("//") + 2);
            host = host.substr(0, host.find_first_of("/", 0));
            // The last colon starts the port unless the host ends in a bracket, where it would
            // belong to the IPv6 address. "[::1]:8080" ends in 0, so it is cut to "[::1]" with its
            // brackets kept.
            if (host.back() != ']' && host.rfind(':') != std::string::npos)
                host = host.substr(0, host.rfind(':'));
            // The name must come back spelled as in the address, so LocalHost keeps its capitals
            // although it is accepted as loopback.
            EXPECT_EQ(client.GetServerName(), std::u16string(host.begin(), host.end()));
        } else {
            EXPECT_EQ(client.GetServerName(), u"");
        }
    }
}

TEST(W3Client, FormBodyIsUrlEncodedInFieldOrder)
{
    CW3Client client(MakeTestSettings());
    EXPECT_EQ(client.GetFormBodyLength(), 0u);
    char buffer[256];
    EXPECT_EQ(client.BuildFormBody(buffer, sizeof buffer), 0u);

    client.AddFormField("openkey", "0123456789abcdefABCDEF");
    client.AddFormField("pass word", "a b&c=d%e+\xC3\xA4/");
    // A space becomes a plus sign, while a real plus, the separators and the percent sign are
    // escaped, so values cannot be mistaken for form syntax. The two UTF-8 bytes C3 A4 are escaped
    // one by one, with upper-case digits.
    const std::string expected = "openkey=0123456789abcdefABCDEF&pass+word=a+b%26c%3Dd%25e%2B%C3%A4%2F";
    // The length leaves out the terminating zero, so a caller has to provide length + 1 bytes.
    // BuildFormBody returns 0 both for an empty form and for a buffer that is too small.
    ASSERT_EQ(client.GetFormBodyLength(), expected.size());
    EXPECT_EQ(client.BuildFormBody(buffer, static_cast<unsigned>(expected.size())), 0u);  // no room for the zero
    ASSERT_EQ(client.BuildFormBody(buffer, static_cast<unsigned>(expected.size() + 1)), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
}

TEST(W3Client, FormPostWireBytesAndFieldsKeptForTheNextPost)
{
    FakeHttpServer server(Answer(FakeHttpServer::Reply(200, "{\"ok\":1}")));
    CW3Client client(MakeTestSettings(server.Url()));
    ASSERT_TRUE(client.Connect());
    client.AddFormField("action", "checkconnect");
    client.AddFormField("softname", "cofrix 2");
    ASSERT_TRUE(client.Request(u"/software/authen.php", kW3Post));
    EXPECT_EQ(ReadAll(client), "{\"ok\":1}");
    // Request does not clear the form, so this field joins the two already posted and goes out
    // after them.
    client.AddFormField("checkcode", "ab12");
    ASSERT_TRUE(client.Request(u"/software/authen.php", kW3Post));
    // The second reply has not been read at this point; the next request must still work. With no
    // fields left, a POST is still sent, with an empty body and an explicit length of 0.
    client.ClearFormFields();
    ASSERT_TRUE(client.Request(u"/software/authen.php", kW3Post));

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    const std::string host = "Host: 127.0.0.1:" + std::to_string(server.Port()) + "\r\n";
    // Comparing the raw bytes fixes the header order and rules out extra headers. The length is 19
    // for "action=checkconnect", 1 for the ampersand and 17 for "softname=cofrix+2", 37 in all.
    EXPECT_EQ(requests[0].raw, "POST /software/authen.php HTTP/1.1\r\n" + host +
                                   "User-Agent: cofrix\r\n"
                                   "Accept: */*\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\n"
                                   "Content-Length: 37\r\n"
                                   "\r\n"
                                   "action=checkconnect&softname=cofrix+2");
    EXPECT_EQ(requests[1].body, "action=checkconnect&softname=cofrix+2&checkcode=ab12");
    // Guards against headers piling up when one client sends several requests.
    EXPECT_EQ(requests[1].HeaderCount("Accept"), 1u);
    EXPECT_EQ(requests[2].body, "");
    EXPECT_EQ(requests[2].Header("Content-Length"), "0");
    EXPECT_EQ(requests[2].Header("Content-Type"), "application/x-www-form-urlencoded");
}

TEST(W3Client, GetWithQueryAndRefusedMethodOrPath)
{
    FakeHttpServer server(Answer(FakeHttpServer::Reply(200, "pong")));
    CW3Client client(MakeTestSettings(server.Url()));
    // An empty buffer has to throw: a returned 0 would look like the end of the reply to a loop
    // such as ReadAll.
    EXPECT_THROW(client.ReadResponse(std::span<uint8_t>()), std::invalid_argument);
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.Request(u"/software/authen.php?action=checkconnect", kW3Get));
    EXPECT_EQ(ReadAll(client), "pong");
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].raw, "GET /software/authen.php?action=checkconnect HTTP/1.1\r\nHost: 127.0.0.1:" +
                                   std::to_string(server.Port()) + "\r\nUser-Agent: cofrix\r\nAccept: */*\r\n\r\n");

    EXPECT_FALSE(client.Request(u"/software/authen.php", 2));
    EXPECT_FALSE(client.HasRequest());
    EXPECT_THROW(client.ReadResponse(std::span<uint8_t>()), std::invalid_argument);
    // In turn: no leading slash, a space that would split the request line, a line break that
    // would add a header, and a character outside ASCII.
    for (const char16_t* path : {u"software", u"/a b", u"/a\r\nX-Injected: 1", u"/\u00e4"}) {
        EXPECT_FALSE(client.Request(path, kW3Get));
        EXPECT_EQ(client.GetLastFailure(), W3Failure::BadPath);
    }
    // Still only the first GET, so the bad method and the bad paths were refused before anything
    // was sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(W3Client, RedirectIsFollowedOnTheService)
{
    FakeHttpServer server([](const RecordedRequest& request, size_t) {
        return request.target == "/old" ? FakeHttpServer::Reply(302, "", "Location: /new\r\n")
                                        : FakeHttpServer::Reply(200, "moved here");
    });
    SetServiceSettings(MakeTestSettings(server.Url()));
    CW3Client client;  // reads the installed settings
    // Removing the settings before Connect shows that the client took them in its constructor. It
    // also keeps them from leaking into later tests.
    SetServiceSettings(nullptr);
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.Request(u"/old", kW3Get));
    EXPECT_EQ(ReadAll(client), "moved here");
    ASSERT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(server.Requests()[1].target, "/new");
}

TEST(W3Client, ReplyIsReadInChunksOfAtMost1024)
{
    // The letters repeat every 26 bytes, and 1024 is not a multiple of 26 (it leaves 10), so the
    // second chunk starts at 'k'. A repeated or misplaced chunk would therefore change the text.
    std::string page(2500, '\0');
    for (size_t i = 0; i < page.size(); ++i)
        page[i] = static_cast<char>('a' + i % 26);
    FakeHttpServer server(Answer(FakeHttpServer::Reply(200, page)));
    CW3Client client(MakeTestSettings(server.Url()));
    ASSERT_TRUE(client.Connect());
    ASSERT_TRUE(client.Request(u"/page", kW3Get));
    std::vector<unsigned> counts;
    EXPECT_EQ(ReadAll(client, &counts), page);
    // 1024 + 1024 + 452 = 2500. Reading again after the end must keep returning 0.
    EXPECT_EQ(counts, (std::vector<unsigned>{1024, 1024, 452}));
    uint8_t buffer[1024];
    EXPECT_EQ(client.ReadResponse(buffer), 0u);
}

// An error page is no answer, whatever its body says: the request fails and leaves no reply to read.
TEST(W3Client, StatusOutside2xxFailsTheRequest)
{
    // The 302 here carries no Location header, so even a GET has nowhere to go and must fail with
    // the status.
    for (int status : {302, 404, 500, 503}) {
        for (int method : {kW3Get, kW3Post}) {
            SCOPED_TRACE(std::to_string(status) + (method == kW3Get ? " GET" : " POST"));
            FakeHttpServer server(Answer(FakeHttpServer::Reply(status, "{\"status\":\"SUCCESS\"}")));
            CW3Client client(MakeTestSettings(server.Url()));
            ASSERT_TRUE(client.Connect());
            client.AddFormField("openkey", "00");
            EXPECT_FALSE(client.Request(u"/software/authen.php", method));
            EXPECT_EQ(client.GetLastFailure(), W3Failure::HttpStatus);
            EXPECT_FALSE(client.HasRequest());
        }
    }
}

// A redirect of a POST would carry the form (the password's hex, the data key) to the host it names.
TEST(W3Client, PostIsNeverRedirected)
{
    FakeHttpServer elsewhere(Answer(FakeHttpServer::Reply(200, "{\"status\":\"SUCCESS\"}")));
    // By the HTTP standard 307 and 308 keep the method and body, so following one of them would
    // resend the whole form. Each status is tried with another server and with a path on the same
    // service; both must be refused.
    for (int status : {301, 302, 303, 307, 308}) {
        for (const std::string& target : {elsewhere.Url("/steal"), std::string("/software/other.php")}) {
            SCOPED_TRACE(std::to_string(status) + " to " + target);
            FakeHttpServer server([&](const RecordedRequest&, size_t) {
                return FakeHttpServer::Reply(status, "", "Location: " + target + "\r\n");
            });
            CW3Client client(MakeTestSettings(server.Url()));
            ASSERT_TRUE(client.Connect());
            client.AddFormField("openkey", "5345435245540000");
            EXPECT_FALSE(client.Request(u"/software/authen.php", kW3Post));
            EXPECT_EQ(client.GetLastFailure(), W3Failure::HttpStatus);
            // Exactly one request means the Location was not followed on this server either.
            EXPECT_EQ(server.Requests().size(), 1u);
        }
    }
    EXPECT_TRUE(elsewhere.Requests().empty());
}

TEST(W3Client, SessionCookiesStayWithTheirClient)
{
    // The index counts requests at this server across clients, so only the very first reply sets
    // the session cookie.
    FakeHttpServer server([](const RecordedRequest& request, size_t index) {
        std::string cookie = index == 0 ? "Set-Cookie: PHPSESSID=s1d42; Path=/\r\n" : "";
        return FakeHttpServer::Reply(200, "ok", cookie);
    });
    auto settings = MakeTestSettings(server.Url());
    ClientWithCookie first(settings);
    ASSERT_TRUE(first.Connect());
    ASSERT_TRUE(first.Request(u"/software/authen.php?action=getcheckcode", kW3Get));
    first.AddCookie(u"lang", u"en");
    ASSERT_TRUE(first.Request(u"/software/authen.php", kW3Post));
    // Shares the settings object with the first client but must not share its cookies; the third
    // recorded request has no Cookie header.
    CW3Client second(settings);
    ASSERT_TRUE(second.Connect());
    ASSERT_TRUE(second.Request(u"/software/authen.php", kW3Post));
    // A semicolon separates cookies in the Cookie header, so this value would read as more than
    // one. The refusal comes before sending, which is why the server has recorded three requests
    // and not four.
    first.AddCookie(u"bad", u"a;b");
    EXPECT_FALSE(first.Request(u"/software/authen.php", kW3Post));
    EXPECT_EQ(first.GetLastFailure(), W3Failure::CookieRefused);

    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(requests[0].HeaderCount("Cookie"), 0u);
    EXPECT_EQ(requests[1].Header("Cookie").find("PHPSESSID=s1d42") != std::string::npos, true);
    EXPECT_EQ(requests[1].Header("Cookie").find("lang=en") != std::string::npos, true);
    EXPECT_EQ(requests[1].connection, requests[0].connection);  // the connection is reused too
    EXPECT_EQ(requests[2].HeaderCount("Cookie"), 0u);
}

TEST(W3Client, SilentServerEndsInTheTimeOut)
{
    // Connect still succeeds here; the silence only shows in Request. The 10-second bound lies
    // well above the shortened 1.2-second time-out but below the usual 20 seconds, so a client
    // that ignored the shorter setting would fail the test.
    FakeHttpServer server(Answer(FakeHttpServer::kSilent));
    CW3Client client(Impatient(MakeTestSettings(server.Url())));
    ASSERT_TRUE(client.Connect());
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(client.Request(u"/software/authen.php", kW3Get));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));  // a bound, not a speed
    EXPECT_EQ(client.GetLastFailure(), W3Failure::TimedOut);
    EXPECT_FALSE(client.HasRequest());
}

TEST(W3Client, TooLargeReplyIsRefused)
{
    FakeHttpServer server(Answer(FakeHttpServer::Reply(200, std::string(kW3MaxReply + 1, 'x'))));
    CW3Client client(MakeTestSettings(server.Url()));
    ASSERT_TRUE(client.Connect());
    EXPECT_FALSE(client.Request(u"/big", kW3Get));
    EXPECT_EQ(client.GetLastFailure(), W3Failure::ReplyTooLarge);
}

TEST(W3Client, ReplyHeadersAreBoundedInCountAndBytes)
{
    auto lines = [](size_t count, size_t length) {
        std::string text;
        for (size_t i = 0; i < count; ++i)
            text += "X-Pad-" + std::to_string(i) + ": " + std::string(length, 'p') + "\r\n";
        return text;
    };
    struct Case {
        const char* name;
        std::string reply;
        bool accepted;
    };
    // Each refused row aims at a different limit. The two long lines have values that fill about
    // the whole byte limit, and their names take them past it with very few lines. The endless row
    // never sends the blank line that closes the headers, so the client has to stop while still
    // reading them.
    const Case cases[] = {
        {"ninety short lines", FakeHttpServer::Reply(200, "ok", lines(90, 10)), true},
        {"too many lines", FakeHttpServer::Reply(200, "ok", lines(kMaxReplyHeaderLines, 1)), false},
        {"too many bytes", FakeHttpServer::Reply(200, "ok", lines(2, kMaxReplyHeaderBytes / 2)), false},
        {"endless", "HTTP/1.1 200 OK\r\n" + lines(200000, 30), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHttpServer server(Answer(c.reply));
        CW3Client client(MakeTestSettings(server.Url()));
        ASSERT_TRUE(client.Connect());
        EXPECT_EQ(client.Request(u"/headers", kW3Get), c.accepted);
        EXPECT_EQ(client.GetLastFailure(), c.accepted ? W3Failure::None : W3Failure::ReplyTooLarge);
    }
}

TEST(W3Client, HttpsVerifiesTheServerCertificate)
{
    const TestAuthority& authority = TestAuthority::Get();
    FakeHttpServer server(Answer(FakeHttpServer::Reply(200, "secure")), &authority.server);
    auto trusting = MakeTestSettings(server.Url());
    trusting->trustedCaFile = authority.caFile;
    CW3Client client(trusting);
    ASSERT_TRUE(client.Connect());
    EXPECT_EQ(client.GetServiceType(), kW3ServiceHttps);
    ASSERT_TRUE(client.Request(u"/software/authen.php", kW3Get));
    EXPECT_EQ(ReadAll(client), "secure");

    // Without the test authority's file the same server is a stranger. Connect still succeeds
    // because the certificate is first checked in Request, and the count of 1 below shows that
    // this second request never reached the server.
    CW3Client stranger(MakeTestSettings(server.Url()));
    ASSERT_TRUE(stranger.Connect());
    EXPECT_FALSE(stranger.Request(u"/software/authen.php", kW3Get));
    EXPECT_EQ(stranger.GetLastFailure(), W3Failure::Certificate);
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(W3Client, MultipartBodyIsBoundedByWhatItHolds)
{
    // mkstemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char path[] = "/tmp/cofrix-multipart-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    const std::string contents(3000, 'F');
    ASSERT_EQ(write(fd, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(fd);

    struct FileClient : CW3Client {
        using CW3Client::CW3Client;
        // The third value marks the field as a file: its value is then a path, and
        // BuildMultipartBody puts the file's contents in the part.
        void AddFile(const std::string& name, const std::string& file) { m_formFields.push_back({name, file, true}); }
    } client(MakeTestSettings());
    client.AddFormField("note", "hi");
    client.AddFile("upload", path);
    client.AddFile("gone", "/nonexistent/cofrix-file");
    std::vector<uint8_t> body;
    size_t length = client.BuildMultipartBody(body);
    // The body already holds the contents, so the file can go before the checks, and a failed
    // check leaves nothing behind.
    std::remove(path);

    const std::string b = "----MULTI-PARTS-FORM-DATA-BOUNDARY";
    // The unreadable file keeps its part header but adds neither contents nor the line break that
    // follows them, so the closing boundary comes straight after the blank line.
    const std::string expected = b + "\r\nContent-Disposition: form-data; name=\"note\"\r\n\r\nhi\r\n" + b +
                                 "\r\nContent-Disposition: form-data; name=\"upload\"; filename=\"" + path +
                                 "\"\r\n\r\n" + contents + "\r\n" + b +
                                 "\r\nContent-Disposition: form-data; name=\"gone\"; filename=\"/nonexistent/cofrix-file\"\r\n\r\n" +
                                 b + "--\r\n";
    EXPECT_EQ(length, expected.size());
    EXPECT_EQ(std::string(body.begin(), body.end()), expected);
    EXPECT_EQ(client.BuildMultipartBody(body), 0u);  // an existing body is left alone
    CW3Client::FreeMultipartBody(body);
    EXPECT_TRUE(body.empty());
}

}  // namespace
