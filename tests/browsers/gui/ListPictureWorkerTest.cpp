// The list pictures' decoding thread: pictures are decoded away from the caller's thread, come back under the
// key and token they were asked for, and jobs that scrolled away are dropped before they are decoded.
#include "BrowsePanesFixture.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

#include "browsers/views/ListPictureWorker.h"

namespace {

// Collects the worker's results as its wake calls arrive; the first wake can be held until released.
struct WorkerProbe {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> wakeThreads;
    int wakes = 0;
    bool holdFirst = false, released = false;

    void Wake()
    {
        std::unique_lock<std::mutex> lock(mutex);
        wakeThreads.insert(std::this_thread::get_id());
        ++wakes;
        changed.notify_all();
        if (holdFirst && wakes == 1) changed.wait(lock, [this] { return released; });
    }
    bool WaitForWakes(int count)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(60), [&] { return wakes >= count; });
    }
    void Release()
    {
        std::lock_guard<std::mutex> lock(mutex);
        released = true;
        changed.notify_all();
    }
};

CListPictureWorker::Job PngJob(uint64_t token, std::u16string key, size_t row, std::vector<uint8_t> bytes)
{
    return {token, std::move(key), row, std::move(bytes), 2, 64, 48};
}

}  // namespace

TEST(ListPictureWorker, DecodesOnItsOwnThreadAndReturnsEachJobUnderItsKey)
{
    WorkerProbe probe;
    CListPictureWorker worker([&probe] { probe.Wake(); });
    worker.Submit(PngJob(7, u"wide.png", 3, Png(200, 100, 255)));
    worker.Submit(PngJob(7, u"small.png", 4, Png(20, 10, 0)));
    worker.Submit(PngJob(8, u"broken.png", 5, {0x89, 0x50, 0x4E, 0x47, 1, 2, 3}));
    ASSERT_TRUE(probe.WaitForWakes(3));
    std::vector<CListPictureWorker::Result> results = worker.TakeResults();
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(probe.wakeThreads.count(std::this_thread::get_id()), 0u);

    struct Expected {
        std::u16string key;
        uint64_t token;
        size_t row;
        int width, height;  // 0 x 0: not a picture
    };
    const Expected expected[] = {
        {u"wide.png", 7, 3, 64, 32},   // fitted into the cell, keeping the aspect ratio
        {u"small.png", 7, 4, 20, 10},  // never enlarged
        {u"broken.png", 8, 5, 0, 0},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(results[i].key, expected[i].key);
        EXPECT_EQ(results[i].token, expected[i].token);
        EXPECT_EQ(results[i].row, expected[i].row);
        EXPECT_EQ(results[i].picture.width, expected[i].width);
        EXPECT_EQ(results[i].picture.height, expected[i].height);
        EXPECT_EQ(results[i].picture.rgb.size(), size_t(expected[i].width * expected[i].height * 3));
    }
    EXPECT_TRUE(worker.TakeResults().empty());
}

TEST(ListPictureWorker, CancelDropsOnlyTheWaitingJobsNotKept)
{
    WorkerProbe probe;
    probe.holdFirst = true;
    CListPictureWorker worker([&probe] { probe.Wake(); });
    worker.Submit(PngJob(1, u"busy", 0, Png(8, 8, 1)));
    ASSERT_TRUE(probe.WaitForWakes(1));  // the worker now holds in the first wake; the rest waits
    for (const char16_t* key : {u"gone1", u"kept", u"gone2"}) worker.Submit(PngJob(1, key, 0, Png(8, 8, 2)));
    std::vector<std::u16string> dropped = worker.CancelWaiting([](const std::u16string& key) { return key == u"kept"; });
    EXPECT_EQ(dropped, (std::vector<std::u16string>{u"gone1", u"gone2"}));
    probe.Release();
    ASSERT_TRUE(probe.WaitForWakes(2));
    std::vector<std::u16string> keys;
    for (const CListPictureWorker::Result& result : worker.TakeResults()) keys.push_back(result.key);
    EXPECT_EQ(keys, (std::vector<std::u16string>{u"busy", u"kept"}));
}
