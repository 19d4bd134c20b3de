// Starting runs, their parameters, their end and their failure messages.
#include "FakeUi.h"

#include <gtest/gtest.h>

using Strings = std::vector<std::string>;
using U16s = std::vector<std::u16string>;

// The latch keeps the first run alive while the three ways to start another are tried. A refused
// start must also drop its continuation, hence a count of 1 although two were passed.
TEST(WorkerStartTest, StartWhileBusyIsRefused) {
  WorkerRig rig;
  Latch release;
  int extracts = 0, deletes = 0, continuations = 0;
  rig.host.SetOperation(kOpExtract, [&](WorkerContext&) {
    ++extracts;
    return release.Wait();
  });
  rig.host.SetOperation(kOpDeleteSelection, [&](WorkerContext&) { return ++deletes > 0; });
  ASSERT_TRUE(rig.host.Start(kOpExtract, [&] { ++continuations; }));
  EXPECT_TRUE(rig.host.IsBusy());
  EXPECT_FALSE(rig.host.Start(kOpDeleteSelection, [&] { ++continuations; }));
  EXPECT_FALSE(rig.host.StartDrop(kOpPasteDeposits, DropRequest{u"\\a", {{{"x", {1}}}, 1}}));
  EXPECT_FALSE(rig.host.StartPasswordChange(u"pw"));
  release.Open();
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(extracts, 1);
  EXPECT_EQ(deletes, 0);
  EXPECT_EQ(continuations, 1);
  // The refusal lasts only as long as the run: the same operation is accepted once the host is
  // idle.
  ASSERT_TRUE(rig.host.Start(kOpDeleteSelection));
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(deletes, 1);
}

// An operation this short can end before Start has returned on the UI thread. The many rounds give
// that order a chance to occur, and in each one the end must still be handled and the continuation
// run once.
TEST(WorkerStartTest, ManyInstantRunsNeverLeaveTheHostBusy) {
  WorkerRig rig;
  std::atomic<int> runs{0};
  int continuations = 0;
  rig.host.SetOperation(kOpDeleteSelection, [&](WorkerContext&) { return ++runs > 0; });
  for (int i = 0; i < 10000; ++i) {
    ASSERT_TRUE(rig.host.Start(kOpDeleteSelection, [&] { ++continuations; })) << i;
    ASSERT_TRUE(rig.WaitIdle()) << i;
  }
  EXPECT_EQ(runs.load(), 10000);
  EXPECT_EQ(continuations, 10000);
  EXPECT_FALSE(rig.progress.busy);
}

TEST(WorkerStartTest, FailureMessageOnlyForAFailureWithAnId) {
  struct Case {
    bool ok;
    uint32_t id;
    Strings shown;
  };
  // A box needs both a false result and a nonzero id; a successful run drops the id it has set.
  const Case cases[] = {
      {false, 617, {"box:617"}},
      {false, 0, {}},
      {true, 617, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.ok) + " " + std::to_string(c.id));
    WorkerRig rig;
    rig.host.SetOperation(kOpChangeSpace, [&](WorkerContext& ctx) {
      ctx.pendingMessageId = c.id;
      return c.ok;
    });
    bool busyDuringBox = false, progressFreeDuringBox = false;
    // This runs inside showFailure, so it sees the host's state while the box would be open: still
    // busy, but with the progress counters already released.
    rig.onFailure = [&](uint32_t) {
      busyDuringBox = rig.host.IsBusy();
      progressFreeDuringBox = !rig.progress.busy;
    };
    ASSERT_TRUE(rig.host.Start(kOpChangeSpace));
    ASSERT_TRUE(rig.WaitIdle());
    EXPECT_EQ(rig.shown, c.shown);
    // Without a box onFailure is not called, and the two flags would say nothing.
    if (!c.shown.empty()) {
      EXPECT_TRUE(busyDuringBox) << "a new run could start while the box is open";
      EXPECT_TRUE(progressFreeDuringBox) << "the progress tail must run while the box is open";
    }
  }
}

// A failure's words are made on the thread where it happened, as the engine's last error lives there; the box
// on the UI thread shows them.
TEST(WorkerStartTest, AFailuresWordsAreMadeOnTheWorkerThread) {
  // Each thread has its own copy. The operation changes only the worker's to 'w', so a description
  // made on the UI thread would read "reason -".
  static thread_local char16_t t_reason = u'-';
  WorkerRig rig;
  rig.host.SetOperation(kOpPasteDeposits, [](WorkerContext& ctx) {
    t_reason = u'w';
    ctx.pendingMessageId = 725;
    return false;
  });
  rig.describe = [&](uint32_t id) {
    EXPECT_FALSE(rig.ui.IsUiThread());
    return std::u16string(u"reason ") + t_reason + (id == 725 ? u"" : u"?");
  };
  ASSERT_TRUE(rig.host.StartDrop(kOpPasteDeposits, DropRequest{u"\\a", {{{"x", {1}}}, 1}}));
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(rig.shown, (Strings{"box:725:reason w"}));
}

TEST(WorkerStartTest, EscapedExceptionIsReportedAndTheRunEnds) {
  WorkerRig rig;
  bool continued = false;
  // The return type is spelled out because a body that only throws would be deduced as void.
  rig.host.SetOperation(kOpAddFiles, [](WorkerContext& ctx) -> bool {
    ctx.pendingMessageId = 617;
    throw std::runtime_error("disk gone");
  });
  ASSERT_TRUE(rig.host.Start(kOpAddFiles, [&] { continued = true; }));
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_TRUE(continued);
  // The exception takes the place of the failure box: the 617 set before the throw is not shown.
  // The continuation still runs and the counters are freed, as after a normal end.
  EXPECT_EQ(rig.shown, (Strings{"exception:disk gone"}));
  EXPECT_FALSE(rig.progress.busy);
}

