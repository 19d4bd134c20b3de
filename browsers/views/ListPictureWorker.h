// Decodes list pictures on a thread of its own, so that a page of thumbnails never holds the UI thread. The
// caller reads the stored bytes (the engine is read on the UI thread) and turns the finished pixels into
// bitmaps; `wake` runs on the worker's thread after each finished picture.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "browsers/views/ListPictureDecoder.h"

class CListPictureWorker {
public:
    struct Job {
        uint64_t token = 0;  // whose pictures: the caller drops results of an older token
        std::u16string key;
        size_t row = 0;  // where the key was, as a hint
        std::vector<uint8_t> bytes;
        int32_t thumbnailFormat = 2;
        int width = 0, height = 0;
    };
    struct Result {
        uint64_t token = 0;
        std::u16string key;
        size_t row = 0;
        ListPicture picture;
    };

    explicit CListPictureWorker(std::function<void()> wake);
    ~CListPictureWorker();
    CListPictureWorker(const CListPictureWorker&) = delete;
    CListPictureWorker& operator=(const CListPictureWorker&) = delete;

    void Submit(Job job);
    // Jobs not begun whose key `keep` refuses are dropped, and their keys returned; the job being decoded still
    // comes back.
    std::vector<std::u16string> CancelWaiting(const std::function<bool(const std::u16string& key)>& keep);
    std::vector<Result> TakeResults();

private:
    void Run();

    std::function<void()> m_wake;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<Job> m_jobs;
    std::vector<Result> m_results;
    bool m_stop = false;
    std::thread m_thread;  // last: started once the rest exists
};
