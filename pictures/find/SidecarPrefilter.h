#pragma once
// Find XMP tests a sidecar's properties for the find text, so a packet whose bytes cannot hold that text
// anywhere cannot make a hit through its properties, and parsing it, most of the search's time, can be left
// out. What is looked for in the bytes (without case when it is ASCII) are runs of characters every match
// holds: the plain text itself; for a wildcard pattern the runs of one of its alternatives; for a regular
// expression its runs outside anything optional, when the expression keeps to literals, classes, groups and quantifiers
// (alternatives, escapes of letters and digits, and "(?" or "(*" constructs always parse, as does a pattern
// without such a run). The test answers "cannot" only where the parse cannot make the text
// out of anything else: a packet with references ("&"), markup that splits or adds text (comments, CDATA,
// declarations, instructions inside the packet), bytes that are not plain UTF-8 (a byte order mark, UTF-16,
// control characters, carriage returns, invalid sequences) is always parsed, and so is every packet for a
// text the reading of arrays could make ("; " between the items).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/text/TextMatcher.h"

class CSidecarPrefilter {
 public:
  CSidecarPrefilter(std::u16string_view findText, const MatchOptions& options);

  // False only when no property read from `packet` can contain the find text.
  bool MayContain(std::span<const uint8_t> packet) const;

 private:
  bool FindsText(std::string_view packet) const;
  // Adds the runs a hit holds, of which any that the bytes cannot be searched for exactly are left out; false
  // when that leaves none.
  bool AddAlternative(const std::vector<std::u16string>& runs);

  // In UTF-8, in lower case when ignoreCase_: a packet that holds every needle of one alternative may make a hit.
  std::vector<std::vector<std::string>> alternatives_;
  bool alwaysParse_ = false;
  bool ignoreCase_ = false;  // the needles are ASCII
};
