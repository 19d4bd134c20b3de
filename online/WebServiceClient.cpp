/*
 * Sends signed JSON POSTs to the web service and reads the answers. Ping and CheckVersion build a
 * body and pass it to PostSigned, which runs Exchange and turns exceptions into error text;
 * CheckVersion then has ParseVersionReply check the JSON before it stores anything. Address, key
 * and secret are the copies made by LoadSettings, while timeouts, CA file and product name are
 * read from the settings object on each call. The members carry no lock, so calls on one object
 * must not overlap between threads.
 */
#include "online/WebServiceClient.h"

#include "online/CurlTransfer.h"
#include "online/ServiceAddress.h"

#include <cpprest/json.h>
#include <cryptopp/osrng.h>

#include <algorithm>
#include <ctime>

#ifndef COFRIX_VERSION_STRING
#error "COFRIX_VERSION_STRING comes from the build"
#endif

namespace {

// Our own handle for each request: nothing of one call (connections, cookies) reaches the next.
struct CurlHandle {
    // Null when curl_easy_init fails; Exchange tests it before setting options.
    CURL* handle;
    CurlHandle()
    {
        // Library-wide setup has to be done before the first handle is made.
        InitCurlOnce();
        handle = curl_easy_init();
    }
    ~CurlHandle()
    {
        if (handle != nullptr)
            curl_easy_cleanup(handle);
    }
};

constexpr char kPingPath[] = "/wp-json/cfx/v2/ping";
constexpr char kVersionCheckPath[] = "/wp-json/cfx/v2/version/check";

// 16 random bytes give 32 hex digits. The false asks for the non-blocking system source; a failure
// there throws, and PostSigned reports it.
std::string MakeNonce()
{
    CryptoPP::byte bytes[16];
    CryptoPP::OS_GenerateRandomBlock(false, bytes, sizeof bytes);
    return ToLowerHex(bytes, sizeof bytes);
}

bool GetString(const web::json::object& object, const char* name, std::string& value)
{
    auto it = object.find(name);
    if (it == object.end() || !it->second.is_string())
        return false;
    value = it->second.as_string();
    return true;
}

// Strict about the type: 1 or "true" in place of true counts as missing, and value stays as it
// was.
bool GetBool(const web::json::object& object, const char* name, bool& value)
{
    auto it = object.find(name);
    if (it == object.end() || !it->second.is_boolean())
        return false;
    value = it->second.as_bool();
    return true;
}

}  // namespace

WebServiceClient::WebServiceClient() : WebServiceClient(nullptr) {}

// The test reads the member, not the moved-from parameter. It relies on m_settings being declared
// before m_installedSettings, since members are initialised in declaration order.
WebServiceClient::WebServiceClient(std::shared_ptr<const ServiceSettings> settings)
    : m_settings(std::move(settings)), m_installedSettings(!m_settings)
{
    LoadSettings();
}

void WebServiceClient::LoadSettings()
{
    // A client built with its own settings keeps that object and only copies the values again.
    if (m_installedSettings)
        m_settings = GetServiceSettings();
    m_baseUrl = m_settings->WebServiceAddress();
    m_apiKey = m_settings->WebServiceApiKey();
    m_signingSecret = m_settings->WebServiceSigningSecret();
}

// A ping signs "<timestamp>\n<nonce>\nPOST\n<path>\n{}". The body comes last, so line breaks
// inside it cannot shift the other four parts.
std::string WebServiceClient::SignRequest(const std::string& timestamp, const std::string& nonce,
                                          const std::string& method, const std::string& signedPath,
                                          const std::string& body) const
{
    if (m_signingSecret.empty())
        return std::string();
    return HmacSha256Hex(m_signingSecret, timestamp + "\n" + nonce + "\n" + method + "\n" + signedPath + "\n" + body);
}

WebServiceResult WebServiceClient::PostSigned(const std::string& path, const std::string& body)
{
    try {
        return Exchange(path, body);
    } catch (const std::exception& e) {
        WebServiceResult result;
        result.error = e.what();
        return result;
    } catch (...) {
        WebServiceResult result;
        result.error = "unexpected failure";
        return result;
    }
}

