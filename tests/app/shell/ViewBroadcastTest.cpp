/*
 * Checks the order and content of what a CViewBroadcast delivers, using views that only record
 * their calls. The views and the document callbacks all append to one log, so an entry's place in
 * the log is its place in the call order. SetUp fills the six view slots before each test; a test
 * may then swap or empty a slot, call Broadcast or ClearAll, and compare the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/shell/ViewBroadcast.h"

namespace {

// One recorded call. The sender is compared by pointer, so two entries are equal only when the
// same view object sent the hint.
struct Delivery {
    std::string receiver;
    IArchiveView* sender;
    UpdateHint hint;
    bool operator==(const Delivery&) const = default;
};

class CRecordingView : public IArchiveView {
public:
    CRecordingView(std::string name, std::vector<Delivery>& log) : m_name(std::move(name)), m_log(log) {}
    void OnUpdate(IArchiveView* sender, UpdateHint hint) override { m_log.push_back({m_name, sender, hint}); }
    // Logged with a null sender and kHintNone, so a clear looks the same as an update carrying
    // those two values.
    void ClearView() override { m_log.push_back({m_name, nullptr, kHintNone}); }

private:
    std::string m_name;
    // Held by reference: the log must outlive the view.
    std::vector<Delivery>& m_log;
};

class BroadcastFixture : public ::testing::Test {
protected:
    // Declared ahead of the views because their constructors bind to it; members are destroyed in
    // reverse, so it also goes last.
    std::vector<Delivery> log;
    CRecordingView folder{"folder", log}, deposit{"deposit", log}, tag{"tag", log}, tagItem{"tagItem", log},
        category{"category", log}, categoryItem{"categoryItem", log};
    CViewBroadcast broadcast;

    void SetUp() override
    {
        // Registered out of order: the broadcast order is its own.
        broadcast.SetView(BrowserView::CategoryItem, &categoryItem);
        broadcast.SetView(BrowserView::Deposit, &deposit);
        broadcast.SetView(BrowserView::Category, &category);
        broadcast.SetView(BrowserView::Folder, &folder);
        broadcast.SetView(BrowserView::TagItem, &tagItem);
        broadcast.SetView(BrowserView::Tag, &tag);
    }
    std::vector<std::string> Receivers() const
    {
        std::vector<std::string> names;
        for (const Delivery& d : log) names.push_back(d.receiver);
        return names;
    }
};

TEST_F(BroadcastFixture, ReachesDocumentThenTreesThenListsAndTheSenderToo)
{
    broadcast.SetActiveDocumentUpdate(
        [this](IArchiveView* sender, UpdateHint hint) { log.push_back({"document", sender, hint}); });
    // With false as the last argument the trees are included. The sender, deposit, is expected
    // among the receivers.
    broadcast.Broadcast(&deposit, kHintContentChanged, false);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"document", "folder", "tag", "category", "deposit", "tagItem",
                                                     "categoryItem"}));
    for (const Delivery& d : log) {
        EXPECT_EQ(d.sender, &deposit) << d.receiver;
        EXPECT_EQ(d.hint, kHintContentChanged) << d.receiver;
    }
}

TEST_F(BroadcastFixture, ListsOnlySkipsTheTreesAndEmptySlotsAreSkipped)
{
    // A null pointer empties a slot. Lists-only drops folder, tag and category, so two of the six
    // views remain.
    broadcast.SetView(BrowserView::TagItem, nullptr);
    broadcast.Broadcast(nullptr, kHintArchiveChanged, true);
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"deposit", "categoryItem"}));
}

// A view that broadcasts from inside its handler gets the second hint before the first broadcast goes on.
TEST_F(BroadcastFixture, AHandlerMayBroadcastAgain)
{
    class CChainingView : public IArchiveView {
    public:
        CChainingView(CViewBroadcast& broadcast, std::vector<Delivery>& log) : m_broadcast(broadcast), m_log(log) {}
        void OnUpdate(IArchiveView* sender, UpdateHint hint) override
        {
            m_log.push_back({"folder", sender, hint});
            // The test on the hint ends the recursion: the nested broadcast carries another hint,
            // and being lists-only it does not reach the folder slot again.
            if (hint == kHintArchiveChanged) m_broadcast.Broadcast(this, kHintFolderChanged, true);
        }

    private:
        CViewBroadcast& m_broadcast;
        std::vector<Delivery>& m_log;
    } chaining(broadcast, log);
    broadcast.SetView(BrowserView::Folder, &chaining);
    broadcast.Broadcast(nullptr, kHintArchiveChanged, false);
    // The nested deliveries to the three lists come right after entry 0, so entry 1 is deposit
    // with the inner hint. The outer broadcast then resumes and its last list closes the log. The
    // size check guards the indexing.
    ASSERT_GE(log.size(), 5u);
    EXPECT_EQ(log[1], (Delivery{"deposit", &chaining, kHintFolderChanged}));
    EXPECT_EQ(log.back(), (Delivery{"categoryItem", nullptr, kHintArchiveChanged}));
}

}  // namespace

TEST_F(BroadcastFixture, ClearingEmptiesTheTreesThenTheListsAndNoDocument)
{
    broadcast.SetActiveDocumentUpdate([this](IArchiveView*, UpdateHint) { log.push_back({"document", nullptr, kHintNone}); });
    broadcast.ClearAll();
    // Clearing has its own order: folder comes last of the trees and deposit last of the lists,
    // where a broadcast puts each first.
    EXPECT_EQ(Receivers(), (std::vector<std::string>{"tag", "category", "folder", "tagItem", "categoryItem", "deposit"}));
}
