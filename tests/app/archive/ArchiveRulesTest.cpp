// What the program decides about an archive before and around the engine: the header verdict, the online
// failure messages, the archive space asked for, the defragmentation room and the recent list.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/archive/ArchiveFileProbe.h"
#include "app/archive/ArchiveSpaceRule.h"
#include "app/archive/DefragRoom.h"
#include "app/archive/HeaderClass.h"
#include "app/archive/OpenFailureMessage.h"
#include "app/archive/RecentArchiveList.h"
#include "app/settings/SettingsStore.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/volume/ArchiveLayout.h"
#include "engine/volume/ArchiveVolume.h"

namespace {

// Builds a header with the magic, without its terminating zero, and the three bytes at 54 to 56
// that the tests vary. All other bytes stay zero.
std::array<uint8_t, kHeaderSize> Header(uint8_t authType, uint8_t cipherMode, uint8_t passwordEmpty = 0)
{
    std::array<uint8_t, kHeaderSize> h{};
    std::copy(kArchiveMagic, kArchiveMagic + sizeof kArchiveMagic - 1, h.begin());
    h[54] = authType;
    h[55] = cipherMode;
    h[56] = passwordEmpty;
    return h;
}

// Gives each test its own new folder and removes it with everything in it afterwards, so files
// left by one test cannot affect another.
class TempFolder : public ::testing::Test {
protected:
    std::filesystem::path m_folder;
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so the pattern has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/cofrix-rules-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_folder = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
};

}  // namespace

// Neither byte decides alone: mode 1 is accepted with type 1 but refused with types 0 and 2, while
// modes 0 and 4 are refused even with type 1.
TEST(HeaderClass, TypeAndModeDecideBeforeAnyPassword)
{
    struct Case {
        uint8_t type, mode;
        HeaderVerdict verdict;
    } cases[] = {
        {1, 1, HeaderVerdict::kAccepted},       {0, 2, HeaderVerdict::kAccepted},
        {1, 3, HeaderVerdict::kAccepted},       {3, 2, HeaderVerdict::kAccepted},
        {0, 1, HeaderVerdict::kUnknownVersion}, {2, 1, HeaderVerdict::kUnknownVersion},
        {1, 0, HeaderVerdict::kUnknownVersion}, {1, 4, HeaderVerdict::kUnknownVersion},
    };
    for (const Case& c : cases) {
        // The empty-password flag is set in every case, so type and flag have to be reported for
        // refused versions as well as for accepted ones.
        const auto h = Header(c.type, c.mode, 1);
        const HeaderClass got = ClassifyHeader(h.data(), h.size());
        EXPECT_EQ(got.verdict, c.verdict) << int(c.type) << "," << int(c.mode);
        EXPECT_EQ(got.authType, c.type);
        EXPECT_TRUE(got.passwordEmpty);
    }
    auto wrong = Header(1, 2);
    wrong[0] = 'X';
    EXPECT_EQ(ClassifyHeader(wrong.data(), wrong.size()).verdict, HeaderVerdict::kNotArchive);
    auto longer = Header(1, 2);
    longer[sizeof kArchiveMagic - 1] = 'S';  // the magic with more text after it is another string
    EXPECT_EQ(ClassifyHeader(longer.data(), longer.size()).verdict, HeaderVerdict::kNotArchive);
    EXPECT_EQ(ClassifyHeader(nullptr, 0).verdict, HeaderVerdict::kUnreadable);
    const auto cut = Header(1, 2);
    // Forty bytes are enough to recognise the magic but end before byte 54, so the version stays
    // unknown. Ten bytes are too few even for the magic.
    EXPECT_EQ(ClassifyHeader(cut.data(), 40).verdict, HeaderVerdict::kUnknownVersion);  // fields missing
    EXPECT_EQ(ClassifyHeader(cut.data(), 10).verdict, HeaderVerdict::kNotArchive);
}

