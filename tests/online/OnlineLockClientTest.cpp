/*
 * Runs the client against the loopback service and checks both ends: the form fields the service
 * received and the bytes the archive file holds afterwards. The fixture gives a test its own
 * folder, service and settings; CreateArchive and Give make an archive, and AuthenticateAndRead
 * opens it again. An online archive needs a fixed order: CheckConnect, LoadCaptcha for the
 * session, Authenticate to put the ciphers into the volume, then an open without a password. The
 * tests of refused or failing calls compare the file before and after, since such a call must
 * leave it as it was.
 */
#include "online/OnlineLockClient.h"

#include "FakeLockService.h"
#include "TestSettings.h"

#include "engine/base/LastError.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveVolume.h"
#include "engine/volume/JournalStamp.h"
#include "imaging/Picture.h"
#include "imaging/PngCodec.h"
#include "online/HexText.h"
#include "online/MachineId.h"

#include <gtest/gtest.h>
#include <json/json.h>
#include <openssl/evp.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace {

namespace fsys = std::filesystem;

// The names are compared as whole vectors, so the order counts as well: this form starts with
// "action", the other three with "softname".
const std::vector<std::string> kFormOpen = {"action", "softname", "authenver", "openkey", "contentkey"};
const std::vector<std::string> kFormLock = {"softname", "action", "authenver", "lockpsw", "auxkey"};
const std::vector<std::string> kAuthenOpen = {"softname", "action",      "authenver", "openkey",
                                              "parameter", "parameteriv", "mac",       "checkcode"};
// Unlike the form for an online open, this one carries no "mac".
const std::vector<std::string> kAuthenLock = {"softname",  "action",      "authenver", "openkey",
                                              "parameter", "parameteriv", "checkcode"};

// Keeps order and repeats, so a field that is moved or sent twice fails the comparison.
std::vector<std::string> Names(const FormFields& fields)
{
    std::vector<std::string> names;
    for (const auto& field : fields)
        names.push_back(field.first);
    return names;
}

// A file that cannot be opened reads as an empty string.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Lets tests compare whole archives by 64 digits. A missing file hashes like an empty one.
std::string Sha256(const std::string& path)
{
    std::string bytes = ReadFile(path);
    unsigned char digest[32];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    return HexEncode(digest, length);
}

// The superblock as the file holds it, deciphered with the header cipher the header names.
ArchiveSuperblock StoredSuperblock(const std::string& file, const std::string& password)
{
    // Reads the disk and not the open volume, so a test has to flush or close the archive before
    // it looks here.
    std::string bytes = ReadFile(file);
    const ArchiveHeader header = ArchiveHeader::Parse(reinterpret_cast<const uint8_t*>(bytes.data()));
    ArchiveCipher cipher;
    cipher.mode = header.headerCipherMode;
    cipher.key = password;
    cipher.iv.assign(reinterpret_cast<const char*>(header.headerIv.data()), header.headerIv.size());
    CipherBuffer plain =
        cipher.Decrypt(reinterpret_cast<const uint8_t*>(bytes.data()) + kSecureBlockOffset, kSecureBlockSize, 0);
    return ArchiveSuperblock::Parse(plain.get());
}

