// The check for a newer program version: when it is due, and the check itself, run off the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>

class WebServiceClient;

// More than 31 days less one second since the last successful check; a last time in the future is not due.
inline constexpr int64_t kVersionCheckInterval = 2678399;
bool IsVersionCheckDue(std::time_t lastCheck, std::time_t now);

struct VersionCheckOutcome {
    bool checked = false;  // ping and check both succeeded
    bool newer = false;
    bool mandatory = false;
    std::string latestVersion;
    std::string downloadUrl;
};

// Ping, then the check, then the client's connected flag cleared; any failure leaves `checked` false.
VersionCheckOutcome RunVersionCheck(WebServiceClient& client);

// One check on a thread of its own. The outcome is handed to `deliver` on that thread (the caller moves
// it to the UI thread); the destructor waits for the thread.
class CVersionCheckThread {
public:
    using Deliver = std::function<void(const VersionCheckOutcome&)>;
    CVersionCheckThread(std::shared_ptr<WebServiceClient> client, Deliver deliver);
    ~CVersionCheckThread();
    CVersionCheckThread(const CVersionCheckThread&) = delete;
    CVersionCheckThread& operator=(const CVersionCheckThread&) = delete;

    // Set before the destructor when the receiver is gone: the outcome is then dropped.
    void Abandon() { m_abandoned = true; }

private:
    std::shared_ptr<WebServiceClient> m_client;
    std::atomic<bool> m_abandoned{false};
    std::thread m_thread;
};
