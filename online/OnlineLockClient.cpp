/*
 * Gives an archive its authentication type and checks its keys before use. Create works on copies
 * of the volume's header and superblock, lets PrepareOnlineOpen and PrepareOnlineLock get the
 * service's values, and only then has Commit change the volume. Authenticate reads both blocks
 * from the file itself, sets the volume's ciphers and hands the online types to
 * AuthenticateOnline. An exchange fills the form, calls Post and ReadReply, then checks the
 * members it needs. An online Create needs an earlier successful CheckConnect, while Authenticate
 * calls it when needed.
 */
#include "online/OnlineLockClient.h"

#include "online/CurlTransfer.h"
#include "online/HexText.h"
#include "online/MachineId.h"

#include "engine/base/WideString.h"
#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveVolume.h"
#include "imaging/PngCodec.h"

#include <cryptopp/osrng.h>
#include <fcntl.h>
#include <json/json.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

namespace {

constexpr char kAuthenVersion[] = "1.0";
constexpr size_t kKeySize = 32;

// A key in a byte string that is wiped when it goes.
struct SecretText {
    std::string bytes;
    SecretText() = default;
    explicit SecretText(std::string text) : bytes(std::move(text)) {}
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText() { WipeString(bytes); }
};

std::string IvString(const std::array<uint8_t, 16>& iv)
{
    return std::string(reinterpret_cast<const char*>(iv.data()), iv.size());
}

// The password's bytes in 32 zero bytes (cut after 32), as hexadecimal.
std::string OpenKey(const std::string& password)
{
    SecretText padded(std::string(kKeySize, '\0'));
    // The password abc gives 616263 followed by 58 zeros, 64 digits in all. Passwords that share
    // their first 32 bytes give the same key.
    std::memcpy(padded.bytes.data(), password.data(), std::min(password.size(), kKeySize));
    return HexEncode(padded.bytes);
}

// A text member of a reply object: a missing one reads as empty; false when it is there but no text.
bool Text(const Json::Value& object, const char* name, std::string& out)
{
    out.clear();
    // JsonCpp's find accepts only an object or null, so callers check isObject first. A missing
    // member gives a null pointer and is not added.
    const Json::Value* value = object.find(name, name + std::strlen(name));
    if (value == nullptr)
        return true;
    if (!value->isString())
        return false;
    out = value->asString();
    return true;
}

// A hexadecimal reply member that must decode to between `least` and `most` bytes.
bool HexKey(const Json::Value& reply, const char* name, size_t least, size_t most, SecretText& out)
{
    SecretText text;
    if (!Text(reply, name, text.bytes))
        return false;
    std::optional<std::string> bytes = HexDecode(text.bytes);
    if (!bytes)
        return false;
    out.bytes = std::move(*bytes);
    WipeString(*bytes);
    // A missing member reads as empty text, which cannot meet the lower bound of 1 or 32 that the
    // callers pass.
    return out.bytes.size() >= least && out.bytes.size() <= most;
}

template <size_t N>
void PutField(std::array<uint8_t, N>& field, const std::string& bytes)
{
    field.fill(0);
    std::memcpy(field.data(), bytes.data(), std::min(bytes.size(), N));
}

// Reads until `length` bytes are in or the file ends, since pread may return less than asked. True
// means no read error, not a full block: the caller must look at `got`.
bool ReadFileAt(int fd, uint8_t* out, size_t length, off_t offset, size_t& got)
{
    got = 0;
    while (got < length) {
        ssize_t n = pread(fd, out + got, length - got, offset + static_cast<off_t>(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += static_cast<size_t>(n);
    }
    return true;
}

// Mode, key and IV of a cipher, copied by value so that Commit can put them back after a failed
// re-encryption.
struct SavedCipher {
    int32_t mode;
    std::string key;
    std::string iv;
    explicit SavedCipher(const ArchiveCipher& cipher) : mode(cipher.mode), key(cipher.key), iv(cipher.iv) {}
    ~SavedCipher() { WipeString(key); }
    void RestoreTo(ArchiveCipher& cipher) const
    {
        cipher.mode = mode;
        cipher.key = key;
        cipher.iv = iv;
    }
};

}  // namespace

OnlineLockClient::OnlineLockClient() : OnlineLockClient(nullptr) {}

OnlineLockClient::OnlineLockClient(std::shared_ptr<const ServiceSettings> settings) : m_http(std::move(settings))
{
    // m_http keeps this address. m_cancel is declared before m_http and so outlives it; the order
    // of the two members matters.
    m_http.SetCancel(&m_cancel);
}

OnlineLockClient::~OnlineLockClient()
{
    m_http.ClearFormFields();
    m_connected = false;
}

bool OnlineLockClient::Fail(const char* code)
{
    m_lastError = code;
    return false;
}

// m_http.Connect only works out the address, so the GET after it is the first real test.
// m_connected drops first, so a failed retry does not keep an earlier success.
bool OnlineLockClient::CheckConnect()
{
    m_connected = false;
    if (!m_http.Connect())
        return Fail(kFailServerNotConnected);
    // A host that cannot be resolved or reached counts as not connected; other failures, such as a
    // timeout or an HTTP error status, count as a failed request.
    if (!m_http.Request(std::u16string(kAuthenPath) + u"?action=checkconnect", kW3Get))
        return Fail(m_http.GetLastFailure() == W3Failure::Unreachable ? kFailServerNotConnected
                                                                        : kFailCanNotRequestServer);
    Json::Value reply;
    std::string status;
    if (!ReadJsonResponse(reply) || !reply.isObject() || !Text(reply, "status", status) || status != "SUCCESS")
        return Fail(kFailServerNotConnected);
    m_connected = true;
    return true;
}

bool OnlineLockClient::ReadResponse(std::vector<uint8_t>& out)
{
    WipeBytes(out.data(), out.size());
    out.clear();
    if (!m_http.HasRequest())
        return false;
    uint8_t chunk[kW3ReadChunk];
    // A count of 0 marks the end of the reply. The pieces pass through the stack chunk, which is
    // wiped afterwards because a reply may hold a key.
    for (unsigned got; (got = m_http.ReadResponse(chunk)) != 0;)
        AppendWiping(out, chunk, got);
    WipeBytes(chunk, sizeof chunk);
    return true;
}

bool OnlineLockClient::ReadJsonResponse(Json::Value& out)
{
    out = Json::Value();
    std::vector<uint8_t> bytes;
    ReadResponse(bytes);
    if (bytes.empty())
        return false;
    Json::CharReaderBuilder builder;
    Json::CharReaderBuilder::strictMode(&builder.settings_);
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* text = reinterpret_cast<const char*>(bytes.data());
    bool parsed = reader->parse(text, text + bytes.size(), &out, nullptr);
    WipeBytes(bytes.data(), bytes.size());
    if (!parsed)
        out = Json::Value();
    return parsed;
}

// The fields are wiped whether or not the request went out, so each new post must fill the form
// from the start.
bool OnlineLockClient::Post()
{
    bool sent = m_http.Request(kAuthenPath, kW3Post);
    m_http.ClearFormFields();
    return sent || Fail(kFailCanNotRequestServer);
}

// True only for the status SUCCESS; the other members of `reply` are still unchecked then. A reply
// that is no object, or whose status is no text, fails with an empty code, any other status with
// the reason the service gives.
bool OnlineLockClient::ReadReply(Json::Value& reply)
{
    std::string status;
    if (!ReadJsonResponse(reply) || !reply.isObject() || !Text(reply, "status", status))
        return Fail("");
    if (status == "SUCCESS")
        return true;
    std::string reason;
    Text(reply, "failreason", reason);
    m_lastError = reason;
    return false;
}

bool OnlineLockClient::LoadCaptcha(CPicture& picture)
{
    m_lastError.clear();
    if (!m_http.Request(std::u16string(kAuthenPath) + u"?action=getcaptcha", kW3Get))
        return Fail(kFailCanNotRequestServer);
    std::vector<uint8_t> bytes;
    ReadResponse(bytes);
    if (bytes.empty())
        return false;
    DecodeOptions options;
    options.maxPixels = kCaptchaMaxPixels;
    return DecodePng(bytes.data(), bytes.size(), picture, options, nullptr);
}

// Sends the padded password and the new content key and stores the two values that come back in
// the superblock. The plain content key returns through `contentKey`, for Commit to encipher the
// clusters with. Only the caller's copies change, so a failure leaves the volume as it was.
bool OnlineLockClient::PrepareOnlineOpen(const std::string& password, ArchiveHeader& header, ArchiveSuperblock& sb,
                                         std::string& contentKey)
{
    contentKey.assign(kKeySize, '\0');
    CryptoPP::AutoSeededRandomPool random;
    random.GenerateBlock(reinterpret_cast<CryptoPP::byte*>(contentKey.data()), kKeySize);
    m_http.ClearFormFields();
    m_http.AddFormField("action", "create_ol_open");
    m_http.AddFormField("softname", m_http.Settings().ProductName());
    m_http.AddFormField("authenver", kAuthenVersion);
    m_http.AddFormField("openkey", OpenKey(password));
    m_http.AddFormField("contentkey", HexEncode(contentKey));
    Json::Value reply;
    if (!Post() || !ReadReply(reply))
        return false;
    SecretText openKey, encryptedContentKey;
    if (!HexKey(reply, "encr_openkey", 1, kKeySize, openKey) ||
        !HexKey(reply, "encr_contentkey", kKeySize, kKeySize, encryptedContentKey))
        return Fail("");
    sb.lockId.fill(0);
    sb.onlineCreationTime = static_cast<uint64_t>(std::time(nullptr));
    sb.authVersionText.fill(0);
    std::memcpy(sb.authVersionText.data(), kAuthenVersion, std::strlen(kAuthenVersion));
    PutField(sb.contentKey, encryptedContentKey.bytes);
    sb.SetPasswordDigest(openKey.bytes);
    if (header.authType == kAuthNotSet) {  // an offline archive has these already
        header.headerCipherMode = kCipherBlowfish64;
        sb.dataCipherMode = kCipherAes256Xts;
    }
    return true;
}

// sb.contentKey must already hold the value from the online open: it goes out as auxkey and the
// service's answer replaces it. When an archive needs both steps, PrepareOnlineOpen therefore
// comes first.
bool OnlineLockClient::PrepareOnlineLock(const std::string& lockPassword, ArchiveSuperblock& sb)
{
    m_http.ClearFormFields();
    m_http.AddFormField("softname", m_http.Settings().ProductName());
    m_http.AddFormField("action", "create_ol_lock");
    m_http.AddFormField("authenver", kAuthenVersion);
    m_http.AddFormField("lockpsw", Md5Hex(lockPassword));
    m_http.AddFormField("auxkey", HexEncode(sb.contentKey.data(), sb.contentKey.size()));
    Json::Value reply;
    if (!Post() || !ReadReply(reply))
        return false;
    std::string lockId;
    SecretText encryptedContentKey;
    if (!Text(reply, "lockid", lockId) || !HexKey(reply, "encr_contentkey", kKeySize, kKeySize, encryptedContentKey))
        return Fail("");
    sb.lockId.fill(0);
    // At most one byte less than the field is copied, so a long id is cut and the last byte stays
    // zero.
    std::memcpy(sb.lockId.data(), lockId.data(), std::min(lockId.size(), sb.lockId.size() - 1));
    PutField(sb.contentKey, encryptedContentKey.bytes);
    return true;
}

// Without `newDataKey` the clusters keep their key and just the header and superblock are set.
// With it the clusters are enciphered again as well, and a failure puts back the ciphers, blocks
// and flags of the volume object.
bool OnlineLockClient::Commit(ArchiveHeader header, const ArchiveSuperblock& sb, const std::string& password,
                              const std::string* newDataKey)
{
    ArchiveVolume& v = *m_volume;
    header.authType = static_cast<uint8_t>(m_authType);
    if (!password.empty())
        header.passwordEmpty = 0;
    if (newDataKey == nullptr) {
        v.SetHeader(header);
        return v.SetSuperblock(sb);
    }
    // The new header and superblock go into the re-enciphered file with the clusters, so the file on disk
    // holds either the old archive or the new one whenever the process dies.
    ArchiveHeader oldHeader;
    v.GetHeader(oldHeader);
    ArchiveSuperblock oldSuperblock;
    if (!v.GetSuperblock(oldSuperblock))
        return false;
    const bool headerDirty = v.headerDirty, superblockDirty = v.superblockDirty;
    const SavedCipher oldHeaderCipher(*v.headerCipher), oldDataCipher(*v.dataCipher);
    v.headerCipher->mode = header.headerCipherMode;
    v.headerCipher->key = password;
    v.headerCipher->iv = IvString(header.headerIv);
    v.dataCipher->mode = sb.dataCipherMode;  // the key stays the old one until the clusters carry the new
    v.dataCipher->iv = IvString(sb.dataIv);
    v.SetHeader(header);
    v.SetSuperblock(sb);
    if (v.Reencrypt(*newDataKey))
        return true;
    oldHeaderCipher.RestoreTo(*v.headerCipher);
    oldDataCipher.RestoreTo(*v.dataCipher);
    // The fields are assigned directly instead of through the setters, and the flags are put back
    // too, so the volume has the same pending writes as before.
    v.header = oldHeader;
    v.superblock = oldSuperblock;
    v.headerDirty = headerDirty;
    v.superblockDirty = superblockDirty;
    return false;
}

// m_authType is the wanted type, header.authType the one the archive has. Both blocks are copies
// until Commit, so an early return changes nothing in the volume.
bool OnlineLockClient::Create(const std::string& password, const std::string& lockPassword)
{
    m_lastError.clear();
    if (m_volume == nullptr)
        return false;
    ArchiveHeader header;
    m_volume->GetHeader(header);
    ArchiveSuperblock sb;
    if (!m_volume->GetSuperblock(sb))
        return false;

    switch (m_authType) {
    case kAuthOfflineOpen: {
        if (header.authType != kAuthNotSet)
            throw std::invalid_argument("the archive has an authentication type");
        sb.lockId.fill(0);
        sb.onlineCreationTime = 0;
        sb.contentKey.fill(0);
        header.headerCipherMode = kCipherBlowfish64;
        sb.dataCipherMode = kCipherAes256Xts;
        sb.SetPasswordDigest(Md5Hex(password));
        // Offline, the password itself is the data key, so it serves as both arguments;
        // Authenticate sets it as the data cipher's key in the same way.
        return Commit(header, sb, password, &password);
    }
    case kAuthOnlineOpen: {
        // Relies on the order of the types: online open is 2 and online lock is 3, so both are
        // refused.
        if (header.authType >= kAuthOnlineOpen)
            throw std::invalid_argument("the archive is opened online already");
        if (!m_connected)
            return Fail(kFailServerNotConnected);
        SecretText contentKey;
        return PrepareOnlineOpen(password, header, sb, contentKey.bytes) &&
               Commit(header, sb, password, &contentKey.bytes);
    }
    case kAuthOnlineLock: {
        if (!m_connected)
            return Fail(kFailServerNotConnected);
        if (header.authType == kAuthOnlineLock)
            return Fail(kFailCreateLockAlreadyExist);
        // An archive without its online open gets both; nothing changes before the service has granted both.
        SecretText contentKey;
        if (header.authType < kAuthOnlineOpen) {
            m_authType = kAuthOnlineOpen;
            if (!PrepareOnlineOpen(password, header, sb, contentKey.bytes))
                return false;
            // Commit copies m_authType into the header, so it must name the lock again by then.
            m_authType = kAuthOnlineLock;
        }
        if (!PrepareOnlineLock(lockPassword, sb))
            return false;
        // An empty `contentKey` means the archive had its online open already: the clusters keep
        // their key.
        return Commit(header, sb, password, contentKey.bytes.empty() ? nullptr : &contentKey.bytes);
    }
    default:
        return false;  // no archive is given a type that no open accepts
    }
}

// The order is fixed: the header gives the mode and IV that decrypt the superblock, the superblock
// gives those of the data cipher, and the data key is set only after the password was accepted.
bool OnlineLockClient::Authenticate(const std::u16string& archivePath, const std::string& password,
                                    const std::string& checkCode)
{
    m_lastError.clear();
    if (m_volume == nullptr)
        return false;
    uint8_t raw[kHeaderSize] = {};
    uint8_t stored[kSecureBlockSize] = {};
    size_t headerBytes = 0, storedBytes = 0;
    {
        const std::string path = Utf16ToUtf8(archivePath);
        int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return false;
        // Nobody writes the file while it is read.
        bool read = flock(fd, LOCK_SH | LOCK_NB) == 0 && ReadFileAt(fd, raw, sizeof raw, 0, headerBytes) &&
                    headerBytes > 0 && ReadFileAt(fd, stored, sizeof stored, kSecureBlockOffset, storedBytes);
        close(fd);
        if (!read || storedBytes == 0)
            return false;
    }
    const ArchiveHeader header = ArchiveHeader::Parse(raw);
    ArchiveVolume& v = *m_volume;
    v.headerCipher->mode = header.headerCipherMode;
    v.headerCipher->key = password;
    v.headerCipher->iv = IvString(header.headerIv);
    // A result here does not prove the password: offline the digest is compared below, online the
    // service decides.
    CipherBuffer plain = v.headerCipher->Decrypt(stored, kSecureBlockSize, 0);
    if (!plain)
        return false;
    const ArchiveSuperblock sb = ArchiveSuperblock::Parse(plain.get());
    WipeBytes(plain.get(), kSecureBlockSize);
    v.dataCipher->mode = sb.dataCipherMode;
    v.dataCipher->iv = IvString(sb.dataIv);

    const int type = header.authType;
    if ((type == kAuthOnlineOpen || type == kAuthOnlineLock) && !m_connected && !CheckConnect())
        return false;
    switch (type) {
    case kAuthOfflineOpen:
        if (Md5Hex(password) != sb.PasswordDigest())
            return false;
        v.dataCipher->key = password;
        return true;
    case kAuthOnlineOpen:
    case kAuthOnlineLock:
        return AuthenticateOnline(type, password, checkCode, stored, header);
    default:
        return false;  // an archive of no known type is not opened unchecked
    }
}

// Gets the data key from the service; Authenticate has already set the data cipher's mode and IV.
// An online open also sends the machine id, and no request goes out when that id cannot be read. A
// lock does without it.
bool OnlineLockClient::AuthenticateOnline(int type, const std::string& password, const std::string& checkCode,
                                          const uint8_t* stored, const ArchiveHeader& header)
{
    const bool open = type == kAuthOnlineOpen;
    std::string machineId;
    if (open && !GetMachineId(machineId))
        return Fail(kFailWrongRequestInformation);
    m_http.ClearFormFields();
    m_http.AddFormField("softname", m_http.Settings().ProductName());
    m_http.AddFormField("action", open ? "authen_ol_open" : "authen_ol_lock");
    m_http.AddFormField("authenver", kAuthenVersion);
    m_http.AddFormField("openkey", OpenKey(password));
    m_http.AddFormField("parameter", HexEncode(stored, kSecureBlockSize));
    m_http.AddFormField("parameteriv", HexEncode(header.headerIv.data(), header.headerIv.size()));
    if (open)
        m_http.AddFormField("mac", machineId);
    m_http.AddFormField("checkcode", checkCode);
    Json::Value reply;
    if (!Post() || !ReadReply(reply))
        return false;
    // The data key comes as its 32 bytes or as their 64 hexadecimal digits; nothing else can be the key.
    SecretText key;
    if (!Text(reply, "contentkey", key.bytes))
        return Fail("");
    if (key.bytes.size() == 2 * kKeySize) {
        std::optional<std::string> decoded = HexDecode(key.bytes);
        if (!decoded)
            return Fail("");
        WipeString(key.bytes);
        key.bytes = std::move(*decoded);
    }
    if (key.bytes.size() != kKeySize)
        return Fail("");
    // Set last, so a refused or malformed reply leaves the cipher's key as it was.
    m_volume->dataCipher->key = key.bytes;
    return true;
}