// Takes the size along so that zero bytes stay in; a string made from the pointer alone would end
// at the first one.
std::string FieldBytes(const uint8_t* data, size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The generator's sequence is fixed by the standard, so the same size and seed give the same bytes
// in any run. The cast keeps the low 8 bits of each number.
std::vector<uint8_t> Bytes(size_t size, uint32_t seed)
{
    std::vector<uint8_t> data(size);
    std::mt19937 rng(seed);
    for (auto& b : data)
        b = static_cast<uint8_t>(rng());
    return data;
}

// Holds what a test needs for itself. The service is a member, so it is running before SetUp asks
// for its address.
class OnlineLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep tests that run side by side out of each other's
        // folder.
        folder = fsys::temp_directory_path() / ("cofrix-onlinelock-" + std::to_string(getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // A run that was cut short may have left a folder of this name; its files must not pass
        // for new ones.
        fsys::remove_all(folder);
        fsys::create_directories(folder);
        // The system picks a new port for each service, so the settings have to be made from this
        // one's address.
        settings = MakeTestSettings(service.Url());
    }
    void TearDown() override { fsys::remove_all(folder); }

    std::string File(const std::string& name = "a.cxa") const { return (folder / name).string(); }

    // A new archive holding `deposit` as "\photo.jpg", still open in `fs`.
    void CreateArchive(ArchiveFileSystem& fs, const std::string& file)
    {
        ASSERT_TRUE(fs.Create(Utf8ToUtf16(file), kDefaultArchiveSize));
        DepositInfo info;
        info.path = u"photo.jpg";
        info.data = deposit.data();
        info.size = deposit.size();
        info.attributes = 0x20;
        ASSERT_TRUE(fs.AddFile(info, std::u16string_view(u"\\")));
    }

    // Gives the open archive `type` through a fresh client; returns the client's result.
    bool Give(ArchiveFileSystem& fs, int type, const std::string& password, const std::string& lockPassword = "",
              std::string* error = nullptr)
    {
        OnlineLockClient client(settings);
        client.m_volume = fs.volume.get();
        client.m_authType = type;
        // The offline type is given without a connection, which lets tests assert that the service
        // saw no request at all.
        if (type != kAuthOfflineOpen) {
            EXPECT_TRUE(client.CheckConnect()) << client.m_lastError;
        }
        bool ok = client.Create(password, lockPassword);
        if (error != nullptr)
            *error = client.m_lastError;
        return ok;
    }

    // Leaves a finished file with no handle on it. A failing ASSERT ends just this helper, and the
    // test that called it goes on.
    void CreateClosed(const std::string& file, int type, const std::string& password,
                      const std::string& lockPassword = "")
    {
        ArchiveFileSystem fs;
        CreateArchive(fs, file);
        ASSERT_TRUE(Give(fs, type, password, lockPassword));
        ASSERT_TRUE(fs.Flush());
        ASSERT_TRUE(fs.Close());
    }

    // Authenticates as the shell does (captcha first), then opens with the prepared ciphers.
    bool AuthenticateAndRead(const std::string& file, const std::string& password, std::vector<uint8_t>* read,
                             std::string* error = nullptr, bool fetchCaptcha = true,
                             const std::string& code = "K7Q2")
    {
        // One client has to do both the captcha and the authentication: the service accepts the
        // check code only with the session cookie that came with the captcha.
        ArchiveFileSystem fs;
        OnlineLockClient client(settings);
        client.m_volume = fs.volume.get();
        CPicture captcha;
        // Without the captcha the connection check is left out too, so this path sends nothing
        // before Authenticate.
        if (fetchCaptcha) {
            EXPECT_TRUE(client.CheckConnect()) << client.m_lastError;
            EXPECT_TRUE(client.LoadCaptcha(captcha));
        }
        bool ok = client.Authenticate(Utf8ToUtf16(file), password, code);
        if (error != nullptr)
            *error = client.m_lastError;
        // With no buffer to fill, the caller wants the result of the authentication alone and the
        // archive is not opened.
        if (!ok || read == nullptr)
            return ok;
        // No password is passed: the open relies on the ciphers that Authenticate left in
        // fs.volume, so both must use the same ArchiveFileSystem.
        if (!fs.Open(Utf8ToUtf16(file)))
            return false;
        // The result is not looked at here; a failed read shows when the caller compares the bytes
        // with `deposit`.
        fs.ReadDeposit(u"\\photo.jpg", *read);
        fs.Close();
        return true;
    }

    FakeLockService service;
    std::shared_ptr<DefaultServiceSettings> settings;
    fsys::path folder;
    // The fixed seed makes this the expected content of any archive a test creates, whichever
    // helper reads it back.
    const std::vector<uint8_t> deposit = Bytes(100000, 7);
};

}  // namespace

