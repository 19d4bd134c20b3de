// Real input on the browser panes: their toolbars' buttons, tree nodes and pointer moves, as xdotool sends them.
#pragma once

#include <memory>
#include <string>

#include <wx/aui/auibar.h>
#include <wx/aui/framemanager.h>
#include <wx/regex.h>
#include <wx/treectrl.h>

#include "DesktopInput.h"
#include "DragWatch.h"
#include "app/worker/WorkerHost.h"
#include "browsers/panes/BrowserPane.h"
#include "browsers/views/DepositView.h"
#include "program/panes/BrowserPanes.h"

// The toolbar above a view in its pane.
inline wxAuiToolBar& ToolBarOf(wxWindow& view)
{
    auto* pane = dynamic_cast<CBrowserPane*>(view.GetParent());
    EXPECT_NE(pane, nullptr);
    return *pane->GetToolBar();
}

// The folder and deposit panes' column gets `width` pixels, as a drag of its sash would give it.
inline void WidenFirstColumn(int width)
{
    wxAuiManager& docking = *wxAuiManager::GetManager(GetDepositView(App())->GetParent());
    wxString perspective = docking.SavePerspective();
    wxRegEx("dock_size\\(4,1,0\\)=[0-9]+").Replace(&perspective, wxString::Format("dock_size(4,1,0)=%d", width));
    docking.LoadPerspective(perspective);
    Settle();
}

// The pointer rests on a button (its tooltip shows), then clicks it; `then` are more xdotool commands (a key
// in the menu that opens, say).
inline bool ClickTool(wxAuiToolBar& bar, int id, const std::string& then = "")
{
    const wxRect box = bar.GetToolRect(id);
    if (box.IsEmpty()) return false;
    const wxPoint at = bar.ClientToScreen(wxPoint(box.x + box.width / 3, box.y + box.height / 2));
    const std::string move = "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y);
    if (!Xdotool(move + " sleep 0.1 mousemove_relative 1 0 sleep 0.3")) return false;
    EXPECT_EQ(bar.GetToolTipText(), bar.FindTool(id)->GetShortHelp()) << id;
    EXPECT_FALSE(bar.GetToolTipText().empty()) << id;
    return Xdotool("click 1" + (then.empty() ? "" : " sleep 0.5 " + then));
}

inline wxTreeItemId NodeLabelled(wxTreeCtrl& tree, const wxString& label)
{
    for (wxTreeItemId item = tree.GetFirstVisibleItem(); item.IsOk(); item = tree.GetNextVisible(item))
        if (tree.GetItemText(item) == label) return item;
    return {};
}

// The screen point in the middle of a tree node's label.
inline wxPoint NodePoint(wxTreeCtrl& tree, const wxTreeItemId& item)
{
    wxRect box;
    EXPECT_TRUE(tree.GetBoundingRect(item, box, true));
    return tree.ClientToScreen(wxPoint(box.x + box.width / 2, box.y + box.height / 2));
}

inline std::string MoveTo(const wxPoint& at) { return "mousemove " + std::to_string(at.x) + " " + std::to_string(at.y); }

// Waits until no worker runs and the progress bar's tail of the last run is over: the tail ends in a broadcast
// that refills every list, and a refill forgets a press on a row, so a drag pressed under it never begins.
inline void WaitForRunsAndTheirRefills()
{
    EXPECT_TRUE(PumpUntil([] { return !App().Worker().IsBusy() && !App().Worker().ProgressPending(); }))
        << "a worker's run or its progress tail did not end";
    Settle();  // the refills the broadcast queued
}

// xdotool steps for a drag (XdotoolSteps): a press at `from`, eight steps to `node` of `tree`, small moves over it
// (with Shift held, for a move, when `shift`), and the release once the tree has heard of a point on the node and
// the source has its answer (DragWatch). The pauses are the least time a hand takes between steps: on an idle
// machine the steps would otherwise reach the list faster than its drag detection looks.
inline std::vector<InputStep> DragSteps(const wxPoint& from, wxTreeCtrl& tree, const wxTreeItemId& node, bool shift)
{
    const wxPoint to = NodePoint(tree, node);
    std::vector<InputStep> steps{MoveTo(from), "sleep 0.2 mousedown 1"};
    for (int step = 1; step <= 8; ++step) steps.push_back("sleep 0.05 " + MoveTo(from + (to - from) * step / 8));
    if (shift) steps.push_back("keydown shift");
    for (int step = 0; step < 4; ++step)
        steps.push_back(std::string("sleep 0.05 mousemove_relative -- ") + (step % 2 ? "-2 0" : "2 0"));
    auto watch = std::make_shared<DragWatch>(tree, node);
    steps.push_back(InputStep("mouseup 1", [watch] { return watch->ReadyToRelease(); }, [watch] { return watch->Describe(); }));
    if (shift) steps.push_back("keyup shift");
    return steps;
}
