/*
 * Decides from two times whether a check is due, and asks the web service for a newer version on a
 * thread that the destructor joins.
 */
#include "app/shell/VersionCheck.h"

#include "online/WebServiceClient.h"

bool IsVersionCheckDue(std::time_t lastCheck, std::time_t now)
{
    // The comparison is strict: a difference of 2678399 seconds is not yet due, 2678400 (31 days)
    // is.
    return int64_t(now) - int64_t(lastCheck) > kVersionCheckInterval;
}

VersionCheckOutcome RunVersionCheck(WebServiceClient& client)
{
    VersionCheckOutcome outcome;
    if (!client.Ping()) return outcome;
    bool newer = false;
    bool ok = client.CheckVersion(newer);
    client.m_connected = false;
    if (!ok) return outcome;
    outcome.checked = true;
    outcome.newer = newer;
    outcome.mandatory = client.m_mandatory;
    outcome.latestVersion = client.m_latestVersion;
    outcome.downloadUrl = client.m_downloadUrl;
    return outcome;
}

CVersionCheckThread::CVersionCheckThread(std::shared_ptr<WebServiceClient> client, Deliver deliver)
    : m_client(std::move(client))
{
    m_thread = std::thread([this, deliver = std::move(deliver)] {
        VersionCheckOutcome outcome = RunVersionCheck(*m_client);
        if (!m_abandoned) deliver(outcome);
    });
}

CVersionCheckThread::~CVersionCheckThread()
{
    // Set before the join, so that a check still running drops its outcome.
    m_abandoned = true;
    if (m_thread.joinable()) m_thread.join();
}
