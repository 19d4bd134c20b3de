#pragma once
// The lines a Find All hands to the output pane: its hits, or the one not-found line; then, outside the hit
// list, a line for each thing that kept the search from looking everywhere.
#include <string>
#include <vector>

#include "pictures/find/FindOutcome.h"

struct FindLineTexts {
  std::u16string notFound;    // "Deposit not found !"
  std::u16string cancelled;   // the search was stopped
  std::u16string limitHits;   // "%1" texts the regular expression gave up on
  std::u16string unreadable;  // "%1" deposits that could not be read
};

struct FindOutputLines {
  std::vector<FindResult> hits;   // the steppable lines: the hits or the not-found line
  std::vector<FindResult> notes;  // lines without a deposit
};

// Nothing at all for a search that did not run (outcome.failed).
FindOutputLines MakeFindOutputLines(const FindOutcome& outcome, const FindLineTexts& texts);
