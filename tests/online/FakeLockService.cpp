/*
 * Answers the client's requests in place of the real online-lock service. Serve looks for a canned
 * reply first, then hands out a captcha with a new session cookie, and otherwise passes the
 * action, the form fields and whether the cookie's session is known to Handle. Registering an
 * online open fills two maps, by open key and by sealed key, where a later authentication looks
 * for the content key to return. Serve holds m_lock while Handle and Reply run, so neither may
 * take it again.
 */
#include "FakeLockService.h"

#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveLayout.h"
#include "imaging/Picture.h"
#include "imaging/PngCodec.h"
#include "online/HexText.h"

#include <openssl/rand.h>

namespace {

// Gives two digits per byte, so 32 bytes make a 64-digit key. SealedContentKeys spells its results
// with the same HexEncode, which lets the two be compared as text.
std::string RandomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(raw.data()), static_cast<int>(bytes));
    return HexEncode(raw);
}

// Takes the whole rest of the target from 7 characters past the start of "action=", so the action
// has to be the last query parameter.
std::string QueryAction(const std::string& target)
{
    size_t at = target.find("action=");
    return at == std::string::npos ? std::string() : target.substr(at + 7);
}

// The sealed data key of the superblock an authentication sends, deciphered with its open key under each header
// cipher: as the service does, which reads it there instead of keeping the password. Empty when none deciphers.
std::vector<std::string> SealedContentKeys(const FormFields& fields)
{
    std::vector<std::string> found;
    const std::optional<std::string> openKey = HexDecode(Field(fields, "openkey"));
    const std::optional<std::string> stored = HexDecode(Field(fields, "parameter"));
    const std::optional<std::string> iv = HexDecode(Field(fields, "parameteriv"));
    if (!openKey || !stored || !iv || stored->size() != kSecureBlockSize)
        return found;
    std::string password = *openKey;
    // The open key is the password padded with zero bytes, which the cipher key must not have: 70
    // 77 33 00 ... becomes "pw3". For zeros alone find_last_not_of gives npos, and npos + 1 is 0,
    // so the password becomes empty.
    password.erase(password.find_last_not_of('\0') + 1);
    // The form does not name the header cipher, so each one is tried. A wrong one yields a key
    // that matches no entry of m_sealedKeys.
    for (int32_t mode : {kCipherAes256Cfb, kCipherBlowfish64, kCipherAes256Xts}) {
        ArchiveCipher cipher;
        cipher.mode = mode;
        cipher.key = password;
        cipher.iv = *iv;
        CipherBuffer plain = cipher.Decrypt(reinterpret_cast<const uint8_t*>(stored->data()), stored->size(), 0);
        if (!plain)
            continue;
        const ArchiveSuperblock sb = ArchiveSuperblock::Parse(plain.get());
        found.push_back(HexEncode(std::string(reinterpret_cast<const char*>(sb.contentKey.data()), sb.contentKey.size())));
    }
    return found;
}

}  // namespace

FakeLockService::FakeLockService()
{
    CPicture picture;
    picture.Create(80, 30, 24);
    EncodePng(picture, captchaPng);
    m_server = std::make_unique<FakeHttpServer>(
        [this](const RecordedRequest& request, size_t) { return Serve(request); });
}

std::vector<FormFields> FakeLockService::Posts() const
{
    std::vector<FormFields> posts;
    for (const RecordedRequest& request : Requests())
        if (request.method == "POST")
            posts.push_back(DecodeForm(request.body));
    return posts;
}

void FakeLockService::Answer(const std::string& action, const std::string& rawReply)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers[action] = rawReply;
}

void FakeLockService::ClearAnswers()
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_answers.clear();
}