TEST(OpenFailureMessage, EveryCodeHasItsMessageAndOthersNone)
{
    struct Case {
        const char* code;
        uint32_t id;
    } cases[] = {
        {"FAIL_WRONG_CHECKCODE", 230},           {"FAIL_WRONG_REQUEST_INFORMATION", 236},
        {"FAIL_CAN_NOT_CREATE_OPEN", 495},       {"FAIL_CAN_NOT_CREATE_LOCK", 496},
        {"FAIL_WRONG_OPEN_KEY", 569},            {"FAIL_CAN_NOT_AUTHEN", 498},
        {"FAIL_CAN_NOT_REMOVE_LOCK", 499},       {"FAIL_CAN_NOT_LOCK", 525},
        {"FAIL_CAN_NOT_UNLOCK", 507},            {"FAIL_LOCK_NOT_EXIST", 494},
        {"FAIL_EXCEED_MAX_DAILY_AUTHEN_TRY", 144}, {"FAIL_EXCEED_MAX_DAILY_LOCK_PSW_TRY", 143},
        {"FAIL_EXCEED_MAX_TOTAL_UNLOCK_PSW_TRY", 522}, {"FAIL_ARCHIVE_HAS_BEEN_LOCKED", 481},
        {"FAIL_CREATE_LOCK_ALREADY_EXIST", 482}, {"FAIL_AUTHENVER_NOT_SUPPORT", 510},
        {"FAIL_SERVER_NOT_CONNECTED", 527},      {"FAIL_CAN_NOT_REQUEST_SERVER", 542},
        {"", 0}, {"FAIL_SOMETHING_NEW", 0}, {"fail_wrong_checkcode", 0}, {"FAIL_WRONG_CHECKCODE ", 0},
    };
    // An id of 0 stands for no message. The last four rows show that the match is exact: an empty
    // code, an unknown one, a lower-case one and one with a trailing space all give 0.
    for (const Case& c : cases) EXPECT_EQ(ArchiveOpenFailure(c.code), c.id) << c.code;
}

TEST(ArchiveSpaceRule, WholeGibibytesWithinWhatTheArchiveAndTheFormatAllow)
{
    // The capacity is a count of entries, and CurrentArchiveSize turns it back into bytes. The
    // cases below start from this count, so both conversions are pinned before any decision is
    // tested.
    const uint32_t n = CapacityFromSize(kDefaultArchiveSize);
    ASSERT_EQ(n, 262081u);
    EXPECT_EQ(CurrentArchiveSize(n), 4294951684ull);
    const uint64_t gib = 1ull << 30;
    struct Case {
        uint64_t asked;
        uint32_t highWater;
        SpaceVerdict verdict;
        uint64_t newSize;
    } cases[] = {
        {0, 10, SpaceVerdict::kNothing, 0},
        {4 * gib, 10, SpaceVerdict::kResize, 4 * gib},  // the default archive is 15,612 bytes short of 4 GiB
        {uint64_t(3.2 * double(gib)), 10, SpaceVerdict::kResize, 4 * gib},
        {8 * gib, 10, SpaceVerdict::kResize, 8 * gib},
        {3 * gib, 10, SpaceVerdict::kOutsideFormat, 3 * gib},  // below the smallest table
        {UINT64_MAX, 10, SpaceVerdict::kOutsideFormat, 0},
        {1ull << 50, 10, SpaceVerdict::kOutsideFormat, 1ull << 50},  // more clusters than 32-bit numbers name
        {5 * gib, n - 1, SpaceVerdict::kResize, 5 * gib},
    };
    // Requests are rounded up to whole GiB before they are judged: 3.2 GiB becomes 4 GiB and is a
    // resize, while 3 GiB stays 3 GiB and falls outside the format.
    for (const Case& c : cases) {
        const SpaceDecision d = DecideArchiveSpace(c.asked, n, c.highWater);
        EXPECT_EQ(d.verdict, c.verdict) << c.asked;
        // A newSize of 0 in the table leaves the proposed size unchecked. That covers the request
        // for nothing and UINT64_MAX, which has no whole GiB above it in 64 bits.
        if (c.newSize) {
            EXPECT_EQ(d.newSize, c.newSize) << c.asked;
        }
    }
    // Shrinking an 8 GiB archive below its highest cluster in use is refused; to exactly its size, nothing.
    const uint32_t big = CapacityFromSize(8 * gib);
    // The capacity passed in is that of 8 GiB, while n belongs to an archive just under 4 GiB.
    // Cluster n + 5 therefore lies beyond the smaller size and cluster 100 well inside it.
    EXPECT_EQ(DecideArchiveSpace(4 * gib, big, n + 5).verdict, SpaceVerdict::kBelowUsed);
    EXPECT_EQ(DecideArchiveSpace(4 * gib, big, 100).verdict, SpaceVerdict::kResize);
    // An archive of 235,937,536 entries is exactly 3,601 GiB: asking for that size changes nothing.
    ASSERT_EQ(CurrentArchiveSize(235937536u), 3601 * gib);
    EXPECT_EQ(DecideArchiveSpace(3601 * gib, 235937536u, 100).verdict, SpaceVerdict::kUnchanged);
    // One byte over 3,600 GiB rounds up to 3,601 GiB, which is the present size. The comparison
    // with the current size has to use the rounded value, or this would count as a resize.
    EXPECT_EQ(DecideArchiveSpace(3600 * gib + 1, 235937536u, 100).verdict, SpaceVerdict::kUnchanged);
}

