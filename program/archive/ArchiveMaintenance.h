// The archive-wide commands: the fragmentation report, Defragment with its room test, Archive Space, the
// password change and the archive's properties. The questions are asked on the UI thread before a worker
// starts; the long work (defragmentation, resize, re-encryption) runs on the worker with progress, and its
// messages go back to the UI thread through the bridge.
#pragma once

#include <cstdint>

class CPelioApp;
struct WorkerContext;

void OnCheckFrag(CPelioApp& app);
void OnDefrag(CPelioApp& app);
void OnArchiveSpace(CPelioApp& app);
void OnChangePassword(CPelioApp& app);
void OnArchiveProperties(CPelioApp& app);

// The worker operations 4, 5 and 7; each tells the user its outcome itself.
bool DefragArchive(CPelioApp& app, WorkerContext& ctx);
bool ChangeArchiveSpace(CPelioApp& app, WorkerContext& ctx);
bool ChangeArchivePassword(CPelioApp& app, WorkerContext& ctx);
