/*
 * Decodes list pictures on one background thread, in the order submitted. Submit queues a job, Run
 * decodes it and stores the result, then calls the wake callback, after which TakeResults collects
 * what is ready. One mutex guards the jobs, the results and the stop flag.
 */
#include "browsers/views/ListPictureWorker.h"

// Run may start before the constructor ends, so the members it uses must be initialised before
// m_thread.
CListPictureWorker::CListPictureWorker(std::function<void()> wake)
    : m_wake(std::move(wake)), m_thread([this] { Run(); })
{
}

// Waiting jobs are dropped, but join waits out a decode in progress.
CListPictureWorker::~CListPictureWorker()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_ready.notify_one();
    m_thread.join();
}

void CListPictureWorker::Submit(Job job)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_ready.notify_one();
}

// Returns the dropped keys; an empty `keep` drops all waiting jobs. A job already being decoded
// still delivers its result.
std::vector<std::u16string> CListPictureWorker::CancelWaiting(const std::function<bool(const std::u16string&)>& keep)
{
    std::vector<std::u16string> dropped;
    std::lock_guard<std::mutex> lock(m_mutex);
    std::deque<Job> kept;
    for (Job& job : m_jobs) {
        if (keep && keep(job.key)) kept.push_back(std::move(job));
        else dropped.push_back(std::move(job.key));
    }
    m_jobs.swap(kept);
    return dropped;
}

std::vector<CListPictureWorker::Result> CListPictureWorker::TakeResults()
{
    std::vector<Result> results;
    std::lock_guard<std::mutex> lock(m_mutex);
    results.swap(m_results);
    return results;
}

void CListPictureWorker::Run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // Decoded without the lock, so callers need not wait for it.
        Result result{job.token, std::move(job.key), job.row,
                      DecodeListPixels(job.bytes, job.thumbnailFormat, job.width, job.height)};
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (m_stop) return;
            m_results.push_back(std::move(result));
        }
        // Called on this thread with the lock released, so the callback may call TakeResults.
        if (m_wake) m_wake();
    }
}