// Early exits leave ok false and status 0 with error set. Status is also 0 when a transfer breaks
// off after its status line, because it is copied only once curl reports success.
WebServiceResult WebServiceClient::Exchange(const std::string& path, const std::string& body)
{
    WebServiceResult result;
    if (m_baseUrl.empty()) {
        result.error = "the web service address is not set";
        return result;
    }
    ServiceAddress base;
    // The API key travels as a plain header, so the address must pass before anything is sent.
    if (!ParseServiceAddress(m_baseUrl, base) || !IsSecureEnough(base)) {
        result.error = "the web service address is not an https URL (or http on this machine)";
        return result;
    }

    // Signed and requested path are one text, so a base path with a trailing "/" signs what is sent.
    const std::string requestPath = JoinServicePath(base.path, path);
    // The same timestamp and nonce texts go into the signature and the headers; formatting them
    // twice could make the two differ.
    const std::string timestamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    const std::string nonce = MakeNonce();
    const std::string signature = SignRequest(timestamp, nonce, "POST", requestPath, body);
    if (signature.empty()) {
        result.error = "the request could not be signed";
        return result;
    }

    CurlHandle curl;
    CurlHeaderList headers;
    // The bare "Expect:" stops curl from adding "Expect: 100-continue" to larger bodies and
    // waiting for the server's go-ahead.
    for (const std::string& line : {std::string("Content-Type: application/json"), std::string("Accept: application/json"),
                                    "X-CFX-Key: " + m_apiKey, "X-CFX-Timestamp: " + timestamp, "X-CFX-Nonce: " + nonce,
                                    "X-CFX-Signature: " + signature, std::string("Expect:")}) {
        if (!headers.Add(line)) {
            result.error = "the request could not be built";
            return result;
        }
    }
    if (curl.handle == nullptr) {
        result.error = "the request could not be built";
        return result;
    }
    const std::string url = base.scheme + "://" + base.host + ":" + std::to_string(base.port) + requestPath;
    const std::string caFile = m_settings->TrustedCaFile();
    // Curl takes 0 as no limit for the whole transfer and as its own default for connecting, hence
    // the minimum of 1. Settings of 5000 and 10000 ms give 5000 for both; a total of 0 gives 1 and
    // 1. The total is raised first because clamp needs its upper bound to be no less than 1.
    const long totalMs = std::max(static_cast<long>(m_settings->RequestTimeout().count()), 1L);
    const long connectMs = std::clamp(static_cast<long>(m_settings->ConnectTimeout().count()), 1L, totalMs);
    // Curl keeps pointers to reply, body and the header list without copying them, so they must
    // live until curl_easy_perform returns.
    BoundedReply reply(kWebServiceMaxReply);
    CURL* handle = curl.handle;
    CURLcode code = CURLE_OK;
    // Keeps the first failure: a later option that succeeds does not hide it.
    auto set = [&code](CURLcode outcome) {
        if (code == CURLE_OK)
            code = outcome;
    };
    set(curl_easy_setopt(handle, CURLOPT_URL, url.c_str()));
    set(curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https"));
    set(curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L));
    set(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
    set(curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
    // With no file set, curl's default certificate store stays in use.
    if (!caFile.empty())
        set(curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str()));
    set(curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, connectMs));
    set(curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, totalMs));
    set(curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.list));
    set(curl_easy_setopt(handle, CURLOPT_POST, 1L));
    set(curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())));
    set(curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str()));
    set(curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, BoundedReply::OnBody));
    set(curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply));
    set(curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, BoundedReply::OnHeader));
    set(curl_easy_setopt(handle, CURLOPT_HEADERDATA, &reply));
    // One refused option stops the request, so it never goes out without, say, the certificate
    // checks.
    if (code != CURLE_OK) {
        result.error = "the request could not be built";
        return result;
    }
    code = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (code != CURLE_OK) {
        // A write error alone does not tell why the callback stopped the transfer; the flag
        // singles out the size limit.
        if (code == CURLE_OPERATION_TIMEDOUT)
            result.error = "the web service did not answer in time";
        else if (code == CURLE_WRITE_ERROR && reply.tooLarge)
            result.error = "the reply of the web service is too large";
        else
            result.error = std::string("the web service could not be reached: ") + curl_easy_strerror(code);
        return result;
    }
    result.status = static_cast<int>(status);
    result.body.assign(reply.body.begin(), reply.body.end());
    // Redirects are not followed, so a 302 ends here as a failure, with its body kept.
    result.ok = result.status >= 200 && result.status <= 299;
    if (!result.ok)
        result.error = "HTTP " + std::to_string(result.status) + ": " + result.body;
    return result;
}

bool WebServiceClient::Ping()
{
    // Cleared first, so a failed ping also ends an earlier connected state.
    m_connected = false;
    WebServiceResult result = PostSigned(kPingPath, "{}");
    if (result.ok) {
        m_connected = true;
        return true;
    }
    m_lastError = "FAIL_SERVER_NOT_CONNECTED";
    return false;
}

bool ParseVersionReply(std::string_view body, VersionReply& out)
{
    try {
        std::error_code error;
        web::json::value reply = web::json::value::parse(std::string(body), error);
        if (error || !reply.is_object())
            return false;
        const web::json::object& top = reply.as_object();
        auto version = top.find("version");
        if (version == top.end())
            return false;
        // A null version is a valid answer: out is reset and named stays false.
        if (version->second.is_null()) {
            out = VersionReply{};
            return true;
        }
        if (!version->second.is_object())
            return false;

        const web::json::object& v = version->second.as_object();
        VersionReply parsed;
        parsed.named = true;
        // One missing or wrongly typed field rejects the reply. Filling parsed first keeps out
        // untouched, even if "mandatory" is a string after two good fields.
        if (!GetString(v, "version", parsed.latestVersion) || !GetString(v, "release_notes", parsed.releaseNotes) ||
            !GetBool(v, "mandatory", parsed.mandatory) || !GetBool(v, "newverexist", parsed.newer) ||
            !GetString(v, "download_url", parsed.downloadUrl))
            return false;
        out = std::move(parsed);
        return true;
    } catch (...) {
        return false;
    }
}

bool WebServiceClient::CheckVersion(bool& newer)
{
    try {
        web::json::value request = web::json::value::object();
        request["softname"] = web::json::value::string(m_settings->ProductName());
        request["softver"] = web::json::value::string(COFRIX_VERSION_STRING);
        WebServiceResult result = PostSigned(kVersionCheckPath, request.serialize());
        if (!result.ok)
            return false;
        VersionReply reply;
        if (!ParseVersionReply(result.body, reply))
            return false;
        // Success without a version leaves newer and the stored fields as they were, so the caller
        // must initialise newer.
        if (!reply.named)
            return true;
        m_latestVersion = std::move(reply.latestVersion);
        m_releaseNotes = std::move(reply.releaseNotes);
        m_mandatory = reply.mandatory;
        newer = reply.newer;
        m_downloadUrl = std::move(reply.downloadUrl);
        return true;
    } catch (...) {
        return false;
    }
}
