// A disk import running on the worker while the UI thread tries something beside it, over and over until the
// run has ended: under ThreadSanitizer anything that reaches the engine or the stores beside the run is a race.
#pragma once
#include "FakeUi.h"
#include "app/deposits/DiskImport.h"
#include "tests/app/deposits/DepositFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class ImportBesideFixture : public DepositFixture {
 protected:
  WorkerRig rig;

  // `count` files t/f1000, t/f1001, ... on the disk, the i-th of `baseSize` + i bytes.
  void MakeImportFiles(int count, size_t baseSize) {
    MakeFolders({"t"});
    for (int i = 0; i < count; ++i)
      WriteFile(disk_ + "/t/f" + std::to_string(1000 + i), std::string(baseSize + i, 'x'));
  }
  // Imports t into the root on the worker (with `checkpointEvery`, a checkpoint at that interval) and runs
  // `attempt` on the UI thread from the import's start until the run has ended.
  void ImportBeside(std::optional<std::chrono::milliseconds> checkpointEvery, const std::function<void()>& attempt) {
    Latch started;
    rig.host.SetOperation(kOpAddFiles, [&](WorkerContext& ctx) {
      CDiskImport import(fs_, records_, questions_);
      if (checkpointEvery) import.checkpoints.interval = *checkpointEvery;
      import.stopRequested = [&] { return ctx.StopRequested(); };
      started.Open();
      return import.ImportPaths({disk_ + "/t"}, u"\\");
    });
    ASSERT_TRUE(rig.host.Start(kOpAddFiles));
    ASSERT_TRUE(started.Wait());
    while (rig.host.IsBusy()) {
      attempt();
      rig.ui.Pump();
    }
    ASSERT_TRUE(rig.WaitIdle());
  }
};
