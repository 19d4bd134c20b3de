#pragma once

#include "online/ServiceSettings.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

struct W3FormField {
    std::string name;
    std::string value;
    bool isFile = false;  // the multipart body then carries the contents of the file named by value
};

struct W3Cookie {
    std::u16string name;
    std::u16string value;
};

enum W3RequestMethod : int {
    kW3Post = 0,
    kW3Get = 1,
};

enum W3ServiceType : uint32_t {
    kW3ServiceNone = 0,
    kW3ServiceHttp = 3,
    kW3ServiceHttps = 4107,
};

// Why the last Connect or request failed; the shell may word its message after it.
enum class W3Failure {
    None,
    NoServiceAddress,   // the online-lock address setting is empty: the service is off
    BadServiceAddress,  // not an https URL, nor an http URL of the loopback interface
    NotConnected,
    Unreachable,        // the server could not be reached: no name resolution, nothing listening, no route
    BadPath,            // not an absolute path of printable ASCII
    CookieRefused,
    TimedOut,
    Certificate,        // the server's certificate could not be verified
    ReplyTooLarge,
    HttpStatus,         // the server answered with a status outside 2xx (a redirect of a POST included)
    Transport,
    Cancelled,          // the caller's cancel was raised while the request waited
};

inline constexpr size_t kW3ReadChunk = 1024;
inline constexpr size_t kW3MaxReply = 1024 * 1024;
inline constexpr char kW3MultipartBoundary[] = "--MULTI-PARTS-FORM-DATA-BOUNDARY";

// HTTP client of the online-lock service. One libcurl handle lives as long as the client, so the
// connection and the cookies the service sets carry over from one request to the next.
class CW3Client {
public:
    CW3Client();
    explicit CW3Client(std::shared_ptr<const ServiceSettings> settings);
    virtual ~CW3Client();
    CW3Client(const CW3Client&) = delete;
    CW3Client& operator=(const CW3Client&) = delete;

    bool Connect();
    // path: absolute, optionally with a query ("/software/authen.php?action=checkconnect").
    bool Request(const std::u16string& path, int method);

    // Takes the value over: a key handed in as a temporary leaves no copy of its own behind.
    void AddFormField(std::string name, std::string value);
    // Field values may carry keys: they are overwritten before they go.
    void ClearFormFields();
    void ClearCookies();

    // Next at most kW3ReadChunk bytes of the current reply; 0 at its end. Throws std::invalid_argument
    // when there is no current request.
    unsigned ReadResponse(std::span<uint8_t> buffer);

    unsigned GetFormBodyLength() const;
    unsigned BuildFormBody(char* buffer, unsigned capacity) const;

    virtual bool SendMultipartPost(const std::u16string& path, const std::u16string& referer);
    virtual bool SendFormPost(const std::u16string& path, const std::u16string& referer);
    virtual bool SendGet(const std::u16string& path, const std::u16string& referer);

    // Builds into an empty body and returns its length; a body that is not empty is left alone (0).
    size_t BuildMultipartBody(std::vector<uint8_t>& body) const;
    static void FreeMultipartBody(std::vector<uint8_t>& body);

    const std::u16string& GetServerName() const { return m_strServerName; }
    uint16_t GetPort() const { return m_nPort; }
    uint32_t GetServiceType() const { return m_dwServiceType; }
    bool IsConnected() const { return m_pConnection != nullptr; }
    bool HasRequest() const { return m_pRequest != nullptr; }
    W3Failure GetLastFailure() const { return m_lastFailure; }
    // Raised from any thread, it ends a request under way within about a second (libcurl asks at least that
    // often) and every later one at once, as Cancelled. Null: none.
    void SetCancel(const std::atomic<bool>* cancel) { m_cancel = cancel; }
    const ServiceSettings& Settings() const { return *m_settings; }

protected:
    struct Session;
    struct Connection {
        std::string origin;  // "scheme://host[:port]" of every request URL
    };
    struct Reply {
        ~Reply();  // the body may carry keys
        std::vector<uint8_t> body;
        size_t readPos = 0;
    };

    std::unique_ptr<Session> m_pSession;
    std::unique_ptr<Connection> m_pConnection;
    std::u16string m_strServerName;
    uint16_t m_nPort = 0;
    uint32_t m_dwServiceType = kW3ServiceNone;
    std::unique_ptr<Reply> m_pRequest;
    std::vector<W3FormField> m_formFields;
    std::vector<W3Cookie> m_cookies;

private:
    bool Send(const std::u16string& path, const std::u16string& referer,
              const std::vector<uint8_t>* body, const char* contentType);
    bool Fail(W3Failure failure);
    static int OnTransferInfo(void* client, long total, long now, long totalUp, long nowUp);

    std::shared_ptr<const ServiceSettings> m_settings;
    W3Failure m_lastFailure = W3Failure::None;
    const std::atomic<bool>* m_cancel = nullptr;
};
