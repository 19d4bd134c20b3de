// The thumbnail list's selection as its owner sees it: each change is told, and a list for one row at a time
// never holds two, whatever the mouse, the keys or the caller ask.
#include "AppTestEnvironment.h"

#include <wx/frame.h>

#include "browsers/views/ThumbnailList.h"

namespace {

// Drives a five-row thumbnail list with synthetic mouse and key events and with direct calls, and
// checks the selection it ends with and the one it last reported. The fixture builds model, frame
// and list, then has each selection callback append a snapshot of the selected rows to m_told. The
// test runs one table of actions twice, with several rows allowed and with one, and starts each
// action from row 1 alone.
class ThumbnailSelectionFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<DepositRow> rows;
        for (const char16_t* name : {u"a.png", u"b.png", u"c.png", u"d.png", u"e.png"}) {
            DepositRow row;
            row.folder = u"\\";
            row.name = name;
            rows.push_back(row);
        }
        m_model.SetRows(std::move(rows));
        m_frame = new wxFrame(nullptr, wxID_ANY, "selection", wxDefaultPosition, wxSize(500, 400));
        m_list = new CThumbnailList(m_frame, wxID_ANY, m_model, nullptr);
        // One row a line, so row i lies on line i whatever the window's width.
        m_list->SetMode(ListViewMode::kList, 1);
        m_list->Reload();
        m_frame->Show();
        Pump();
        // Hooked up last, so nothing reported while the list is loaded and shown gets into m_told.
        m_list->m_onSelectionChange = [this] { m_told.push_back(m_list->SelectedRows()); };
    }
    void TearDown() override
    {
        // Destroy defers a top-level window's deletion to idle time; pumping lets it go while the
        // model and m_told, which the list and its callback refer to, still exist.
        m_frame->Destroy();
        Pump();
    }

    void Press(const wxPoint& at, bool control, bool shift)
    {
        for (wxEventType type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            wxMouseEvent event(type);
            event.SetPosition(at);
            event.SetControlDown(control);
            event.SetShiftDown(shift);
            event.SetEventObject(m_list);
            m_list->ProcessWindowEvent(event);
        }
    }
    void PressRow(size_t row, bool control = false, bool shift = false)
    {
        const wxRect cell = m_list->CellRect(row);
        Press(cell.GetPosition() + wxPoint(cell.width / 4, cell.height / 2), control, shift);
    }
    void Key(int code, bool shift)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = code;
        event.SetShiftDown(shift);
        event.SetEventObject(m_list);
        m_list->ProcessWindowEvent(event);
    }

    DepositListModel m_model;
    wxFrame* m_frame = nullptr;
    CThumbnailList* m_list = nullptr;
    std::vector<std::vector<size_t>> m_told;
};

}  // namespace

TEST_F(ThumbnailSelectionFixture, EveryChangeIsToldAndOneRowModeKeepsOne)
{
    using Rows = std::vector<size_t>;
    struct Case {
        const char* what;
        std::function<void()> act;
        Rows several, single;  // the selection after it, with several rows allowed and with one
    };
    // Every case starts with row 1 selected, so ctrl-click on row 3 gives {1, 3}, or just {3} in
    // one-row mode. For SelectRows the second argument is the focus: of {0, 2, 4} with focus 2
    // one-row mode keeps 2, but of {0, 4} with focus 1, which is not among them, it keeps the
    // first, 0.
    const std::vector<Case> cases = {
        {"click", [&] { PressRow(3); }, {3}, {3}},
        {"ctrl-click", [&] { PressRow(3, true); }, {1, 3}, {3}},
        {"ctrl-click on the selected row", [&] { PressRow(1, true); }, {}, {1}},
        {"shift-click", [&] { PressRow(3, false, true); }, {1, 2, 3}, {3}},
        {"down", [&] { Key(WXK_DOWN, false); }, {2}, {2}},
        {"shift-down", [&] { Key(WXK_DOWN, true); }, {1, 2}, {2}},
        {"click below the rows", [&] { Press(m_list->CellRect(4).GetBottomLeft() + wxPoint(4, 10), false, false); },
         {}, {}},
        {"select all", [&] { m_list->SelectAllRows(); }, {0, 1, 2, 3, 4}, {1}},
        {"select rows", [&] { m_list->SelectRows({0, 2, 4}, 2); }, {0, 2, 4}, {2}},
        {"select rows, focus elsewhere", [&] { m_list->SelectRows({0, 4}, 1); }, {0, 4}, {0}},
    };
    for (bool single : {false, true}) {
        m_list->SetSingleSelection(single);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (single ? ", one row" : ", several rows"));
            m_list->SelectOnly(1);
            // Drops the report of the reset to row 1, so what remains comes from the action alone.
            m_told.clear();
            c.act();
            const Rows& expected = single ? c.single : c.several;
            EXPECT_EQ(m_list->SelectedRows(), expected);
            // A report is required even where the selection ends as it began, as with select all
            // in one-row mode, {1} to {1}.
            ASSERT_FALSE(m_told.empty());
            // Only the last report must match; an action may report steps in between.
            EXPECT_EQ(m_told.back(), expected);
        }
    }
}
