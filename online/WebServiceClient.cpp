#include "online/WebServiceClient.h"

#include "online/ServiceAddress.h"

#include <cpprest/http_client.h>
#include <cpprest/json.h>
#include <cpprest/containerstream.h>
#include <cryptopp/osrng.h>

#include <chrono>
#include <ctime>
#include <future>
#include <optional>

#ifndef COFRIX_VERSION_STRING
#error "COFRIX_VERSION_STRING comes from the build"
#endif

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kPingPath[] = "/wp-json/cfx/v2/ping";
constexpr char kVersionCheckPath[] = "/wp-json/cfx/v2/version/check";

std::string MakeNonce()
{
    CryptoPP::byte bytes[16];
    CryptoPP::OS_GenerateRandomBlock(false, bytes, sizeof bytes);
    return ToLowerHex(bytes, sizeof bytes);
}

// Waits for a task until the deadline; nullopt when it has not finished by then.
template <class T>
std::optional<T> WaitUntil(pplx::task<T> task, Clock::time_point deadline)
{
    auto promise = std::make_shared<std::promise<T>>();
    std::future<T> future = promise->get_future();
    task.then([promise](pplx::task<T> done) {
        try {
            promise->set_value(done.get());
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (future.wait_until(deadline) != std::future_status::ready)
        return std::nullopt;
    return future.get();
}

bool GetString(const web::json::object& object, const char* name, std::string& value)
{
    auto it = object.find(name);
    if (it == object.end() || !it->second.is_string())
        return false;
    value = it->second.as_string();
    return true;
}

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

WebServiceClient::WebServiceClient(std::shared_ptr<const ServiceSettings> settings)
    : m_settings(std::move(settings)), m_installedSettings(!m_settings)
{
    LoadSettings();
}

void WebServiceClient::LoadSettings()
{
    if (m_installedSettings)
        m_settings = GetServiceSettings();
    m_baseUrl = m_settings->WebServiceAddress();
    m_apiKey = m_settings->WebServiceApiKey();
    m_signingSecret = m_settings->WebServiceSigningSecret();
}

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

WebServiceResult WebServiceClient::Exchange(const std::string& path, const std::string& body)
{
    using namespace web::http;
    WebServiceResult result;
    if (m_baseUrl.empty()) {
        result.error = "the web service address is not set";
        return result;
    }
    ServiceAddress base;
    if (!ParseServiceAddress(m_baseUrl, base) || (base.scheme != "https" && base.scheme != "http")) {
        result.error = "the web service address is not an https or http URL";
        return result;
    }

    // Signed and requested path are one text, so a base path with a trailing "/" signs what is sent.
    const std::string requestPath = JoinServicePath(base.path, path);
    const std::string timestamp = std::to_string(static_cast<long long>(std::time(nullptr)));
    const std::string nonce = MakeNonce();
    const std::string signature = SignRequest(timestamp, nonce, "POST", requestPath, body);
    if (signature.empty()) {
        result.error = "the request could not be signed";
        return result;
    }

    const Clock::time_point deadline = Clock::now() + m_settings->RequestTimeout();
    client::http_client_config config;
    config.set_timeout(m_settings->RequestTimeout());
    config.set_validate_certificates(true);
    const std::string caFile = m_settings->TrustedCaFile();
    if (!caFile.empty())
        config.set_ssl_context_callback([caFile](boost::asio::ssl::context& context) { context.load_verify_file(caFile); });
    client::http_client client(utility::conversions::to_string_t(base.scheme + "://" + base.host + ":" +
                                                                 std::to_string(base.port)),
                               config);

    http_request request(methods::POST);
    request.set_request_uri(web::uri(utility::conversions::to_string_t(requestPath)));
    request.headers().add("Content-Type", "application/json");
    request.headers().add("Accept", "application/json");
    request.headers().add("X-CFX-Key", m_apiKey);
    request.headers().add("X-CFX-Timestamp", timestamp);
    request.headers().add("X-CFX-Nonce", nonce);
    request.headers().add("X-CFX-Signature", signature);
    request.set_body(body, "application/json");

    pplx::cancellation_token_source cancel;
    std::optional<http_response> response = WaitUntil(client.request(request, cancel.get_token()), deadline);
    if (!response) {
        cancel.cancel();
        result.error = "the web service did not answer in time";
        return result;
    }
    result.status = response->status_code();

    size_t announced = 0;
    if (response->headers().match(header_names::content_length, announced) && announced > kWebServiceMaxReply) {
        cancel.cancel();
        result.error = "the reply of the web service is too large";
        return result;
    }
    concurrency::streams::container_buffer<std::string> sink;
    concurrency::streams::istream in = response->body();
    size_t received = 0;  // the sink's container may hold more than was written into it
    for (;;) {
        std::optional<size_t> got = WaitUntil(in.read(sink, 4096), deadline);
        if (!got) {
            cancel.cancel();
            result.error = "the web service did not answer in time";
            return result;
        }
        if (*got == 0)
            break;
        received += *got;
        if (received > kWebServiceMaxReply) {
            cancel.cancel();
            result.error = "the reply of the web service is too large";
            return result;
        }
    }
    result.body = sink.collection().substr(0, received);
    result.ok = result.status >= 200 && result.status <= 299;
    if (!result.ok)
        result.error = "HTTP " + std::to_string(result.status) + ": " + result.body;
    return result;
}

bool WebServiceClient::Ping()
{
    m_connected = false;
    WebServiceResult result = PostSigned(kPingPath, "{}");
    if (result.ok) {
        m_connected = true;
        return true;
    }
    m_lastError = "FAIL_SERVER_NOT_CONNECTED";
    return false;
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

        std::error_code error;
        web::json::value reply = web::json::value::parse(result.body, error);
        if (error || !reply.is_object())
            return false;
        const web::json::object& top = reply.as_object();
        auto version = top.find("version");
        if (version == top.end())
            return false;
        if (version->second.is_null())
            return true;
        if (!version->second.is_object())
            return false;

        const web::json::object& v = version->second.as_object();
        std::string latest, notes, download;
        bool mandatory = false;
        bool newVersionExists = false;
        if (!GetString(v, "version", latest) || !GetString(v, "release_notes", notes) ||
            !GetBool(v, "mandatory", mandatory) || !GetBool(v, "newverexist", newVersionExists) ||
            !GetString(v, "download_url", download))
            return false;
        m_latestVersion = std::move(latest);
        m_releaseNotes = std::move(notes);
        m_mandatory = mandatory;
        newer = newVersionExists;
        m_downloadUrl = std::move(download);
        return true;
    } catch (...) {
        return false;
    }
}