TEST(WorkerStartTest, DropsReachThePasteOperations) {
  struct Case {
    int op;
    bool withData;
    bool started;
    bool pasted;
  };
  // Each paste operation accepts a drop. A drop without data starts and ends a run, with its
  // continuation, but does not reach the operation. An operation that is no paste is refused at
  // StartDrop.
  const Case cases[] = {
      {kOpPasteDeposits, true, true, true},   {kOpPasteTags, true, true, true},
      {kOpPasteCategories, true, true, true}, {kOpPasteDeposits, false, true, false},
      {kOpExtract, true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.op) + (c.withData ? " data" : " empty"));
    WorkerRig rig;
    std::u16string target;
    std::string format;
    uint32_t effect = 0;
    int pastes = 0;
    // kOpExtract gets the handler too, so the refused case is not refused merely for want of an
    // operation.
    for (int op : {kOpPasteDeposits, kOpPasteTags, kOpPasteCategories, kOpExtract})
      rig.host.SetOperation(op, [&](WorkerContext& ctx) {
        ++pastes;
        if (!ctx.drop) return false;
        target = ctx.drop->target;
        format = ctx.drop->payload.formats.at(0).first;
        effect = ctx.drop->payload.effect;
        return true;
      });
    // Longer than the 259 units the drop target once had room for: it arrives whole.
    const std::u16string longTarget = u"\\" + std::u16string(400, u'd');
    DropRequest request{longTarget, {}};
    if (c.withData) request.payload = {{{"CFCFX_FILEDESCRIPTOR", {1, 2, 3}}}, 2};
    bool continued = false;
    EXPECT_EQ(rig.host.StartDrop(c.op, std::move(request), [&] { continued = true; }), c.started);
    // A refused start leaves no run to wait for and no continuation to expect.
    if (!c.started) continue;
    ASSERT_TRUE(rig.WaitIdle());
    EXPECT_TRUE(continued);
    EXPECT_EQ(pastes, c.pasted ? 1 : 0);
    EXPECT_TRUE(rig.shown.empty());
    if (c.pasted) {
      EXPECT_EQ(target, longTarget);
      EXPECT_EQ(format, "CFCFX_FILEDESCRIPTOR");
      EXPECT_EQ(effect, 2u);
    }
  }
}

TEST(WorkerStartTest, ClipboardPasteAndPasswordChangeGetTheirParameters) {
  WorkerRig rig;
  std::vector<std::string> seen;
  rig.host.SetOperation(kOpPasteTags, [&](WorkerContext& ctx) {
    seen.push_back(ctx.drop ? "drop" : "clipboard");
    return true;
  });
  rig.host.SetOperation(kOpChangePassword, [&](WorkerContext& ctx) {
    seen.push_back(ctx.password == u"n\u00e9u" ? "password" : "wrong password");
    return true;
  });
  ASSERT_TRUE(rig.host.Start(kOpPasteTags));
  ASSERT_TRUE(rig.WaitIdle());
  ASSERT_TRUE(rig.host.StartPasswordChange(u"n\u00e9u"));
  ASSERT_TRUE(rig.WaitIdle());
  // The password belongs to the one run it was passed to. This plain Start of the same operation
  // must not find it again, so the handler records "wrong password".
  ASSERT_TRUE(rig.host.Start(kOpChangePassword));
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(seen, (Strings{"clipboard", "password", "wrong password"}));
}

TEST(WorkerStartTest, SelectionSettersTrimTrailingSeparators) {
  struct Case {
    U16s in;
    U16s deposits;
    U16s categories;
  };
  // Deposits and tags lose trailing backslashes but keep a lone one as the root, so "\\\" becomes
  // "\". Categories have the empty string for the root and also lose a trailing slash: "x/"
  // becomes "x" there and stays as it is in the other two.
  const Case cases[] = {
      {{u"\\"}, {u"\\"}, {u""}},
      {{u"\\a\\b\\\\", u"\\c"}, {u"\\a\\b", u"\\c"}, {u"\\a\\b", u"\\c"}},
      {{u"\\\\\\"}, {u"\\"}, {u""}},
      {{u"x/", u""}, {u"x/", u""}, {u"x", u""}},
      {{}, {}, {}},
  };
  for (const Case& c : cases) {
    WorkerSelection selection;
    // The setter replaces what was selected before: the empty case would fail if "old" were kept.
    selection.SetSelectedDeposits({u"old"});
    selection.SetSelectedDeposits(c.in);
    selection.SetSelectedTagItems(c.in);
    selection.SetSelectedCategoryItems(c.in);
    EXPECT_EQ(selection.Deposits(), c.deposits);
    EXPECT_EQ(selection.TagItems(), c.deposits);
    EXPECT_EQ(selection.CategoryItems(), c.categories);
  }
}

TEST(WorkerStartTest, RunKeepsTheSelectionItStartedWith) {
  WorkerRig rig;
  Latch changed;
  U16s seen;
  rig.host.SetOperation(kOpExtract, [&](WorkerContext& ctx) {
    // The worker reads its selection only after the UI thread has changed the host's, so seeing
    // "\a" proves that the run works on its own copy.
    if (!changed.Wait()) return false;
    seen = ctx.selection.Deposits();
    return true;
  });
  rig.host.Selection().SetSelectedDeposits({u"\\a"});
  ASSERT_TRUE(rig.host.Start(kOpExtract));
  rig.host.Selection().SetSelectedDeposits({u"\\b"});  // a view starting a drag meanwhile
  changed.Open();
  ASSERT_TRUE(rig.WaitIdle());
  EXPECT_EQ(seen, (U16s{u"\\a"}));
}
