/*
 * Splits a service address into its parts with libcurl's URL parser, tells whether its scheme may
 * be used for its host, and builds request paths. IsSecureEnough works on what ParseServiceAddress
 * filled in and relies on the scheme being in lower case.
 */
#include "online/ServiceAddress.h"

#include "online/CurlTransfer.h"

#include <arpa/inet.h>
#include <curl/curl.h>

#include <cctype>
#include <charconv>
#include <memory>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// CURLUE_NO_* results leave the part empty.
bool GetPart(CURLU* url, CURLUPart part, std::string& text)
{
    char* value = nullptr;
    CURLUcode code = curl_url_get(url, part, &value, 0);
    text.clear();
    if (code != CURLUE_OK)
        return false;
    text = value;
    // libcurl allocated the text, so curl_free releases it once it has been copied.
    curl_free(value);
    return true;
}

}  // namespace

bool ParseServiceAddress(const std::string& url, ServiceAddress& address)
{
    InitCurlOnce();  // libcurl's allocator is chosen before its first allocation
    std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
    // c_str() would hide whatever follows an embedded zero, so such text is refused.
    if (!parsed || url.empty() || url.find('\0') != std::string::npos)
        return false;
    // Schemes libcurl does not support pass here; IsSecureEnough is what limits them to https and
    // http.
    if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;

    // Filled apart from `address`, which stays untouched on every failure.
    ServiceAddress result;
    std::string scratch;
    if (!GetPart(parsed.get(), CURLUPART_SCHEME, result.scheme) || !GetPart(parsed.get(), CURLUPART_HOST, result.host) ||
        result.host.empty())
        return false;
    if (GetPart(parsed.get(), CURLUPART_USER, scratch) || GetPart(parsed.get(), CURLUPART_PASSWORD, scratch) ||
        GetPart(parsed.get(), CURLUPART_QUERY, scratch) || GetPart(parsed.get(), CURLUPART_FRAGMENT, scratch))
        return false;
    if (!GetPart(parsed.get(), CURLUPART_PATH, result.path) || result.path.empty())
        result.path = "/";

    std::string port;
    if (GetPart(parsed.get(), CURLUPART_PORT, port)) {
        unsigned value = 0;
        auto [end, error] = std::from_chars(port.data(), port.data() + port.size(), value);
        if (error != std::errc() || end != port.data() + port.size() || value == 0 || value > 65535)
            return false;
        result.port = static_cast<uint16_t>(value);
    } else if (result.scheme == "http") {
        result.port = 80;
    } else if (result.scheme == "https") {
        result.port = 443;
    } else if (result.scheme == "ftp") {
        result.port = 21;
    }
    address = std::move(result);
    return true;
}

std::string JoinServicePath(const std::string& basePath, const std::string& path)
{
    std::string joined = basePath;
    // The base /api// and the path v1 give /api/v1; two empty strings give /.
    while (!joined.empty() && joined.back() == '/')
        joined.pop_back();
    if (path.empty() || path.front() != '/')
        joined += '/';
    return joined + path;
}

bool IsSecureEnough(const ServiceAddress& address)
{
    if (address.scheme == "https")
        return true;
    if (address.scheme != "http")
        return false;
    std::string host = address.host;
    for (char& c : host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]")
        return true;
    in_addr ip {};
    return inet_pton(AF_INET, host.c_str(), &ip) == 1 && (ntohl(ip.s_addr) >> 24) == 127;
}
