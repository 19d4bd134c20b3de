/*
 * Exchanges requests and replies with the online-lock service over one libcurl handle. Connect
 * works out the origin from the settings and sends nothing; Request then goes through SendGet or
 * SendFormPost to Send, which runs the transfer and keeps a successful reply for ReadResponse to
 * hand out piece by piece. Form fields and cookies must be added after Connect, which clears both,
 * and the fields stay in the form until ClearFormFields. Connect and Send leave the reason of a
 * failure in m_lastFailure.
 */
#include "online/W3Client.h"

#include "online/CurlTransfer.h"
#include "online/ServiceAddress.h"

#include "engine/volume/ArchiveCipher.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace {

constexpr char kUserAgent[] = "cofrix";

// Request paths, referers and cookie texts go into header lines: printable ASCII only.
bool ToPrintableAscii(const std::u16string& text, std::string& out, const char* refused = "")
{
    out.clear();
    out.reserve(text.size());
    for (char16_t c : text) {
        // The range test runs first, so the cast sees only codes 0x21 to 0x7e. Tabs and line
        // breaks fall to it too, which keeps a text from ending its header line early.
        if (c <= 0x20 || c >= 0x7f || std::strchr(refused, static_cast<char>(c)) != nullptr)
            return false;
        out.push_back(static_cast<char>(c));
    }
    return true;
}

bool IsFormSafe(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' || c == '-' ||
           c == '.' || c == '_';
}

// Must count just what AppendEncoded writes, since BuildFormBody copies that many bytes. For "a
// b&" it is 1 + 1 + 1 + 3 = 6, the length of a+b%26.
size_t EncodedLength(const std::string& text)
{
    size_t length = 0;
    for (unsigned char c : text)
        length += (IsFormSafe(c) || c == ' ') ? 1 : 3;
    return length;
}

void AppendEncoded(std::string& out, const std::string& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    for (unsigned char c : text) {
        if (IsFormSafe(c)) {
            out.push_back(static_cast<char>(c));
        } else if (c == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
}

void Append(std::vector<uint8_t>& out, const std::string& text)
{
    out.insert(out.end(), text.begin(), text.end());
}

// Ends with the empty line that separates a part's headers from its content. For a file field the
// value is its path, which also goes out as the file name.
std::string PartHeader(const W3FormField& field)
{
    std::string header = std::string("--") + kW3MultipartBoundary + "\r\nContent-Disposition: form-data; name=\"" +
                         field.name + "\"";
    if (field.isFile)
        header += "; filename=\"" + field.value + "\"";
    return header + "\r\n\r\n";
}

}  // namespace

// Owns the libcurl handle. `handle` is null when libcurl could not make one, which Connect checks;
// `configured` tells Send that the options shared by all requests are set.
struct CW3Client::Session {
    CURL* handle = nullptr;
    bool configured = false;
    Session()
    {
        InitCurlOnce();
        handle = curl_easy_init();
    }
    ~Session()
    {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
    }
};

CW3Client::CW3Client() : CW3Client(GetServiceSettings()) {}

CW3Client::CW3Client(std::shared_ptr<const ServiceSettings> settings)
    : m_settings(settings ? std::move(settings) : GetServiceSettings())
{
}

CW3Client::Reply::~Reply()
{
    WipeBytes(body.data(), body.size());
}

CW3Client::~CW3Client()
{
    m_formFields.clear();
    m_cookies.clear();
    m_pRequest.reset();
    m_pConnection.reset();
    m_pSession.reset();
}

bool CW3Client::Fail(W3Failure failure)
{
    m_lastFailure = failure;
    return false;
}

// The session outlives repeated calls, so libcurl's open connections and cookies are kept, while
// the origin is worked out anew from the settings. The new values are stored together at the end,
// after the last check that can fail.
bool CW3Client::Connect()
{
    m_lastFailure = W3Failure::None;
    if (!m_pSession) {
        auto session = std::make_unique<Session>();
        if (session->handle == nullptr)
            return Fail(W3Failure::Transport);
        m_pSession = std::move(session);
    }
    // A failed attempt leaves no connection behind, so nothing goes to a host the settings no longer name.
    m_pRequest.reset();
    m_pConnection.reset();

    std::string url = m_settings->OnlineLockAddress();
    if (url.empty())
        return Fail(W3Failure::NoServiceAddress);
    ServiceAddress address;
    if (!ParseServiceAddress(url, address))
        return Fail(W3Failure::BadServiceAddress);
    // The form carries the password's hex and the data key: plain http only where nothing is in between.
    if (!IsSecureEnough(address))
        return Fail(W3Failure::BadServiceAddress);
    uint32_t type = kW3ServiceNone;
    if (address.scheme == "http")
        type = kW3ServiceHttp;
    else if (address.scheme == "https")
        type = kW3ServiceHttps;
    else
        return Fail(W3Failure::BadServiceAddress);
    std::u16string server;
    for (char c : address.host) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return Fail(W3Failure::BadServiceAddress);
        server.push_back(static_cast<char16_t>(c));
    }

    auto connection = std::make_unique<Connection>();
    // The port is written out even when it is the scheme's default, such as 443 for https. A path
    // in the address is not used.
    connection->origin = address.scheme + "://" + address.host + ":" + std::to_string(address.port);
    m_pConnection = std::move(connection);
    m_strServerName = std::move(server);
    m_dwServiceType = type;
    m_nPort = address.port;
    m_cookies.clear();
    m_formFields.clear();
    return true;
}