// Splits at '&' and '=' before decoding, so an escaped separator stays in its value:
// "a=1%262&b=x+y" gives a = "1&2" and b = "x y".
FormFields FakeLockService::DecodeForm(const std::string& body)
{
    FormFields fields;
    auto decode = [](const std::string& text) {
        std::string out;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text[i] == '+')
                out.push_back(' ');
            else if (text[i] == '%' && i + 2 < text.size()) {
                out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
                i += 2;
            } else
                out.push_back(text[i]);
        }
        return out;
    };
    size_t start = 0;
    // An empty body gives no field. After a closing '&' start equals the size, and one last field
    // with empty name and value is added.
    while (start <= body.size() && !body.empty()) {
        size_t end = body.find('&', start);
        std::string pair = body.substr(start, end == std::string::npos ? std::string::npos : end - start);
        size_t equals = pair.find('=');
        fields.emplace_back(decode(pair.substr(0, equals)),
                            equals == std::string::npos ? std::string() : decode(pair.substr(equals + 1)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return fields;
}

// Nothing is escaped, so names and values must be free of quotes and backslashes.
std::string FakeLockService::Json(const std::string& status, const FormFields& members)
{
    std::string text = "{\"status\":\"" + status + "\"";
    for (const auto& [name, value] : members)
        text += ",\"" + name + "\":\"" + value + "\"";
    return text + "}";
}

std::string FakeLockService::Serve(const RecordedRequest& request)
{
    const bool post = request.method == "POST";
    FormFields fields = post ? DecodeForm(request.body) : FormFields();
    const std::string action = post ? Field(fields, "action") : QueryAction(request.target);
    std::lock_guard<std::mutex> lock(m_lock);
    // Looked up before anything else, so a canned reply to getcaptcha opens no session.
    auto answer = m_answers.find(action);
    if (answer != m_answers.end())
        return answer->second;
    if (action == "getcaptcha") {
        std::string session = "s" + std::to_string(m_nextSession++);
        m_sessions.insert(session);
        return FakeHttpServer::Reply(200, std::string(captchaPng.begin(), captchaPng.end()),
                                     "Content-Type: image/png\r\nSet-Cookie: PHPSESSID=" + session + "; Path=/\r\n");
    }
    std::string cookie = request.Header("Cookie");
    size_t at = cookie.find("PHPSESSID=");
    // 10 is the length of "PHPSESSID=". In "PHPSESSID=s1; a=b" the ';' is at 12, which leaves 2
    // characters, "s1". Without a ';' the unsigned difference is huge and substr stops at the end
    // of the text.
    std::string session = at == std::string::npos ? std::string() : cookie.substr(at + 10, cookie.find(';', at) - at - 10);
    return FakeHttpServer::Reply(200, Handle(action, fields, m_sessions.count(session) != 0),
                                 "Content-Type: application/json\r\n");
}

// Finds what Reply recorded; failures, canned replies and authentications leave no entry.
FormFields FakeLockService::Granted(const std::string& action) const
{
    std::lock_guard<std::mutex> lock(m_lock);
    auto granted = m_granted.find(action);
    return granted == m_granted.end() ? FormFields() : granted->second;
}

std::string FakeLockService::Reply(const std::string& action, const FormFields& members)
{
    m_granted[action] = members;
    return Json("SUCCESS", members);
}

std::string FakeLockService::Handle(const std::string& action, const FormFields& fields, bool sessionKnown)
{
    if (action == "checkconnect")
        return Json("SUCCESS");
    if (action == "create_ol_open") {
        m_contentKeys[Field(fields, "openkey")] = Field(fields, "contentkey");
        const std::string sealed = RandomHex(32);
        // The client is given this random key in place of the content key and keeps it in the
        // superblock; the entry leads back from it.
        m_sealedKeys[sealed] = Field(fields, "contentkey");
        return Reply(action, {{"encr_openkey", RandomHex(32)}, {"encr_contentkey", sealed}});
    }
    if (action == "create_ol_lock")
        return Reply(action, {{"lockid", "LOCK-" + RandomHex(4)}, {"encr_contentkey", RandomHex(32)}});
    if (action == "authen_ol_open" || action == "authen_ol_lock") {
        // Checked before the keys, so a bad code or an unknown session gets this reason even when
        // the password is wrong too.
        if (!sessionKnown || Field(fields, "checkcode") != checkCode)
            return Json("FAIL", {{"failreason", "FAIL_WRONG_CHECKCODE"}});
        auto key = m_contentKeys.find(Field(fields, "openkey"));
        if (key != m_contentKeys.end())
            return Json("SUCCESS", {{"contentkey", key->second}});
        for (const std::string& sealed : SealedContentKeys(fields))
            if (auto unsealed = m_sealedKeys.find(sealed); unsealed != m_sealedKeys.end())
                return Json("SUCCESS", {{"contentkey", unsealed->second}});
        return Json("FAIL", {{"failreason", "FAIL_WRONG_OPEN_KEY"}});
    }
    return Json("FAIL", {{"failreason", "FAIL_UNKNOWN_ACTION"}});
}
