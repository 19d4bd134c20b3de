/*
 * Runs an HTTP or HTTPS server on a loopback port inside the test process, answers requests with
 * what a script callback returns and records them for the test to inspect. The constructor listens
 * and starts the accept thread, which starts one Serve thread per connection. The lists of
 * connections, threads and requests are shared under m_lock, and the destructor stops the threads
 * in a fixed order before it closes any descriptor. TestAuthority supplies the certificates for
 * HTTPS by running the openssl command once.
 */
#include "FakeHttpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// The clients must reach the fake directly, whatever proxy the environment names.
const bool g_proxiesCleared = [] {
    for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
        unsetenv(name);
    // SSL_write has no counterpart to MSG_NOSIGNAL, so without this a client that hangs up during
    // a TLS reply could end the whole test process.
    signal(SIGPIPE, SIG_IGN);
    return true;
}();

// Bounds both the search for the end of the headers and the declared body; a Content-Length equal
// to the limit is already refused.
constexpr size_t kMaxRequestBytes = 4 * 1024 * 1024;

}  // namespace

// A script returns this to leave the client waiting on an open connection. No HTTP status line
// starts with the byte 1, so it cannot be mistaken for a reply.
const std::string FakeHttpServer::kSilent = "\x01silent";

struct FakeHttpServer::Tls {
    SSL_CTX* context = nullptr;
    // SSL_CTX_free accepts null, so a Tls whose context could not be created can be deleted too.
    ~Tls() { SSL_CTX_free(context); }
};

// Returns the first match, ignoring case. A missing header and an empty one both give an empty
// string; HeaderCount tells them apart.
std::string RecordedRequest::Header(const std::string& name) const
{
    for (const auto& [key, value] : headers)
        if (strcasecmp(key.c_str(), name.c_str()) == 0)
            return value;
    return std::string();
}

size_t RecordedRequest::HeaderCount(const std::string& name) const
{
    size_t count = 0;
    for (const auto& header : headers)
        count += strcasecmp(header.first.c_str(), name.c_str()) == 0 ? 1 : 0;
    return count;
}

