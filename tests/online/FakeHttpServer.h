#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// One request as the fake service received it.
struct RecordedRequest {
    std::string raw;  // every byte of it: request line, header lines, blank line, body
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    size_t connection = 0;  // which accepted connection carried it, from 0

    std::string Header(const std::string& name) const;  // first one, name case-insensitive; "" if none
    size_t HeaderCount(const std::string& name) const;
};

struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

// An HTTP/1.1 server on 127.0.0.1 (port chosen by the system) that records each request and answers it
// with whatever the script returns. Keep-alive is kept, so reused connections show.
class FakeHttpServer {
public:
    // Returns the raw reply bytes; kSilent answers nothing and keeps the connection open.
    using Script = std::function<std::string(const RecordedRequest& request, size_t index)>;
    static const std::string kSilent;

    explicit FakeHttpServer(Script script, const TlsIdentity* tls = nullptr);
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer&) = delete;
    FakeHttpServer& operator=(const FakeHttpServer&) = delete;

    uint16_t Port() const { return m_port; }
    std::string Url(const std::string& path = "") const;  // "http[s]://127.0.0.1:<port>" + path
    std::vector<RecordedRequest> Requests() const;

    static std::string Reply(int status, const std::string& body, const std::string& extraHeaders = "");

private:
    struct Tls;
    void AcceptLoop();
    void Serve(int fd, size_t connection);

    Script m_script;
    Tls* m_tls = nullptr;
    int m_listenFd = -1;
    uint16_t m_port = 0;
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_lock;
    std::vector<RecordedRequest> m_requests;
    std::vector<int> m_connections;
    std::vector<std::thread> m_threads;
    std::thread m_acceptThread;
};

// A certificate authority and a server certificate for 127.0.0.1 signed by it, made with the openssl
// program on first use and removed at exit.
struct TestAuthority {
    std::string caFile;
    TlsIdentity server;
    static const TestAuthority& Get();
};
