#pragma once
// Find XMP tests a sidecar's properties for the find text, so a packet whose bytes cannot hold that text
// anywhere cannot make a hit through its properties, and parsing it, most of the search's time, can be left
// out. Only a plain text is looked for in the bytes (without case when it is ASCII); regular expressions,
// wildcards and texts with the matcher's wildcard characters always parse. The test answers "cannot" only where the parse cannot make the text
// out of anything else: a packet with references ("&"), markup that splits or adds text (comments, CDATA,
// declarations, instructions inside the packet), bytes that are not plain UTF-8 (a byte order mark, UTF-16,
// control characters, carriage returns, invalid sequences) is always parsed, and so is every packet for a
// text the reading of arrays could make ("; " between the items).
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "app/text/TextMatcher.h"

class CSidecarPrefilter {
 public:
  CSidecarPrefilter(std::u16string_view findText, const MatchOptions& options);

  // False only when no property read from `packet` can contain the find text.
  bool MayContain(std::span<const uint8_t> packet) const;

 private:
  bool FindsText(std::string_view packet) const;

  std::string needle_;  // the find text in UTF-8
  bool alwaysParse_ = false;
  bool hasSpace_ = false;
  bool ignoreCase_ = false;  // the needle is ASCII, held in lower case  // a space may come from a tab or a line break in an attribute's value
};