// Throws std::runtime_error when the certificate or the socket cannot be set up. The destructor
// does not run after a throwing constructor, so each failing path releases what was acquired until
// then.
FakeHttpServer::FakeHttpServer(Script script, const TlsIdentity* tls) : m_script(std::move(script))
{
    (void)g_proxiesCleared;
    if (tls != nullptr) {
        m_tls = new Tls;
        m_tls->context = SSL_CTX_new(TLS_server_method());
        if (m_tls->context == nullptr ||
            SSL_CTX_use_certificate_chain_file(m_tls->context, tls->certificateFile.c_str()) != 1 ||
            SSL_CTX_use_PrivateKey_file(m_tls->context, tls->keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            delete m_tls;
            throw std::runtime_error("fake server: cannot load its certificate");
        }
    }
    m_listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reads back, so servers in
    // parallel tests do not collide.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (m_listenFd < 0 || bind(m_listenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(m_listenFd, 16) != 0 || getsockname(m_listenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (m_listenFd >= 0)
            close(m_listenFd);
        delete m_tls;
        throw std::runtime_error("fake server: cannot listen on 127.0.0.1");
    }
    m_port = ntohs(address.sin_port);
    // Started last, because the thread uses the members set above. The socket already listens, so
    // a client may connect as soon as the constructor returns.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

FakeHttpServer::~FakeHttpServer()
{
    m_stopping = true;
    // Once the accept thread has ended, which takes at most about one poll interval, no further
    // connection or thread can be added to the lists.
    m_acceptThread.join();
    {
        // The shutdown wakes threads blocked in a read. The lock is released before the joins,
        // since a Serve thread may still need it to record a request.
        std::lock_guard<std::mutex> lock(m_lock);
        for (int fd : m_connections)
            shutdown(fd, SHUT_RDWR);
    }
    for (std::thread& thread : m_threads)
        thread.join();
    // Closed only after the joins, so that no running thread can use a descriptor number the
    // system has handed out again.
    for (int fd : m_connections)
        close(fd);
    close(m_listenFd);
    delete m_tls;
}

std::string FakeHttpServer::Url(const std::string& path) const
{
    return std::string(m_tls != nullptr ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<RecordedRequest> FakeHttpServer::Requests() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_requests;
}

// The extra headers must each end in "\r\n", as in "X-A: 1\r\n", because the blank line that ends
// the headers follows directly. Content-Length lets the client find the end of the body while the
// connection stays open.
std::string FakeHttpServer::Reply(int status, const std::string& body, const std::string& extraHeaders)
{
    return "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Status") +
           "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n" + extraHeaders + "\r\n" + body;
}

void FakeHttpServer::AcceptLoop()
{
    while (!m_stopping) {
        pollfd waiting{m_listenFd, POLLIN, 0};
        // The 50 ms timeout lets the loop notice m_stopping when no client connects.
        if (poll(&waiting, 1, 50) <= 0)
            continue;
        int fd = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        std::lock_guard<std::mutex> lock(m_lock);
        // The position in m_connections becomes the connection number in the recorded requests, so
        // tests can tell whether a client reused a connection.
        size_t index = m_connections.size();
        m_connections.push_back(fd);
        m_threads.emplace_back([this, fd, index] { Serve(fd, index); });
    }
}

void FakeHttpServer::Serve(int fd, size_t connection)
{
    SSL* ssl = nullptr;
    if (m_tls != nullptr) {
        ssl = SSL_new(m_tls->context);
        SSL_set_fd(ssl, fd);
        // A client that rejects the certificate ends up here, for example, and no request is
        // recorded for it. The descriptor stays in m_connections for the destructor to close.
        if (SSL_accept(ssl) != 1) {
            SSL_free(ssl);
            ERR_clear_error();
            return;
        }
    }
    auto receive = [&](char* buffer, size_t size) -> long {
        if (ssl != nullptr)
            return SSL_read(ssl, buffer, static_cast<int>(size));
        return recv(fd, buffer, size, 0);
    };
    auto sendAll = [&](const std::string& data) {
        size_t done = 0;
        // One call may take only part of the data. An error or a client that has gone ends the
        // sending silently.
        while (done < data.size()) {
            long sent = ssl != nullptr ? SSL_write(ssl, data.data() + done, static_cast<int>(data.size() - done))
                                       : send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
            if (sent <= 0)
                return;
            done += static_cast<size_t>(sent);
        }
    };

    // Holds bytes received but not yet consumed. One read may bring the end of one request and the
    // start of the next, so the remainder is kept for the next pass.
    std::string pending;
    char buffer[16384];
    bool open = true;
    while (open && !m_stopping) {
        size_t headEnd = pending.find("\r\n\r\n");
        if (headEnd == std::string::npos) {
            long got = receive(buffer, sizeof buffer);
            if (got <= 0 || pending.size() > kMaxRequestBytes)
                break;
            pending.append(buffer, static_cast<size_t>(got));
            continue;
        }
        RecordedRequest request;
        request.connection = connection;
        std::string head = pending.substr(0, headEnd);
        size_t lineEnd = head.find("\r\n");
        std::string requestLine = head.substr(0, lineEnd);
        // The first and the last space delimit the target, so a target containing spaces is
        // recorded whole. With fewer than two spaces, method and target stay empty.
        size_t space1 = requestLine.find(' ');
        size_t space2 = requestLine.rfind(' ');
        if (space1 != std::string::npos && space2 > space1) {
            request.method = requestLine.substr(0, space1);
            request.target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        }
        size_t contentLength = 0;
        // `at` stands on the line break before a header line. The last header has none after it,
        // so `end` is npos there and the loop stops.
        for (size_t at = lineEnd; at != std::string::npos && at < head.size();) {
            size_t start = at + 2;
            size_t end = head.find("\r\n", start);
            std::string line = head.substr(start, end == std::string::npos ? std::string::npos : end - start);
            size_t colon = line.find(':');
            if (colon != std::string::npos) {
                std::string value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.erase(0, 1);
                request.headers.emplace_back(line.substr(0, colon), value);
                if (strcasecmp(line.substr(0, colon).c_str(), "Content-Length") == 0)
                    contentLength = std::strtoul(value.c_str(), nullptr, 10);
            }
            at = end;
        }
        // The 4 is the blank line's "\r\n\r\n". With headEnd 40 and a Content-Length of 10 the
        // request is complete at 54 bytes.
        while (pending.size() < headEnd + 4 + contentLength && contentLength < kMaxRequestBytes) {
            long got = receive(buffer, sizeof buffer);
            if (got <= 0) {
                open = false;
                break;
            }
            pending.append(buffer, static_cast<size_t>(got));
        }
        // A request whose body did not arrive in full is dropped without being recorded or shown
        // to the script.
        if (!open || contentLength >= kMaxRequestBytes)
            break;
        request.body = pending.substr(headEnd + 4, contentLength);
        request.raw = pending.substr(0, headEnd + 4 + contentLength);
        pending.erase(0, headEnd + 4 + contentLength);

        size_t index;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            index = m_requests.size();
            m_requests.push_back(request);
        }
        // Called without the lock, so a script may call Requests() and already finds this request
        // there. Scripts of different connections can run at the same time, so any state they
        // share needs its own protection.
        std::string reply = m_script(request, index);
        if (reply != kSilent)
            sendAll(reply);
    }
    if (ssl != nullptr) {
        SSL_shutdown(ssl);
        SSL_free(ssl);
    }
    ERR_clear_error();
}

const TestAuthority& TestAuthority::Get()
{
    static const TestAuthority authority = [] {
        char pattern[] = "/tmp/cofrix-online-ca-XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("cannot make a folder for the test authority");
        std::string dir = pattern;
        // The exit handler cannot capture, so the path is static. It is constructed before atexit
        // registers the handler and therefore still exists when the handler runs.
        static const std::string removeAtExit = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removeAtExit, ignored);
        });
        // Clients that connect to an IP address check it against the subjectAltName, so the
        // address has to be listed there.
        std::ofstream(dir + "/server.ext") << "basicConstraints=CA:FALSE\nsubjectAltName=IP:127.0.0.1\n"
                                              "keyUsage=digitalSignature\nextendedKeyUsage=serverAuth\n";
        // -nodes leaves the keys unencrypted, so the server can load its key without asking for a
        // passphrase.
        const std::string key = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes";
        const std::string commands =
            "cd '" + dir + "' && openssl req -x509" + key + " -keyout ca.key -out ca.pem -days 2 -subj '/CN=cofrix test authority'" +
            " && openssl req" + key + " -keyout server.key -out server.csr -subj '/CN=127.0.0.1'" +
            " && openssl x509 -req -in server.csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2" +
            " -extfile server.ext -out server.pem";
        if (std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) != 0)
            throw std::runtime_error("openssl could not make the test authority");
        TestAuthority made;
        made.caFile = dir + "/ca.pem";
        made.server = TlsIdentity{dir + "/server.pem", dir + "/server.key"};
        return made;
    }();
    return authority;
}
