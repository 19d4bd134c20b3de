// After an online create or authentication, no hexadecimal form of the password or the data key is left
// anywhere in the process's memory, freed memory included (what a core dump would show).
#include "online/OnlineLockClient.h"

#include "FakeLockService.h"
#include "TestSettings.h"

#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveCipher.h"
#include "engine/volume/ArchiveVolume.h"
#include "imaging/Picture.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fsys = std::filesystem;

// Needles are kept with every character shifted by one, so the search itself holds no plain copy.
std::string ShiftedHex(const std::string& bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string shifted;
    for (unsigned char b : bytes) {
        shifted.push_back(static_cast<char>(kDigits[b >> 4] + 1));
        shifted.push_back(static_cast<char>(kDigits[b & 15] + 1));
    }
    return shifted;
}

// Whether any readable mapping of this process holds the needle (given shifted), in upper or lower case.
bool MemoryHolds(const std::string& shifted)
{
    std::ifstream maps("/proc/self/maps");
    const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
    if (mem < 0)
        return true;  // no way to look: count it as found
    static std::vector<unsigned char> chunk(1 << 20);
    const size_t n = shifted.size();
    auto matches = [&](const unsigned char* at) {
        for (size_t i = 0; i < n; ++i) {
            const unsigned char want = static_cast<unsigned char>(shifted[i] - 1);
            const unsigned char lower = want >= 'A' && want <= 'F' ? static_cast<unsigned char>(want + 32) : want;
            if (at[i] != want && at[i] != lower)
                return false;
        }
        return true;
    };
    bool found = false;
    for (std::string line; !found && std::getline(maps, line);) {
        unsigned long start = 0, end = 0;
        char perms[5] = {};
        if (std::sscanf(line.c_str(), "%lx-%lx %4s", &start, &end, perms) != 3 || perms[0] != 'r' ||
            line.find("[vvar]") != std::string::npos || line.find("[vsyscall]") != std::string::npos)
            continue;
        // Far larger than anything this test allocates: a sanitizer's shadow memory, reserved, never written.
        if (end - start > (1ul << 30))
            continue;
        for (unsigned long at = start; !found && at < end;) {
            const size_t want = std::min<unsigned long>(chunk.size(), end - at);
            const ssize_t got = pread(mem, chunk.data(), want, static_cast<off_t>(at));
            if (got <= 0)
                break;
            for (size_t i = 0; i + n <= static_cast<size_t>(got); ++i)
                if (chunk[i] == static_cast<unsigned char>(shifted[0] - 1) ||
                    chunk[i] == static_cast<unsigned char>(shifted[0] - 1 + 32)) {
                    if (matches(&chunk[i])) {
                        found = true;
                        break;
                    }
                }
            // Overlap the next read, so a needle across the boundary is seen.
            at += static_cast<size_t>(got) > n ? static_cast<size_t>(got) - n + 1 : static_cast<size_t>(got);
        }
    }
    std::fill(chunk.begin(), chunk.end(), 0);
    close(mem);
    return found;
}

// The fake service in a process of its own, so its records of what it received are not in ours.
class ServiceProcess {
public:
    ServiceProcess()
    {
        int toParent[2], toChild[2];
        if (pipe(toParent) != 0 || pipe(toChild) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            close(toParent[0]);
            close(toChild[1]);
            {
                FakeLockService service;
                const std::string url = service.Url() + "\n";
                if (write(toParent[1], url.data(), url.size()) < 0)
                    _exit(1);
                char byte;
                while (read(toChild[0], &byte, 1) > 0) {
                }
            }
            _exit(0);
        }
        close(toParent[1]);
        close(toChild[0]);
        m_toChild = toChild[1];
        char c;
        while (read(toParent[0], &c, 1) == 1 && c != '\n')
            m_url.push_back(c);
        close(toParent[0]);
    }
    ~ServiceProcess()
    {
        if (m_toChild >= 0)
            close(m_toChild);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    const std::string& Url() const { return m_url; }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    std::string m_url;
};

}  // namespace

TEST(SecretsInMemory, NoHexOfPasswordOrDataKeyIsLeftAfterCreateAndAuthenticate)
{
    ServiceProcess service;
    ASSERT_FALSE(service.Url().empty());
    auto settings = MakeTestSettings(service.Url());
    const fsys::path file = fsys::temp_directory_path() / ("cofrix-secrets-" + std::to_string(getpid()) + ".cxa");
    // A password of its own, so no other test of this program left its hex behind.
    std::string password = "Wq7#memory-scan-" + std::to_string(getpid());
    std::string padded = password;
    padded.resize(32, '\0');
    const std::string passwordHex = ShiftedHex(padded);
    WipeString(padded);

    std::string dataKeyHex;
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(Utf8ToUtf16(file.string()), kDefaultArchiveSize));
        {
            OnlineLockClient client(settings);
            client.m_volume = fs.volume.get();
            client.m_authType = kAuthOnlineOpen;
            ASSERT_TRUE(client.CheckConnect()) << client.m_lastError;
            ASSERT_TRUE(client.Create(password, std::string())) << client.m_lastError;
        }
        dataKeyHex = ShiftedHex(fs.volume->dataCipher->key);
        ASSERT_EQ(dataKeyHex.size(), 64u);
        EXPECT_FALSE(MemoryHolds(passwordHex)) << "the password's hex after Create";
        EXPECT_FALSE(MemoryHolds(dataKeyHex)) << "the data key's hex after Create";
        ASSERT_TRUE(fs.Close());
    }
    {
        ArchiveFileSystem fs;
        OnlineLockClient client(settings);
        client.m_volume = fs.volume.get();
        CPicture captcha;
        ASSERT_TRUE(client.CheckConnect());
        ASSERT_TRUE(client.LoadCaptcha(captcha));
        ASSERT_TRUE(client.Authenticate(Utf8ToUtf16(file.string()), password, "K7Q2")) << client.m_lastError;
        EXPECT_FALSE(MemoryHolds(passwordHex)) << "the password's hex after Authenticate";
    }
    EXPECT_FALSE(MemoryHolds(passwordHex)) << "the password's hex after the client is gone";
    WipeString(password);
    fsys::remove(file);
}
