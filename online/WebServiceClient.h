#pragma once

#include "online/HmacSha256.h"
#include "online/ServiceSettings.h"

#include <memory>
#include <string>
#include <string_view>

inline constexpr size_t kWebServiceMaxReply = 64 * 1024;

// The outcome of one signed POST.
struct WebServiceResult {
    bool ok = false;    // status 200..299
    int status = 0;     // 0 when no status line arrived
    std::string error;  // empty, "HTTP <status>: <body>", or what went wrong on the way
    std::string body;   // reply body, UTF-8
};

// What a version-check reply says; `named` is false when it names no version ("version": null).
struct VersionReply {
    bool named = false;
    std::string latestVersion;
    std::string releaseNotes;
    bool mandatory = false;
    bool newer = false;
    std::string downloadUrl;
};

// Reads a version-check reply body (UTF-8 JSON). False, with `out` untouched, for a reply of any other form.
bool ParseVersionReply(std::string_view body, VersionReply& out);

// Client of the maker's web service: signed JSON POSTs for the ping and the version check.
class WebServiceClient {
public:
    // The default client reads the settings installed with SetServiceSettings.
    WebServiceClient();
    explicit WebServiceClient(std::shared_ptr<const ServiceSettings> settings);

    // Takes base address, API key and signing secret from the settings again (the constructor does it
    // once); for a shell whose settings are loaded after the client was built.
    void LoadSettings();

    // One signed POST of body (JSON text) to path below the base address. Never throws; nothing is sent
    // when the service is off (empty address) or the request cannot be signed.
    WebServiceResult PostSigned(const std::string& path, const std::string& body);
    // The five texts joined by "\n", signed with the signing secret; empty when there is no secret.
    std::string SignRequest(const std::string& timestamp, const std::string& nonce, const std::string& method,
                            const std::string& signedPath, const std::string& body) const;
    bool Ping();
    // True when the check got a 2xx reply of the expected form; newer is written only when the reply
    // names a version. A reply of any other form changes nothing and gives false.
    bool CheckVersion(bool& newer);

    std::string m_lastError;
    std::string m_baseUrl;
    std::string m_apiKey;
    std::string m_signingSecret;
    std::string m_latestVersion;
    std::string m_releaseNotes;
    bool m_mandatory = false;
    std::string m_downloadUrl;
    bool m_connected = false;

private:
    WebServiceResult Exchange(const std::string& path, const std::string& body);

    std::shared_ptr<const ServiceSettings> m_settings;
    bool m_installedSettings = false;
};
