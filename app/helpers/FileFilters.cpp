/*
 * Builds the filter text of file dialogs from a table of picture types and tests names against
 * extension lists. Both split their ";"-separated patterns with ForEachToken.
 */
#include "app/helpers/FileFilters.h"

#include <algorithm>

#include "app/text/WildcardMatch.h"

namespace {

std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && (text.front() == u' ' || text.front() == u'\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == u' ' || text.back() == u'\t')) text.remove_suffix(1);
  return text;
}

template <typename Visit>
void ForEachToken(std::u16string_view list, Visit visit) {
  size_t start = 0;
  // Empty tokens are skipped: "*.jpg;;*.png" gives two visits. After the last token `start`
  // becomes size + 1, which ends the loop.
  while (start <= list.size()) {
    size_t end = std::min(list.find(u';', start), list.size());
    if (end > start) visit(list.substr(start, end - start));
    start = end + 1;
  }
}

}  // namespace

void BuildDocTemplateFilter(FileDialogFilter& filter, std::u16string_view documentFileType,
                            std::span<const FileFilterRow> rows, bool openDialog) {
  // For other document types the filter is left exactly as the caller passed it.
  if (std::find(std::begin(kPictureDocumentTypes), std::end(kPictureDocumentTypes), documentFileType) ==
      std::end(kPictureDocumentTypes))
    return;
  filter.defaultExtension.clear();
  for (const FileFilterRow& row : rows) {
    if (!(openDialog ? row.readable : row.writable)) continue;
    if (!filter.filter.empty()) filter.filter += u'|';
    filter.filter += row.description;
    filter.filter += u'|';
    bool first = true;
    ForEachToken(row.extensions, [&](std::u16string_view pattern) {
      if (filter.defaultExtension.empty()) {
        size_t dot = pattern.find(u'.');
        // "*.jpg" has its dot at 1 and gives "jpg"; a pattern ending in its dot gives nothing, and
        // the next one is tried.
        if (dot != std::u16string_view::npos && dot + 1 < pattern.size()) {
          filter.defaultExtension = pattern.substr(dot + 1);
          // `entries` is raised only after the row, so here it is still this row's 0-based index,
          // also when the filter already had entries.
          filter.filterIndex = static_cast<int>(filter.entries);
        }
      }
      if (!first) filter.filter += u';';
      filter.filter += pattern;
      first = false;
    });
    ++filter.entries;
  }
}

bool MatchExtensionList(std::u16string_view name, std::u16string_view extensionList) {
  bool found = false;
  ForEachToken(extensionList, [&](std::u16string_view token) {
    // The visitor cannot stop the walk, so tokens after a match are passed over.
    if (found) return;
    size_t dot = token.rfind(u'.');
    std::u16string pattern = u"*";
    // Only the part from the last dot counts: "*.tar.gz " becomes "*.gz". Without a dot the
    // pattern stays "*".
    if (dot != std::u16string_view::npos) pattern += Trim(token.substr(dot));
    found = MatchWildcard(name, pattern, true);
  });
  return found;
}
