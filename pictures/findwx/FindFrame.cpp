/*
 * Runs a search on the worker and brings its outcome to the output pane. FindAll starts the
 * operation, its follow-up calls Finish to fill the tab and the stepper, and FindNext and
 * FindPrevious then move through the hits by SelectResult. The state is shared with the follow-up,
 * which looks there whether the frame still exists before it touches it.
 */
#include "pictures/findwx/FindFrame.h"

#include <wx/aui/auibook.h>

#include "app/deposits/wx/ImportWaitBox.h"
#include "app/worker/WorkerHost.h"
#include "pictures/find/FindOutputLines.h"
#include "pictures/findwx/FindHost.h"
#include "platform/LanguageLibrary.h"
#include "platform/wx/ResourceText.h"
#include "resources/resource.h"

namespace {

// The returned index is kept for the hit, and SelectResult later uses it to find the line again.
int AddLine(COutputWnd& output, COutputWnd::Tab tab, const FindResult& line) {
  switch (tab) {
    case COutputWnd::kFindPictureTab:
      return output.AddFindPictureResult(line.folderPath, line.depositName, line.shownText);
    case COutputWnd::kFindXmpTab: return output.AddFindXmpResult(line.folderPath, line.depositName, line.shownText);
    default: return output.AddFindDepositResult(line.folderPath, line.depositName, line.shownText);
  }
}

FindLineTexts LoadLineTexts() {
  return {LoadResourceText(IDS_DEPOSIT_NOT_FOUND), LoadResourceText(IDS_FIND_CANCELLED),
          LoadResourceText(IDS_FIND_LIMIT_HITS), LoadResourceText(IDS_FIND_UNREADABLE)};
}

}  // namespace

CFindFrame::CFindFrame(IFindHost& host, COutputWnd::Tab tab, Collect collect)
    : m_host(host), m_tab(tab), m_collect(std::move(collect)) {}

CFindFrame::~CFindFrame() {
  // The follow-up holds its own reference to the state, so it still reads this flag after the
  // frame has gone. Setting box to null below keeps it from destroying the box a second time.
  m_state->alive = false;
  if (m_state->searching) m_host.Worker().RequestStop();
  if (m_state->box) {
    m_state->box->Destroy();
    m_state->box = nullptr;
  }
}

void CFindFrame::FindAll(const FindQuery& query) {
  if (m_state->searching) return;
  WorkerHost& worker = m_host.Worker();
  if (worker.IsBusy()) {
    m_host.ShowBusy();
    return;
  }
  // The old hits go before the new search starts, so if it finds nothing to step through, Find
  // Next searches again rather than walking through stale hits.
  m_state->stepper.Clear();
  if (query.text.empty()) return;
  auto outcome = std::make_shared<FindOutcome>();
  // The operation works on copies of the collector and the query and does not capture this, so the
  // frame may go while it runs. The archive is held by reference and must outlast the run.
  worker.SetOperation(kOpFind, [collect = m_collect, query, outcome, &fs = m_host.Archive()](WorkerContext& ctx) {
    *outcome = collect(fs, query, ctx.stop);
    return true;
  });
  // The box and the flag are set before Start, so the follow-up finds them in place however soon
  // it runs.
  m_state->box = CImportWaitBox::Show(IDS_FINDING, m_host.MainWindow(), [&worker] { worker.RequestStop(); });
  m_state->searching = true;
  const bool started = worker.Start(kOpFind, [this, state = m_state, outcome] {
    if (state->box) state->box->Destroy();
    state->box = nullptr;
    state->searching = false;
    if (state->alive) Finish(*outcome);
  });
  // Without a start no follow-up comes to reset the state; a flag left set would make each later
  // FindAll return at its first test.
  if (!started) {
    if (m_state->box) m_state->box->Destroy();
    m_state->box = nullptr;
    m_state->searching = false;
    m_host.ShowBusy();
  }
}

void CFindFrame::Finish(const FindOutcome& outcome) {
  const FindOutputLines lines = MakeFindOutputLines(outcome, LoadLineTexts());
  if (lines.hits.empty()) return;  // the search did not run
  COutputWnd* output = m_host.Output();
  std::vector<int> indexes;
  // There is one index for each hit, with -1 where no pane took the line, so hits and indexes stay
  // in step.
  for (const FindResult& hit : lines.hits) indexes.push_back(output ? AddLine(*output, m_tab, hit) : -1);
  // Notes are added after the hits and are not given to the stepper, so stepping passes over them.
  if (output)
    for (const FindResult& note : lines.notes) AddLine(*output, m_tab, note);
  m_state->stepper.SetHits(lines.hits, std::move(indexes));
  if (output && output->GetTabCtrl()) {
    output->GetTabCtrl()->SetSelection(m_tab);
    m_host.ShowOutputPane();
  }
}

void CFindFrame::FindNext(const FindQuery& query) {
  if (m_state->stepper.Empty()) {
    FindAll(query);
    return;
  }
  SelectResult(m_state->stepper.Next());
}

void CFindFrame::FindPrevious(const FindQuery& query) {
  if (m_state->stepper.Empty()) {
    FindAll(query);
    return;
  }
  SelectResult(m_state->stepper.Previous());
}

void CFindFrame::SelectResult(int index) {
  const CFindStepper& hits = m_state->stepper;
  if (index < 0 || size_t(index) >= hits.Count()) return;
  COutputWnd* output = m_host.Output();
  if (output && output->GetTabCtrl()) {
    output->GetTabCtrl()->SetSelection(m_tab);
    if (COutputList* list = output->GetList(m_tab)) {
      const int line = hits.LineOf(index);
      // Lines removed from the list since (Clear, Clear All) leave nothing to select.
      if (line >= 0 && unsigned(line) < list->GetCount()) {
        list->DeselectAll();
        list->SetSelection(line);
        list->EnsureVisible(line);
        list->SetFocus();
      }
    }
  }
  // Reached even when no line could be selected: the deposit is shown although its line was
  // cleared. A hit without a folder path has no deposit to show.
  const FindResult& hit = hits.Hit(size_t(index));
  if (!hit.folderPath.empty()) m_host.ShowDeposit(hit);
}