// Drops the earlier reply before sending, so nothing old can be read after a failure. A method
// other than GET or POST sends nothing and gives false with m_lastFailure at None.
bool CW3Client::Request(const std::u16string& path, int method)
{
    m_pRequest.reset();
    m_lastFailure = W3Failure::None;
    bool sent = false;
    if (method == kW3Post)
        sent = SendFormPost(path, std::u16string());
    else if (method == kW3Get)
        sent = SendGet(path, std::u16string());
    if (!sent)
        m_pRequest.reset();
    return sent;
}

void CW3Client::AddFormField(std::string name, std::string value)
{
    // Growing the list moves the values' storage, so no copy of a key is left in the old one.
    m_formFields.push_back(W3FormField{std::move(name), std::move(value), false});
}

void CW3Client::ClearFormFields()
{
    for (W3FormField& field : m_formFields)
        WipeString(field.value);
    m_formFields.clear();
}

void CW3Client::ClearCookies()
{
    m_cookies.clear();
}

// Hands out the next piece of the body, at most kW3ReadChunk bytes even for a larger buffer. 0
// means that the end was reached or the buffer is empty.
unsigned CW3Client::ReadResponse(std::span<uint8_t> buffer)
{
    if (!m_pRequest)
        throw std::invalid_argument("no current request");
    Reply& reply = *m_pRequest;
    size_t count = std::min({buffer.size(), kW3ReadChunk, reply.body.size() - reply.readPos});
    if (count != 0)  // an empty body may have no storage at all
        std::memcpy(buffer.data(), reply.body.data() + reply.readPos, count);
    reply.readPos += count;
    return static_cast<unsigned>(count);
}

// Each field counts two more characters, for = and &, and the last & is taken off at the end. The
// fields a=1 and b=22 give 4 + 5 - 1 = 8, the length of a=1&b=22.
unsigned CW3Client::GetFormBodyLength() const
{
    if (m_formFields.empty())
        return 0;
    size_t length = 0;
    for (const W3FormField& field : m_formFields) {
        length += EncodedLength(field.name) + EncodedLength(field.value) + 2;
        // Stops before the sum leaves the range of unsigned, with room for the terminating zero
        // that SendFormPost adds. An empty form gives 0 as well.
        if (length > std::numeric_limits<unsigned>::max() - 1)
            return 0;
    }
    return static_cast<unsigned>(length - 1);
}

unsigned CW3Client::BuildFormBody(char* buffer, unsigned capacity) const
{
    unsigned length = GetFormBodyLength();
    // `capacity` must cover the terminating zero too: a body of 8 characters needs 9.
    if (length == 0 || buffer == nullptr || length >= capacity)
        return 0;
    std::string body;
    // With the full length reserved the string does not move while it grows, so the wipe below
    // covers its only buffer.
    body.reserve(length);
    for (const W3FormField& field : m_formFields) {
        if (!body.empty())
            body.push_back('&');
        AppendEncoded(body, field.name);
        body.push_back('=');
        AppendEncoded(body, field.value);
    }
    std::memcpy(buffer, body.data(), length);
    buffer[length] = '\0';
    WipeString(body);
    return length;
}

bool CW3Client::SendGet(const std::u16string& path, const std::u16string& referer)
{
    return Send(path, referer, nullptr, nullptr);
}