TEST(RecentArchiveList, FourMostRecentFirstWithoutDuplicates)
{
    CRecentArchiveList list;
    // After three adds the order is c, b, a. Adding a again moves it to the front instead of
    // repeating it, then d and e come before it, and b as the oldest falls out of the four.
    for (const char16_t* p : {u"/a.cxa", u"/b.cxa", u"/c.cxa", u"/a.cxa", u"/d.cxa", u"/e.cxa"}) list.Add(p);
    const std::vector<std::u16string> expected = {u"/e.cxa", u"/d.cxa", u"/a.cxa", u"/c.cxa"};
    EXPECT_EQ(list.Paths(), expected);
    // The process id in the name keeps test runs at the same time from sharing one settings file.
    const std::string file = "/tmp/cofrix-recent-" + std::to_string(getpid()) + ".conf";
    {
        // This store is flushed and destroyed before a second one opens the same path, so the
        // loaded list must have come from the file and not from memory.
        SettingsStore store(file);
        EXPECT_TRUE(list.Save(store));
        ASSERT_TRUE(store.Flush());
    }
    SettingsStore again(file);
    CRecentArchiveList loaded;
    loaded.Load(again);
    EXPECT_EQ(loaded.Paths(), expected);
    std::filesystem::remove(file);
}

class ArchiveProbeTest : public TempFolder {};

TEST_F(ArchiveProbeTest, ArchiveHeldByAnotherProcessIsReportedInUse)
{
    const std::filesystem::path archive = m_folder / "held.cxa";
    {
        ArchiveFileSystem fs;
        ASSERT_TRUE(fs.Create(Utf8ToUtf16(archive.string()), kDefaultArchiveSize));
        ASSERT_TRUE(fs.Close());
    }
    // The closed archive probes as readable first, so the later in-use result can only come from
    // the child holding it open.
    EXPECT_EQ(ProbeArchiveFile(Utf8ToUtf16(archive.string())).result, ProbeResult::kRead);

    // The ready pipe tells the parent that the child has tried to open the archive, and the
    // release pipe keeps the child holding it until the parent has probed. Without them the probe
    // could run before the open or after the close.
    int ready[2], release[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(release), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ArchiveFileSystem fs;
        const bool opened = fs.Open(Utf8ToUtf16(archive.string()), std::string());
        char c = opened ? 'y' : 'n';
        (void)!write(ready[1], &c, 1);
        (void)!read(release[0], &c, 1);
        // The first program goes on working while the second was refused.
        DepositInfo info;
        info.name = u"after.txt";
        const uint8_t data[] = {'o', 'k'};
        // The chain stops at the first failing step, so the child reports success only if the
        // open, the new entry, both bytes and the close all worked.
        const bool wrote = opened && fs.CreateDepositEntry(u"\\after.txt", info, 1) != 0 &&
                           fs.WriteDeposit(u"\\after.txt", data, 2, 0, false) == 2 && fs.Close();
        // _exit leaves the child without running the exit handlers or flushing the stdio buffers
        // it copied from the test process at the fork. The status is how its result reaches the
        // parent.
        _exit(wrote ? 0 : 1);
    }
    char c = 0;
    ASSERT_EQ(read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');
    EXPECT_EQ(ProbeArchiveFile(Utf8ToUtf16(archive.string())).result, ProbeResult::kInUse);
    ArchiveFileSystem second;
    EXPECT_FALSE(second.Open(Utf8ToUtf16(archive.string()), std::string()));
    (void)!write(release[1], &c, 1);
    int status = 0;
    // Waiting for the child to end makes sure that it has let go of the archive before the second
    // object opens it again.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_TRUE(second.Open(Utf8ToUtf16(archive.string()), std::string()));
    std::vector<uint8_t> out;
    // Reading back the child's two bytes shows that the refused open did not disturb the program
    // that held the archive.
    EXPECT_EQ(second.ReadDeposit(u"\\after.txt", out), 2u);
    second.Close();
    for (int fd : {ready[0], ready[1], release[0], release[1]}) close(fd);
}

TEST_F(ArchiveProbeTest, MissingEmptyAndPlainFiles)
{
    EXPECT_EQ(ProbeArchiveFile(Utf8ToUtf16((m_folder / "none.cxa").string())).result, ProbeResult::kNoFile);
    // A folder counts as no file, just like a missing path.
    EXPECT_EQ(ProbeArchiveFile(Utf8ToUtf16(m_folder.string())).result, ProbeResult::kNoFile);
    std::ofstream(m_folder / "empty.cxa").close();
    EXPECT_EQ(ProbeArchiveFile(Utf8ToUtf16((m_folder / "empty.cxa").string())).result, ProbeResult::kEmpty);
    std::ofstream(m_folder / "short.cxa") << "TALWICK";
    // The probe reports what it could read and does not judge it: seven bytes that are no archive
    // header still give kRead, with the length telling how much there was.
    const ArchiveProbe shortFile = ProbeArchiveFile(Utf8ToUtf16((m_folder / "short.cxa").string()));
    EXPECT_EQ(shortFile.result, ProbeResult::kRead);
    EXPECT_EQ(shortFile.headerLength, 7u);
}
