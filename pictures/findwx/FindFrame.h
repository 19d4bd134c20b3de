#pragma once
// The behaviour the three find dialogs share: Find All on the worker behind a please-wait box whose Cancel
// stops it, the hits handed to the dialog's tab of the output pane, and Find Next / Find Previous stepping
// through them with wrap-around, each step selecting the hit's line and showing its deposit.
#include <atomic>
#include <functional>
#include <memory>

#include "browsers/output/wx/OutputWnd.h"
#include "pictures/find/FindOutcome.h"
#include "pictures/find/FindQuery.h"
#include "pictures/find/FindStepper.h"

class IFindHost;
class CImportWaitBox;
class ArchiveFileSystem;

class CFindFrame {
 public:
  using Collect = std::function<FindOutcome(ArchiveFileSystem&, const FindQuery&, const std::atomic<bool>&)>;

  CFindFrame(IFindHost& host, COutputWnd::Tab tab, Collect collect);
  // A search still running is asked to stop; its result then goes nowhere.
  ~CFindFrame();
  CFindFrame(const CFindFrame&) = delete;
  CFindFrame& operator=(const CFindFrame&) = delete;

  // Find All with the query the dialog read from its controls; an empty find text only empties the hit list.
  void FindAll(const FindQuery& query);
  // With no hits these run Find All (and select nothing).
  void FindNext(const FindQuery& query);
  void FindPrevious(const FindQuery& query);
  // Selects the hit's line in the dialog's tab and shows its deposit; nothing for an index outside the list.
  void SelectResult(int index);

  bool IsSearching() const { return m_state->searching; }
  const CFindStepper& Hits() const { return m_state->stepper; }

 private:
  // Shared with the worker's follow-up, which may run after the dialog has gone.
  struct State {
    CFindStepper stepper;
    bool searching = false;
    bool alive = true;
    CImportWaitBox* box = nullptr;
  };
  void Finish(const FindOutcome& outcome);

  IFindHost& m_host;
  COutputWnd::Tab m_tab;
  Collect m_collect;
  std::shared_ptr<State> m_state = std::make_shared<State>();
};