// An empty form still goes out as a POST with an empty body. The buffers are wiped after Send
// returns and not before, because libcurl reads the body in place instead of copying it.
bool CW3Client::SendFormPost(const std::u16string& path, const std::u16string& referer)
{
    std::vector<char> text(GetFormBodyLength() + size_t{1}, '\0');
    unsigned length = BuildFormBody(text.data(), static_cast<unsigned>(text.size()));
    std::vector<uint8_t> body(text.begin(), text.begin() + length);
    bool sent = Send(path, referer, &body, "application/x-www-form-urlencoded");
    WipeBytes(text.data(), text.size());
    WipeBytes(body.data(), body.size());
    return sent;
}

bool CW3Client::SendMultipartPost(const std::u16string& path, const std::u16string& referer)
{
    std::vector<uint8_t> body;
    BuildMultipartBody(body);
    bool sent =
        Send(path, referer, &body, (std::string("multipart/form-data; boundary=") + kW3MultipartBoundary).c_str());
    FreeMultipartBody(body);
    return sent;
}

// A body that is not empty is left alone and gives 0, so parts are not added to an older body. The
// content of a file field is read from disk here.
size_t CW3Client::BuildMultipartBody(std::vector<uint8_t>& body) const
{
    if (!body.empty())
        return 0;
    for (const W3FormField& field : m_formFields) {
        Append(body, PartHeader(field));
        if (!field.isFile) {
            Append(body, field.value);
            Append(body, "\r\n");
            continue;
        }
        int fd = open(field.value.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info {};
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            // Never more than the size the file had when it was opened, however it grows meanwhile.
            size_t left = static_cast<size_t>(info.st_size);
            uint8_t chunk[1024];
            while (left > 0) {
                ssize_t got = read(fd, chunk, std::min(left, sizeof chunk));
                if (got < 0 && errno == EINTR)
                    continue;
                if (got <= 0)
                    break;
                body.insert(body.end(), chunk, chunk + got);
                left -= static_cast<size_t>(got);
            }
        }
        close(fd);
        Append(body, "\r\n");
    }
    Append(body, std::string("--") + kW3MultipartBoundary + "--\r\n");
    return body.size();
}

void CW3Client::FreeMultipartBody(std::vector<uint8_t>& body)
{
    std::vector<uint8_t>().swap(body);
}

// OnTransferInfo spells its counts as long. Where curl_off_t is another type, libcurl would call
// it through a mismatched signature, so the build stops there.
static_assert(std::is_same_v<curl_off_t, long>, "the transfer callback's counts are curl_off_t");

// libcurl calls this during the transfer with the pointer set as CURLOPT_XFERINFODATA. A result
// other than 0 aborts the transfer with CURLE_ABORTED_BY_CALLBACK, which Send reports as
// Cancelled.
int CW3Client::OnTransferInfo(void* client, long, long, long, long)
{
    const std::atomic<bool>* cancel = static_cast<CW3Client*>(client)->m_cancel;
    return cancel && cancel->load() ? 1 : 0;
}

