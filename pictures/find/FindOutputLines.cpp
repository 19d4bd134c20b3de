/*
 * Turns a search's outcome into output lines; a search cancelled before its first hit gives both
 * the not-found line and the cancelled note.
 */
#include "pictures/find/FindOutputLines.h"

#include "platform/MessageFormat.h"

FindOutputLines MakeFindOutputLines(const FindOutcome& outcome, const FindLineTexts& texts) {
  FindOutputLines lines;
  if (outcome.failed) return lines;
  lines.hits = outcome.hits;
  // Only the shown text is set, so folder and name stay empty.
  if (lines.hits.empty()) lines.hits.push_back({{}, {}, texts.notFound});
  if (outcome.cancelled) lines.notes.push_back({{}, {}, texts.cancelled});
  if (outcome.limitHits) lines.notes.push_back({{}, {}, FormatMessageText(texts.limitHits, {outcome.limitHits})});
  if (outcome.unreadable) lines.notes.push_back({{}, {}, FormatMessageText(texts.unreadable, {outcome.unreadable})});
  return lines;
}
