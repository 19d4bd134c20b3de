#pragma once

#include "online/W3Client.h"

#include "engine/volume/ArchiveLayout.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ArchiveVolume;
class CPicture;
namespace Json {
class Value;
}

inline constexpr char kFailServerNotConnected[] = "FAIL_SERVER_NOT_CONNECTED";
inline constexpr char kFailCanNotRequestServer[] = "FAIL_CAN_NOT_REQUEST_SERVER";
inline constexpr char kFailWrongRequestInformation[] = "FAIL_WRONG_REQUEST_INFORMATION";
inline constexpr char kFailCreateLockAlreadyExist[] = "FAIL_CREATE_LOCK_ALREADY_EXIST";

inline constexpr char16_t kAuthenPath[] = u"/software/authen.php";
// A captcha is a small picture; a header claiming more is refused before anything is allocated.
inline constexpr uint64_t kCaptchaMaxPixels = 1024 * 1024;

// Gives an open archive its authentication type and checks an archive's keys before it is opened, locally
// (type 1) or with the online-lock service (types 2 and 3). One client serves one open or one create.
// Failures are a false result with a failure code in m_lastError (empty: no specific reason). A reply that
// does not hold what it must (keys of the wrong length or form, no JSON object) fails before anything of the
// archive changes.
class OnlineLockClient {
public:
    OnlineLockClient();
    explicit OnlineLockClient(std::shared_ptr<const ServiceSettings> settings);
    ~OnlineLockClient();
    OnlineLockClient(const OnlineLockClient&) = delete;
    OnlineLockClient& operator=(const OnlineLockClient&) = delete;

    bool CheckConnect();
    // Gives the open archive of m_volume the type m_authType and re-enciphers its clusters under the new
    // data key; the lock password serves type 3 only. Throws std::invalid_argument for type 1 on an archive
    // that has a type and for type 2 on an archive of type 2 or 3.
    bool Create(const std::string& password, const std::string& lockPassword);
    // Reads the archive file's header and superblock, sets both ciphers of m_volume and checks the password;
    // on success the data cipher holds the data key and the engine may open the archive with those ciphers.
    bool Authenticate(const std::u16string& archivePath, const std::string& password, const std::string& checkCode);
    // A new captcha picture from the service.
    bool LoadCaptcha(CPicture& picture);

    // The whole reply of the current request (at most the form client's reply bound).
    bool ReadResponse(std::vector<uint8_t>& out);
    bool ReadJsonResponse(Json::Value& out);

    std::string m_lastError;
    // Raised from any thread, it ends the request under way and fails every later one (W3Failure::Cancelled).
    std::atomic<bool> m_cancel{false};
    ArchiveVolume* m_volume = nullptr;
    CW3Client m_http;
    int m_authType = kAuthNotSet;
    bool m_connected = false;

private:
    bool Fail(const char* code);
    bool Post();
    bool ReadReply(Json::Value& reply);
    // Registers the online open with a new random content key; fills in what the archive is to hold.
    bool PrepareOnlineOpen(const std::string& password, ArchiveHeader& header, ArchiveSuperblock& sb,
                           std::string& contentKey);
    bool PrepareOnlineLock(const std::string& lockPassword, ArchiveSuperblock& sb);
    bool Commit(ArchiveHeader header, const ArchiveSuperblock& sb, const std::string& password,
                const std::string* newDataKey);
    bool AuthenticateOnline(int type, const std::string& password, const std::string& checkCode,
                            const uint8_t* stored, const ArchiveHeader& header);
};
