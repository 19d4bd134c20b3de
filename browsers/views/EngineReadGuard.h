// A read of the archive from the UI thread. While the worker runs it owns the engine: the read is skipped
// (the worker's end broadcasts, and the views fill then), never waited for.
#pragma once

#include "app/shell/ShellContext.h"
#include "app/worker/UiEngineGuard.h"

class CEngineReadGuard : public CUiEngineGuard {
public:
    explicit CEngineReadGuard(ShellContext& app) : CUiEngineGuard(app.Worker()) {}
};
