#pragma once
// What a collector found, and what kept it from looking everywhere.
#include <cstdint>
#include <vector>

#include "browsers/output/FindResult.h"

struct FindOutcome {
  std::vector<FindResult> hits;  // in the archive's order of full paths (tags: store order)
  // The tree or the category tree could not be had: the search did not run (no hits, no not-found line).
  bool failed = false;
  // The cancel flag stopped the search: `hits` holds what was found before.
  bool cancelled = false;
  // Texts that the regular expression gave up on at its limits; they count as no match.
  uint64_t limitHits = 0;
  // Deposits whose contents could not be read or parsed (sidecars, pictures); only their path was tested.
  uint64_t unreadable = 0;
  // The most bytes read of one deposit's contents (Find Picture: its metadata segments).
  uint64_t largestRead = 0;
  // Deposits looked at.
  uint64_t examined = 0;
};