// Follows one online archive from creation to reading: what is posted, what the file keeps of the
// reply, and what is sent to get the data key back.
TEST_F(OnlineLock, OnlineOpenRoundTrip)
{
    const std::string password = "pw3";
    CreateClosed(File(), kAuthOnlineOpen, password);

    std::vector<FormFields> posts = service.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(Names(posts[0]), kFormOpen);
    EXPECT_EQ(Field(posts[0], "action"), "create_ol_open");
    EXPECT_EQ(Field(posts[0], "softname"), "cofrix");
    EXPECT_EQ(Field(posts[0], "authenver"), "1.0");
    // "pw3" is 70 77 33, which is 6 digits; 58 zeros fill it up to 64 digits, or 32 bytes.
    EXPECT_EQ(Field(posts[0], "openkey"), "707733" + std::string(58, '0'));
    const std::string contentKeyHex = Field(posts[0], "contentkey");
    // 32 bytes in upper-case hex. The key is made by the client, so its form can be checked but
    // not its value.
    ASSERT_EQ(contentKeyHex.size(), 64u);
    EXPECT_EQ(contentKeyHex.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    const std::string stored = ReadFile(File());
    // Byte 54 of the file holds the authentication type; later tests rewrite it to pass one type
    // off as another.
    EXPECT_EQ(stored[54], kAuthOnlineOpen);
    EXPECT_EQ(stored[55], kCipherBlowfish64);
    EXPECT_EQ(stored[56], 0);
    const ArchiveSuperblock sb = StoredSuperblock(File(), password);
    const FormFields granted = service.Granted("create_ol_open");
    EXPECT_EQ(sb.marker, kSuperblockMarker);
    EXPECT_EQ(sb.dataCipherMode, kCipherAes256Xts);
    // The superblock keeps the two values the service returned, not what was posted: the sealed
    // key stands where the data key would be, and the encrypted open key where an offline archive
    // has its password digest.
    EXPECT_EQ(HexEncode(sb.contentKey.data(), 32), Field(granted, "encr_contentkey"));
    EXPECT_EQ(HexEncode(sb.passwordDigest.data(), 32), Field(granted, "encr_openkey"));
    // Eight bytes are compared, so the five zeros after "1.0" are checked as well.
    EXPECT_EQ(FieldBytes(reinterpret_cast<const uint8_t*>(sb.authVersionText.data()), 8), std::string("1.0\0\0\0\0\0", 8));
    // A leading zero byte means an empty lock id, as no lock was created.
    EXPECT_EQ(sb.lockId[0], 0);
    // Ten minutes either way leave room for a slow run while still catching a wrong unit or epoch.
    EXPECT_NEAR(static_cast<double>(sb.onlineCreationTime), static_cast<double>(std::time(nullptr)), 600);

    std::vector<uint8_t> read;
    ASSERT_TRUE(AuthenticateAndRead(File(), password, &read));
    EXPECT_EQ(read, deposit);
    posts = service.Posts();
    // The connection check and the captcha are not POSTs, so the authentication is the second
    // entry.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(Names(posts[1]), kAuthenOpen);
    EXPECT_EQ(Field(posts[1], "action"), "authen_ol_open");
    // The secure block is sent just as it is stored, still enciphered. Its IV is the 16 bytes from
    // 38 to 53, directly before the type byte at 54.
    EXPECT_EQ(Field(posts[1], "parameter"), HexEncode(stored.data() + kSecureBlockOffset, kSecureBlockSize));
    EXPECT_EQ(Field(posts[1], "parameteriv"), HexEncode(stored.data() + 38, 16));
    std::string machineId;
    ASSERT_TRUE(GetMachineId(machineId));
    EXPECT_EQ(Field(posts[1], "mac"), machineId);
    EXPECT_EQ(Field(posts[1], "checkcode"), "K7Q2");
}

// Shows that the file and the right password are not enough without the service: the data key is
// not in the file, and changing the type does not get round that.
TEST_F(OnlineLock, OnlineArchiveOffline)
{
    const std::string password = "correct horse";
    CreateClosed(File(), kAuthOnlineOpen, password);
    const std::string contentKey = *HexDecode(Field(service.Posts()[0], "contentkey"));
    std::string stored = ReadFile(File());
    // Looks for the key as raw bytes, as hex from HexEncode and as it was posted, and then for
    // each of these in lower case.
    for (const std::string& secret : {contentKey, HexEncode(contentKey), Field(service.Posts()[0], "contentkey")}) {
        std::string lower = secret;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_EQ(stored.find(secret), std::string::npos);
        EXPECT_EQ(stored.find(lower), std::string::npos);
    }

    // The same file claiming to be offline: the password is neither its digest nor its data key.
    stored[54] = kAuthOfflineOpen;
    std::ofstream(File("offline.cxa"), std::ios::binary) << stored;
    // A value the client would not set itself, so the empty text expected below proves that the
    // client cleared the error.
    std::string error = "unset";
    EXPECT_FALSE(AuthenticateAndRead(File("offline.cxa"), password, nullptr, &error, false));
    EXPECT_EQ(error, "");
    ArchiveFileSystem fs;
    std::vector<uint8_t> read;
    // Goes past the client and gives the password to the file system directly. The open may
    // succeed or fail; in both cases what was read must differ from the deposit, and after a
    // failed open `read` is still empty.
    if (fs.Open(Utf8ToUtf16(File("offline.cxa")), password)) {
        fs.ReadDeposit(u"\\photo.jpg", read);
        fs.Close();
    }
    EXPECT_NE(read, deposit);

    // The captcha is skipped because the connection check inside the helper would fail its own
    // EXPECT once the service is gone. Authenticate has to report the missing connection by
    // itself.
    service.Stop();
    EXPECT_FALSE(AuthenticateAndRead(File(), password, nullptr, &error, false));
    EXPECT_EQ(error, kFailServerNotConnected);
}

// The service may hand out any well-formed 32 bytes: a key that is not the archive's opens nothing, and
// neither the open nor an add afterwards changes a byte of the file.
TEST_F(OnlineLock, AWrongDataKeyFromTheServiceOpensNothing)
{
    const std::string password = "pw";
    CreateClosed(File(), kAuthOnlineOpen, password);
    const std::string before = Sha256(File());
    const std::string rightKey = Field(service.Posts()[0], "contentkey");
    // Zeros, unrelated bytes, and the right key turned by one byte: "AB12...F0" becomes
    // "12...F0AB". The last has the right bytes in the wrong places.
    for (const std::string& wrong : {std::string(64, '0'), HexEncode(Bytes(32, 99).data(), 32),
                                     rightKey.substr(2) + rightKey.substr(0, 2)}) {
        SCOPED_TRACE(wrong);
        service.Answer("authen_ol_open", FakeHttpServer::Reply(200, FakeLockService::Json("SUCCESS", {{"contentkey", wrong}})));
        ArchiveFileSystem fs;
        OnlineLockClient client(settings);
        client.m_volume = fs.volume.get();
        ASSERT_TRUE(client.CheckConnect());
        // Succeeds although the key is wrong: the reply is well formed, and the client has no way
        // to tell here. The mistake comes out in the open that follows.
        ASSERT_TRUE(client.Authenticate(Utf8ToUtf16(File()), password, service.checkCode));
        EXPECT_FALSE(fs.Open(Utf8ToUtf16(File())));
        EXPECT_EQ(GetLastErrorId(), kIdsAuthenticateFailed);
        EXPECT_FALSE(fs.IsOpen());
        DepositInfo info;
        info.path = u"added.bin";
        info.data = deposit.data();
        info.size = deposit.size();
        // After the failed open there is no archive to write to, so the add has to be refused and
        // not reach the file with a wrong key.
        EXPECT_FALSE(fs.AddFile(info, std::u16string_view(u"\\")));
        fs.Close();
        EXPECT_EQ(Sha256(File()), before);
    }
    // With the real answers back the archive opens and reads, so it was the key that failed above
    // and not the file.
    service.ClearAnswers();
    std::vector<uint8_t> read;
    ASSERT_TRUE(AuthenticateAndRead(File(), password, &read));
    EXPECT_EQ(read, deposit);
}

// Turns an offline archive into a locked one while it stays open. The lock needs an online open
// below it, so one Give sends two requests.
TEST_F(OnlineLock, LockOnTopOfAnOfflineArchive)
{
    const std::string password = "pw";
    ArchiveFileSystem fs;
    CreateArchive(fs, File());
    ASSERT_TRUE(Give(fs, kAuthOfflineOpen, password));
    EXPECT_TRUE(service.Requests().empty());  // the offline type needs no service
    ASSERT_TRUE(Give(fs, kAuthOnlineLock, password, "lock secret"));
    ASSERT_TRUE(fs.Flush());

    std::vector<FormFields> posts = service.Posts();
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(Field(posts[0], "action"), "create_ol_open");
    // The lock password goes out as its MD5 in hex, not in clear. The auxkey is the sealed content
    // key that the open step was granted a moment before, which ties the lock to that open.
    EXPECT_EQ(posts[1], (FormFields{{"softname", "cofrix"},
                                    {"action", "create_ol_lock"},
                                    {"authenver", "1.0"},
                                    {"lockpsw", Md5Hex("lock secret")},
                                    {"auxkey", Field(service.Granted("create_ol_open"), "encr_contentkey")}}));
    const ArchiveSuperblock sb = StoredSuperblock(File(), password);
    const FormFields lock = service.Granted("create_ol_lock");
    EXPECT_EQ(std::string(sb.lockId.data()), Field(lock, "lockid"));
    // The lock's sealed key has taken the place of the one from the open step.
    EXPECT_EQ(HexEncode(sb.contentKey.data(), 32), Field(lock, "encr_contentkey"));
    EXPECT_EQ(ReadFile(File())[54], kAuthOnlineLock);

    // A second lock is refused before anything is sent or changed: the close only clears the header's mark
    // that a journal is expected beside the archive, which the flush above set.
    std::string before = ReadFile(File());
    // Two posts after this call, as before it, show that the client finds the existing lock in the
    // volume and does not ask the service.
    std::string error;
    EXPECT_FALSE(Give(fs, kAuthOnlineLock, password, "other", &error));
    EXPECT_EQ(error, kFailCreateLockAlreadyExist);
    EXPECT_EQ(service.Posts().size(), 2u);
    ASSERT_TRUE(fs.Close());
    ASSERT_GT(before.size(), kJournalExpectedOffset);
    // Puts the one expected change into the old copy, so the comparison covers the rest of the
    // file byte by byte. The size check before it keeps the index within the string.
    before[kJournalExpectedOffset] = 0;
    // EXPECT_TRUE with == keeps a failure from printing two whole archives.
    EXPECT_TRUE(ReadFile(File()) == before);

    std::vector<uint8_t> read;
    // The superblock now holds the lock's sealed key, for which the fake service has no entry. It
    // finds the content key by the open key registered in the open step.
    ASSERT_TRUE(AuthenticateAndRead(File(), password, &read));
    EXPECT_EQ(read, deposit);
    posts = service.Posts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(Names(posts[2]), kAuthenLock);
    EXPECT_EQ(Field(posts[2], "action"), "authen_ol_lock");
}

// The offline type is checked on this machine alone: the right password opens, a wrong one fails
// without a service code, and no request is sent.
TEST_F(OnlineLock, OfflineArchiveChecksItsDigest)
{
    ArchiveFileSystem fs;
    CreateArchive(fs, File());
    ASSERT_TRUE(Give(fs, kAuthOfflineOpen, "pass"));
    ASSERT_TRUE(fs.Close());
    const ArchiveSuperblock sb = StoredSuperblock(File(), "pass");
    EXPECT_EQ(sb.PasswordDigest(), Md5Hex("pass"));
    // An offline archive has no separate data key, so the field stays zero.
    EXPECT_EQ(sb.contentKey, (std::array<uint8_t, 32>{}));

    std::vector<uint8_t> read;
    ASSERT_TRUE(AuthenticateAndRead(File(), "pass", &read, nullptr, false));
    EXPECT_EQ(read, deposit);
    std::string error = "unset";
    EXPECT_FALSE(AuthenticateAndRead(File(), "wrong", nullptr, &error, false));
    EXPECT_EQ(error, "");
    EXPECT_TRUE(service.Requests().empty());
}

// Each reply that is not a grant fails with its code, and neither a create nor an authentication changes a byte.
TEST_F(OnlineLock, FailingRepliesChangeNothing)
{
    const std::string password = "pw";
    // Made before any canned reply is set, while the service still grants. The authentication
    // cases use this archive, and the create cases use the one below, which has no authentication
    // yet.
    CreateClosed(File("online.cxa"), kAuthOnlineOpen, password);
    const std::string onlineHash = Sha256(File("online.cxa"));
    ArchiveFileSystem fs;
    CreateArchive(fs, File());
    // Flushed first, so the hash is of a complete file and later flushes have nothing left to
    // write of their own.
    ASSERT_TRUE(fs.Flush());
    const std::string plainHash = Sha256(File());

    auto json = [](const std::string& body) { return FakeHttpServer::Reply(200, body); };
    const std::string key64 = std::string(64, 'A');
    struct Case {
        std::string name;
        std::string action;
        std::string reply;
        std::string error;
    };
    // The expected error follows from how far the reply can be used: a status other than 200 gives
    // kFailCanNotRequestServer even when the body says SUCCESS, a refusal gives its failreason,
    // and a 200 reply that is malformed or lacks a usable member gives an empty text. Key lengths
    // count two digits per byte, so 80 digits are 40 bytes and 62 are 31.
    std::vector<Case> cases = {
        {"not JSON", "create_ol_open", json("SUCCESS"), ""},
        {"an array", "create_ol_open", json("[\"SUCCESS\"]"), ""},
        {"no failure reason", "create_ol_open", json("{\"status\":\"FAIL\"}"), ""},
        {"status no text", "create_ol_open", json("{\"status\":1}"), ""},
        {"40-byte encrypted content key", "create_ol_open",
         json(FakeLockService::Json("SUCCESS", {{"encr_openkey", key64}, {"encr_contentkey", std::string(80, 'B')}})),
         ""},
        {"non-hex encrypted content key", "create_ol_open",
         json(FakeLockService::Json("SUCCESS", {{"encr_openkey", key64}, {"encr_contentkey", "G" + key64.substr(1)}})),
         ""},
        {"no encrypted open key", "create_ol_open",
         json(FakeLockService::Json("SUCCESS", {{"encr_contentkey", key64}})), ""},
        {"HTTP 500 with HTML", "create_ol_open", FakeHttpServer::Reply(500, "<html><body>Oops</body></html>"),
         kFailCanNotRequestServer},
        {"HTTP 500 saying SUCCESS", "create_ol_open",
         FakeHttpServer::Reply(500, FakeLockService::Json("SUCCESS", {{"encr_openkey", key64}, {"encr_contentkey", key64}})),
         kFailCanNotRequestServer},
        {"SUCCESS without a content key", "authen_ol_open", json(FakeLockService::Json("SUCCESS")), ""},
        {"31-byte content key", "authen_ol_open",
         json(FakeLockService::Json("SUCCESS", {{"contentkey", std::string(62, 'C')}})), ""},
        {"33-byte content key", "authen_ol_open",
         json(FakeLockService::Json("SUCCESS", {{"contentkey", std::string(33, 'c')}})), ""},
        {"64 digits, not hex", "authen_ol_open",
         json(FakeLockService::Json("SUCCESS", {{"contentkey", std::string(64, 'z')}})), ""},
        {"content key no text", "authen_ol_open", json("{\"status\":\"SUCCESS\",\"contentkey\":7}"), ""},
        {"not JSON", "authen_ol_open", json("{\"status\":"), ""},
        {"HTTP 500 with HTML", "authen_ol_open", FakeHttpServer::Reply(500, "<html>500</html>"), kFailCanNotRequestServer},
        {"HTTP 500 saying SUCCESS", "authen_ol_open",
         FakeHttpServer::Reply(500, FakeLockService::Json("SUCCESS", {{"contentkey", key64}})), kFailCanNotRequestServer},
        {"HTTP 404 saying SUCCESS", "authen_ol_open",
         FakeHttpServer::Reply(404, FakeLockService::Json("SUCCESS", {{"contentkey", key64}})), kFailCanNotRequestServer},
        {"lock id no text", "create_ol_lock", json("{\"status\":\"SUCCESS\",\"lockid\":[],\"encr_contentkey\":\"" + key64 + "\"}"), ""},
        {"40-byte encrypted content key", "create_ol_lock",
         json(FakeLockService::Json("SUCCESS", {{"lockid", "L1"}, {"encr_contentkey", std::string(80, 'B')}})), ""},
        {"lock refused", "create_ol_lock", json(FakeLockService::Json("FAIL", {{"failreason", "FAIL_CAN_NOT_CREATE_LOCK"}})),
         "FAIL_CAN_NOT_CREATE_LOCK"},
    };
    // A failreason is passed on word for word. The 16 codes are tried for both actions, which adds
    // 32 cases.
    for (const char* code :
         {"FAIL_WRONG_CHECKCODE", "FAIL_WRONG_OPEN_KEY", "FAIL_CAN_NOT_CREATE_OPEN", "FAIL_CAN_NOT_CREATE_LOCK",
          "FAIL_CAN_NOT_AUTHEN", "FAIL_CAN_NOT_REMOVE_LOCK", "FAIL_CAN_NOT_LOCK", "FAIL_CAN_NOT_UNLOCK",
          "FAIL_LOCK_NOT_EXIST", "FAIL_EXCEED_MAX_DAILY_AUTHEN_TRY", "FAIL_EXCEED_MAX_DAILY_LOCK_PSW_TRY",
          "FAIL_EXCEED_MAX_TOTAL_UNLOCK_PSW_TRY", "FAIL_ARCHIVE_HAS_BEEN_LOCKED", "FAIL_AUTHENVER_NOT_SUPPORT",
          "FAIL_SERVER_NOT_CONNECTED", "FAIL_CAN_NOT_REQUEST_SERVER"}) {
        for (const char* action : {"create_ol_open", "authen_ol_open"})
            cases.push_back({code, action, json(FakeLockService::Json("FAIL", {{"failreason", code}})), code});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action + ": " + c.name);
        // Drops the reply of the case before. A leftover failure for create_ol_open would stop a
        // lock case at its open step, before the lock reply is tested.
        service.ClearAnswers();
        service.Answer(c.action, c.reply);
        std::string error = "unset";
        if (c.action != "authen_ol_open") {
            // A lock on an archive without online open: the open step succeeds, the lock step fails.
            const int type = c.action == "create_ol_lock" ? kAuthOnlineLock : kAuthOnlineOpen;
            EXPECT_FALSE(Give(fs, type, password, "lock", &error));
            // Forces out whatever the failed create may have left pending in the volume; without
            // the flush a change could stay in memory and the hash would miss it.
            ASSERT_TRUE(fs.Flush());
            // Holds for the lock cases too: the service has granted the open step there, yet
            // nothing of that grant may reach the file.
            EXPECT_EQ(Sha256(File()), plainHash);
        } else {
            EXPECT_FALSE(AuthenticateAndRead(File("online.cxa"), password, nullptr, &error));
            EXPECT_EQ(Sha256(File("online.cxa")), onlineHash);
        }
        EXPECT_EQ(error, c.error);
    }
    ASSERT_TRUE(fs.Close());
}

