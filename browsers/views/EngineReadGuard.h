// A read of the archive from the UI thread. While the worker runs it owns the engine: the read is skipped
// (the worker's end broadcasts, and the views fill then), never waited for.
#pragma once

#include <mutex>

#include "app/program/PelioApp.h"
#include "app/worker/WorkerHost.h"

class CEngineReadGuard {
public:
    explicit CEngineReadGuard(CPelioApp& app)
    {
        if (app.Worker().IsBusy()) return;
        m_lock = std::unique_lock<EngineMutex>(app.Worker().Engine(), std::try_to_lock);
    }
    // True when the archive may be read now.
    explicit operator bool() const { return m_lock.owns_lock(); }

private:
    std::unique_lock<EngineMutex> m_lock;
};