// A null `body` makes a GET, any other a POST. Path and cookies are checked before the transfer
// starts, and pointers into this frame are taken off the handle before the result is judged.
bool CW3Client::Send(const std::u16string& path, const std::u16string& referer,
                     const std::vector<uint8_t>* body, const char* contentType)
{
    if (!m_pSession || !m_pConnection)
        return Fail(W3Failure::NotConnected);
    if (m_cancel && m_cancel->load())
        return Fail(W3Failure::Cancelled);
    std::string target;
    std::string refererText;
    // The path is appended to an origin that ends in the port, so without its leading / it would
    // run into the number.
    if (!ToPrintableAscii(path, target) || target.empty() || target.front() != '/' ||
        !ToPrintableAscii(referer, refererText))
        return Fail(W3Failure::BadPath);

    CURL* curl = m_pSession->handle;
    for (const W3Cookie& cookie : m_cookies) {
        std::string name;
        std::string value;
        if (!ToPrintableAscii(cookie.name, name, ";=,") || !ToPrintableAscii(cookie.value, value, ";,"))
            return Fail(W3Failure::CookieRefused);
        std::string host(m_strServerName.begin(), m_strServerName.end());
        // One line of the Netscape cookie file format, seven fields split by tabs: host, no
        // subdomains, path, HTTPS only or not, expiry 0 for a session cookie, name and value. A
        // tab inside a name or value would shift the fields; ToPrintableAscii refuses it.
        std::string line = host + "\tFALSE\t/\t" + (m_dwServiceType == kW3ServiceHttps ? "TRUE" : "FALSE") + "\t0\t" +
                           name + "\t" + value;
        if (curl_easy_setopt(curl, CURLOPT_COOKIELIST, line.c_str()) != CURLE_OK)
            return Fail(W3Failure::CookieRefused);
    }

    CurlHeaderList headers;
    // A header name without a value stops libcurl from sending its own Expect header, with which
    // it would wait for a 100 Continue.
    bool ok = headers.Add("Accept: */*") && headers.Add("Expect:");
    if (contentType != nullptr)
        ok = ok && headers.Add(std::string("Content-Type: ") + contentType);
    if (!ok)
        return Fail(W3Failure::Transport);

    BoundedReply sink(kW3MaxReply);
    std::string url = m_pConnection->origin + target;
    long connectMs = static_cast<long>(m_settings->ConnectTimeout().count());
    long totalMs = static_cast<long>(m_settings->RequestTimeout().count());

    // Every option a request depends on is set each time. The handle is never reset: it keeps its
    // connections and cookies, and libcurl leaks the cookie engine's start-up list on a reset.
    CURLcode code = CURLE_OK;
    auto set = [&code](CURLcode result) {
        if (code == CURLE_OK)
            code = result;
    };
    if (!m_pSession->configured) {
        set(curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https"));
        set(curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1)));
        set(curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L));
        std::string caFile = m_settings->TrustedCaFile();
        if (!caFile.empty())
            set(curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str()));
        set(curl_easy_setopt(curl, CURLOPT_USERAGENT, kUserAgent));
        set(curl_easy_setopt(curl, CURLOPT_COOKIEFILE, ""));
        set(curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, BoundedReply::OnBody));
        set(curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, BoundedReply::OnHeader));
        set(curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L));
        m_pSession->configured = code == CURLE_OK;
    }
    set(curl_easy_setopt(curl, CURLOPT_URL, url.c_str()));
    // A POST carries the password and keys: libcurl would send them again to wherever a redirect points, so a
    // POST is never redirected and its 3xx reply is refused below. A GET follows the service's redirects, but
    // an https service is never left for plain http.
    set(curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, body == nullptr ? 1L : 0L));
    set(curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, m_dwServiceType == kW3ServiceHttps ? "https" : "http,https"));
    set(curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, std::max(connectMs, 1L)));
    set(curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, std::max(totalMs, 1L)));
    set(curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.list));
    // The cancel is asked while the request waits for the connection or the reply.
    set(curl_easy_setopt(curl, CURLOPT_NOPROGRESS, m_cancel ? 0L : 1L));
    set(curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CW3Client::OnTransferInfo));
    set(curl_easy_setopt(curl, CURLOPT_XFERINFODATA, this));
    set(curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink));
    set(curl_easy_setopt(curl, CURLOPT_HEADERDATA, &sink));
    set(curl_easy_setopt(curl, CURLOPT_REFERER, refererText.empty() ? nullptr : refererText.c_str()));
    // The size is given because a body may hold zero bytes. libcurl keeps only the pointer, so
    // `body` must live until the transfer ends.
    if (body != nullptr) {
        set(curl_easy_setopt(curl, CURLOPT_POST, 1L));
        set(curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body->size())));
        set(curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body->empty() ? "" : reinterpret_cast<const char*>(body->data())));
    } else {
        set(curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L));
    }
    if (code != CURLE_OK)
        return Fail(W3Failure::Transport);

    code = curl_easy_perform(curl);
    // The header list, the body and the sink die with this frame; the handle must not point at them.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, nullptr);
    if (body != nullptr)
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, "");
    if (code != CURLE_OK) {
        switch (code) {
        case CURLE_OPERATION_TIMEDOUT:
            return Fail(W3Failure::TimedOut);
        case CURLE_ABORTED_BY_CALLBACK:
            return Fail(W3Failure::Cancelled);
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_CONNECT:
            return Fail(W3Failure::Unreachable);
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CONNECT_ERROR:
            return Fail(W3Failure::Certificate);
        case CURLE_WRITE_ERROR:
            // A sink that refuses bytes shows up in libcurl as a write error; tooLarge tells the
            // size bound from other causes.
            return Fail(sink.tooLarge ? W3Failure::ReplyTooLarge : W3Failure::Transport);
        default:
            return Fail(W3Failure::Transport);
        }
    }
    // An error page is no answer of the service, whatever its body says.
    long status = 0;
    // After redirects this is the status of the last reply. A POST answered with 302 fails here,
    // as does a 404.
    if (curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status < 200 || status > 299)
        return Fail(W3Failure::HttpStatus);
    m_pRequest = std::make_unique<Reply>();
    m_pRequest->body = std::move(sink.body);
    return true;
}