// The check code counts only together with the session that its captcha opened; each of the two
// missing gives the same failure.
TEST_F(OnlineLock, CheckCodeNeedsItsSession)
{
    const std::string password = "pw";
    CreateClosed(File(), kAuthOnlineOpen, password);
    struct Case {
        const char* name;
        bool captcha;
        const char* code;
        bool opens;
    };
    for (const Case& c : {Case{"right code", true, "K7Q2", true}, Case{"wrong code", true, "K7Q3", false},
                          Case{"no session cookie", false, "K7Q2", false}}) {
        SCOPED_TRACE(c.name);
        std::string error;
        std::vector<uint8_t> read;
        // Builds the client here and not through AuthenticateAndRead, which leaves out the
        // connection check along with the captcha. The last case needs the connection without the
        // captcha.
        ArchiveFileSystem fs;
        OnlineLockClient client(settings);
        client.m_volume = fs.volume.get();
        EXPECT_TRUE(client.CheckConnect());
        CPicture captcha;
        if (c.captcha) {
            EXPECT_TRUE(client.LoadCaptcha(captcha));
        }
        EXPECT_EQ(client.Authenticate(Utf8ToUtf16(File()), password, c.code), c.opens);
        EXPECT_EQ(client.m_lastError, c.opens ? "" : "FAIL_WRONG_CHECKCODE");
    }
}

