#pragma once

#include "FakeHttpServer.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

using FormFields = std::vector<std::pair<std::string, std::string>>;

inline std::string Field(const FormFields& fields, const std::string& name)
{
    for (const auto& [key, value] : fields)
        if (key == name)
            return value;
    return std::string();
}

// The online-lock service on loopback as far as the client sees it: a captcha that opens a session, online
// opens and locks registered under the open key, and the registered data key handed back to a session that
// shows the right check code, found by the open key or by the sealed key in the superblock the client sends. Any action can be switched to answer a given raw reply instead.
class FakeLockService {
public:
    FakeLockService();

    std::string Url() const { return m_server->Url(); }
    std::vector<RecordedRequest> Requests() const { return m_server->Requests(); }
    // The POSTs' form fields, decoded, in order.
    std::vector<FormFields> Posts() const;
    // The members of the last successful reply to `action`.
    FormFields Granted(const std::string& action) const;
    void Stop() { m_server.reset(); }

    // Every later request of `action` gets `rawReply` (status line, headers and body).
    void Answer(const std::string& action, const std::string& rawReply);
    void ClearAnswers();

    static FormFields DecodeForm(const std::string& body);
    static std::string Json(const std::string& status, const FormFields& members = {});

    const std::string checkCode = "K7Q2";
    std::vector<uint8_t> captchaPng;

private:
    std::string Serve(const RecordedRequest& request);
    std::string Reply(const std::string& action, const FormFields& members);
    std::string Handle(const std::string& action, const FormFields& fields, bool sessionKnown);

    mutable std::mutex m_lock;
    std::map<std::string, std::string> m_answers;
    std::set<std::string> m_sessions;
    std::map<std::string, std::string> m_contentKeys;  // open key -> the content key it was registered with
    std::map<std::string, std::string> m_sealedKeys;   // sealed content key handed out -> the content key
    std::map<std::string, FormFields> m_granted;
    size_t m_nextSession = 1;
    std::unique_ptr<FakeHttpServer> m_server;
};