namespace {

// Works out the CRC that PNG puts behind a chunk, one bit at a time. 0u - (crc & 1u) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch. For
// the four bytes "IEND" the result is AE426082.
uint32_t Crc32(const std::string& bytes)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the CRC covers type and data. An empty IEND is therefore
// 00 00 00 00, the type, and its CRC.
std::string Chunk(const std::string& type, const std::string& data)
{
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(Crc32(type + data));
}

// A PNG whose header claims width x height, with a few bytes of image data.
std::string PngClaiming(uint32_t width, uint32_t height)
{
    // Signature and checksums are right, so a decoder gets as far as the size the header claims
    // and cannot turn the file down for a damaged chunk.
    std::string ihdr;
    // Both numbers go in with the high byte first, as PNG wants: 100000 becomes 00 01 86 A0.
    for (uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            ihdr.push_back(static_cast<char>(v >> shift));
    // Bit depth 8 and colour type 2, then three zero bytes, which bring the header to its 13
    // bytes. The length is given because the literal contains zeros.
    ihdr += std::string("\x08\x02\x00\x00\x00", 5);
    return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", ihdr) +
           Chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + Chunk("IEND", "");
}

}  // namespace

// A captcha comes from the network, so its size has to be limited before memory is spent on it,
// and a refused one must leave the picture empty.
TEST_F(OnlineLock, CaptchaIsDecodedWithinBounds)
{
    OnlineLockClient client(settings);
    ASSERT_TRUE(client.CheckConnect());
    CPicture picture;
    ASSERT_TRUE(client.LoadCaptcha(picture));
    // 80 x 30 is the size FakeLockService draws.
    EXPECT_EQ(picture.GetWidth(), 80u);
    EXPECT_EQ(picture.GetHeight(), 30u);

    CPicture large;
    // 1025 x 1024 is 1,049,600 pixels, 1,024 more than 1024 x 1024. The PNG is complete and valid,
    // so a size limit is the one reason to refuse it.
    ASSERT_TRUE(large.Create(1025, 1024, 24));
    std::vector<uint8_t> largePng;
    ASSERT_TRUE(EncodePng(large, largePng));
    struct Case {
        const char* name;
        std::string reply;
    };
    // The first header claims 100000 x 100000 pixels, at three bytes each 30,000,000,000 bytes,
    // behind a reply of well under a hundred.
    const Case cases[] = {
        {"huge header", FakeHttpServer::Reply(200, PngClaiming(100000, 100000))},
        {"whole picture above the captcha bound",
         FakeHttpServer::Reply(200, std::string(largePng.begin(), largePng.end()))},
        {"not a PNG", FakeHttpServer::Reply(200, "GIF89a....")},
        {"empty", FakeHttpServer::Reply(200, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service.Answer("getcaptcha", c.reply);
        CPicture refused;
        // Reset for each case, so the empty text has to come from this call and not from the one
        // before.
        client.m_lastError = "unset";
        EXPECT_FALSE(client.LoadCaptcha(refused));
        EXPECT_EQ(client.m_lastError, "");
        EXPECT_EQ(refused.GetWidth(), 0u);
    }
    // A transport failure has its own code, unlike a bad picture, which leaves the error empty.
    // The client was connected earlier, so the request itself is what fails here.
    service.Stop();
    EXPECT_FALSE(client.LoadCaptcha(picture));
    EXPECT_EQ(client.m_lastError, kFailCanNotRequestServer);
}

// Starts from a sound offline archive, so the type byte or the missing bytes are the one thing
// wrong in a case.
TEST_F(OnlineLock, OnlyKnownTypesOpenAndShortFilesDoNot)
{
    CreateClosed(File(), kAuthOfflineOpen, "pw");
    const std::string stored = ReadFile(File());
    struct Case {
        const char* name;
        std::string bytes;
    };
    auto withType = [&](uint8_t type) {
        std::string bytes = stored;
        bytes[54] = static_cast<char>(type);
        return bytes;
    };
    // 0 and 4 are the neighbours of the types 1 to 3, and 255 is the largest value the byte can
    // hold.
    const Case cases[] = {
        {"type 0", withType(0)},       {"type 4", withType(4)},         {"type 255", withType(255)},
        {"768 bytes", stored.substr(0, 768)}, {"empty", std::string()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one file name, and trunc keeps the end of a longer case from staying
        // behind a shorter one. The temporary stream is closed at the end of the statement, so the
        // bytes are there for the next call.
        std::ofstream(File("case.cxa"), std::ios::binary | std::ios::trunc) << c.bytes;
        std::string error = "unset";
        EXPECT_FALSE(AuthenticateAndRead(File("case.cxa"), "pw", nullptr, &error, false));
        EXPECT_EQ(error, "");
    }
    EXPECT_FALSE(AuthenticateAndRead(File("missing.cxa"), "pw", nullptr, nullptr, false));
    // Covers the cases above as well: an unknown type must not be taken for an online one and sent
    // to the service.
    EXPECT_TRUE(service.Requests().empty());
}

// Two kinds of refusal: an unknown type or a missing connection makes Create return false, while
// giving an archive an open it already has is a caller's mistake and throws.
TEST_F(OnlineLock, CreateRefusesWhatItCannotGive)
{
    ArchiveFileSystem fs;
    CreateArchive(fs, File());
    ASSERT_TRUE(fs.Flush());
    const std::string before = Sha256(File());
    OnlineLockClient client(settings);
    client.m_volume = fs.volume.get();
    for (int type : {0, 4, 200}) {
        client.m_authType = type;
        EXPECT_FALSE(client.Create("pw", "")) << type;
    }
    // This client has not called CheckConnect, so the online types fail although the service is
    // running.
    for (int type : {2, 3}) {
        client.m_authType = type;
        EXPECT_FALSE(client.Create("pw", "lock")) << type;
        EXPECT_EQ(client.m_lastError, kFailServerNotConnected);
    }
    // Writes anything the refused calls left in the volume, so that the hash would show it.
    ASSERT_TRUE(fs.Flush());
    EXPECT_EQ(Sha256(File()), before);
    EXPECT_TRUE(service.Requests().empty());

    ASSERT_TRUE(Give(fs, kAuthOnlineOpen, "pw"));
    // Connects first, so that the missing connection is not what stops type 2 this time.
    ASSERT_TRUE(client.CheckConnect());
    for (int type : {1, 2}) {
        client.m_authType = type;
        EXPECT_THROW(client.Create("pw", ""), std::invalid_argument) << type;
    }
}

// The open key is the password in 32 zero bytes, cut after 32.
TEST_F(OnlineLock, OpenKeyIsThePasswordPaddedTo32)
{
    CreateClosed(File(), kAuthOnlineOpen, "pw");
    // 40 characters. The first 32 are the ten digits and the letters a to v; the rest must not
    // show in the open key.
    const std::string forty = "0123456789abcdefghijklmnopqrstuvwxyzABCD";
    const std::pair<std::string, std::string> cases[] = {
        {"abc", "616263" + std::string(58, '0')},
        {forty, HexEncode(forty.substr(0, 32))},
        {"", std::string(64, '0')},
    };
    for (const auto& [password, openKey] : cases) {
        SCOPED_TRACE(password);
        std::string error;
        EXPECT_FALSE(AuthenticateAndRead(File(), password, nullptr, &error));
        // None of these is the archive's password, so the service finds neither the open key nor a
        // sealed key it deciphers. The failure does not matter here: the request was recorded, and
        // its open key is what the test is about.
        EXPECT_EQ(error, "FAIL_WRONG_OPEN_KEY");
        EXPECT_EQ(Field(service.Posts().back(), "openkey"), openKey);
    }
}

// An archive opened online gets its lock alone: its keys stay, the next flush writes header and superblock.
TEST_F(OnlineLock, LockOnAnOnlineArchive)
{
    const std::string password = "pw";
    CreateClosed(File(), kAuthOnlineOpen, password);
    // Taken before the lock is made, to compare with the auxkey sent later.
    const std::string openGranted = Field(service.Granted("create_ol_open"), "encr_contentkey");
    {
        ArchiveFileSystem fs;
        // This client prepares the volume and Give then makes another one for the same volume, so
        // the lock has to be built from what the volume holds and not from what a client
        // remembers.
        OnlineLockClient opener(settings);
        opener.m_volume = fs.volume.get();
        CPicture captcha;
        ASSERT_TRUE(opener.CheckConnect());
        ASSERT_TRUE(opener.LoadCaptcha(captcha));
        ASSERT_TRUE(opener.Authenticate(Utf8ToUtf16(File()), password, "K7Q2"));
        ASSERT_TRUE(fs.Open(Utf8ToUtf16(File())));
        ASSERT_TRUE(Give(fs, kAuthOnlineLock, password, "lock"));
        // No flush comes before it, so the close has to write the changed header and superblock
        // itself.
        ASSERT_TRUE(fs.Close());
    }
    const std::vector<FormFields> posts = service.Posts();
    // Open, authentication and lock make three. A fourth would mean that the lock had registered
    // the online open again.
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(Field(posts[2], "action"), "create_ol_lock");
    EXPECT_EQ(Field(posts[2], "auxkey"), openGranted);
    const ArchiveSuperblock sb = StoredSuperblock(File(), password);
    EXPECT_EQ(std::string(sb.lockId.data()), Field(service.Granted("create_ol_lock"), "lockid"));
    std::vector<uint8_t> read;
    ASSERT_TRUE(AuthenticateAndRead(File(), password, &read));
    EXPECT_EQ(read, deposit);
    // The type in the file has changed with the lock, so the same call now authenticates with the
    // lock's action.
    EXPECT_EQ(Field(service.Posts().back(), "action"), "authen_ol_lock");
}
