/*
 * Builds one FindQuery from the command line, runs one of three collectors on the opened archive
 * and prints the result. Arguments are checked before the archive is opened, so a usage error does
 * not touch it. Hit lines go to stdout, while errors, warnings and the closing count go to stderr,
 * so the hits can be piped on their own.
 */
#pragma once
// archive_bench's find command: the find dialogs' searches from the command line, printing the lines the
// output pane would show.
//   find ARCHIVE TEXT [--scope deposits|tags|categories] [--picture] [--xmp] [--case] [--word] [--regex]
//        [--wildcard] [--from YYYY-MM-DD --to YYYY-MM-DD] [--password P]
#include <exempi/xmp.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/ErrorText.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ArchiveTagsAndCategories.h"
#include "pictures/find/FindCollectors.h"

inline constexpr char kFindUsage[] =
    "  find ARCHIVE TEXT [--scope deposits|tags|categories] [--picture] [--xmp] [--case] [--word] [--regex]\n"
    "       [--wildcard] [--from YYYY-MM-DD --to YYYY-MM-DD] [--password P]\n"
    "                      the find dialogs' search: Find Deposit in the scope (default deposits), Find\n"
    "                      Picture (--picture: every EXIF and IPTC field) or Find XMP (--xmp: every\n"
    "                      property), within the whole local days from..to; one hit line a line, exit\n"
    "                      status 0 with hits, 1 without, 2 on an error\n";

namespace archive_bench {

// The %c catches anything after the day: "2024-05-01" converts 3 items and passes, "2024-05-01x"
// converts 4 and is refused. Leading zeros are not required. `out` may have been written even when
// the result is false.
inline bool ParseLocalDate(const std::string& text, LocalDate& out) {
  char end = 0;
  if (std::sscanf(text.c_str(), "%d-%d-%d%c", &out.year, &out.month, &out.day, &end) != 3) return false;
  return out.month >= 1 && out.month <= 12 && out.day >= 1 && out.day <= 31 && out.year >= 1970;
}

// The exit status; `hits` counts the lines printed. `args` are the arguments after ARCHIVE.
inline int RunFindCommand(ArchiveFileSystem& fs, const std::string& archive, const std::string& keyBytes,
                          const std::vector<std::string>& args, uint64_t& hits) {
  FindQuery query;
  // Find Deposit unless an option says otherwise; when both --picture and --xmp are given, the
  // later one wins.
  enum { kDeposit, kPicture, kXmp } dialog = kDeposit;
  bool haveText = false, haveFrom = false, haveTo = false;
  LocalDate from, to;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool hasValue = i + 1 < args.size();
    if (a == "--scope" && hasValue) {
      // Taking the value moves `i` on, so the loop does not see it again as an argument of its
      // own.
      const std::string& scope = args[++i];
      if (scope == "deposits") query.scope = kFindScopeDeposits;
      else if (scope == "tags") query.scope = kFindScopeTags;
      else if (scope == "categories") query.scope = kFindScopeCategories;
      else return std::fprintf(stderr, "archive_bench: unknown scope %s\n", scope.c_str()), 2;
    } else if (a == "--picture") {
      dialog = kPicture;
      // There is no option to pick single fields, so the search covers them all.
      query.pictureFields.fill(true);
    } else if (a == "--xmp") {
      dialog = kXmp;
      query.xmpProperties.fill(true);
    } else if (a == "--case") {
      query.options.caseSensitive = true;
    } else if (a == "--word") {
      query.options.wholeWord = true;
    } else if (a == "--regex") {
      query.options.regularExpression = true;
    } else if (a == "--wildcard") {
      query.options.dosWildcard = true;
    } else if (a == "--from" && hasValue) {
      // The comma operator prints the message and then returns 2, whatever fputs gave; the other
      // error returns work the same way.
      if (!(haveFrom = ParseLocalDate(args[++i], from))) return std::fputs("archive_bench: --from YYYY-MM-DD\n", stderr), 2;
    } else if (a == "--to" && hasValue) {
      if (!(haveTo = ParseLocalDate(args[++i], to))) return std::fputs("archive_bench: --to YYYY-MM-DD\n", stderr), 2;
    } else if (!haveText) {
      // The first argument that matches no option is the search text and a second one is an error,
      // so a text with spaces must be quoted in the shell.
      query.text = Utf8ToUtf16(a);
      haveText = true;
    } else {
      return std::fprintf(stderr, "archive_bench: unexpected argument %s\n", a.c_str()), 2;
    }
  }
  // A period needs both ends, so one date without the other gets the usage text. With neither, the
  // query's period is left as it was constructed.
  if (!haveText || haveFrom != haveTo) return std::fputs(kFindUsage, stderr), 2;
  if (haveFrom) query.period = WholeLocalDays(from, to);
  if (!fs.Open(Utf8ToUtf16(archive), keyBytes)) {
    std::fprintf(stderr, "archive_bench: open failed (%s)\n", LastErrorText().c_str());
    return 2;
  }
  LoadTagDeposit(fs);
  LoadCategoryDeposit(fs);
  // The toolkit is started for the XMP search alone and ended once its collector has returned.
  if (dialog == kXmp && !xmp_init()) return std::fputs("archive_bench: the XMP toolkit did not start\n", stderr), 2;
  // Constant and false, so a search from the command line runs to its end; the collectors take the
  // flag as a parameter.
  const std::atomic<bool> cancel{false};
  const FindOutcome outcome = dialog == kXmp       ? CollectXmpHits(fs, query, cancel)
                               : dialog == kPicture ? CollectPictureHits(fs, query, cancel)
                                                    : CollectDepositHits(fs, query, cancel);
  if (dialog == kXmp) xmp_terminate();
  fs.Close();
  // A failed search prints no hit lines, so a partial list is not mistaken for a full one.
  if (outcome.failed) return std::fputs("archive_bench: the archive's tree could not be searched\n", stderr), 2;
  for (const FindResult& hit : outcome.hits) std::printf("%s\n", Utf16ToUtf8(hit.shownText).c_str());
  // Set only after a search that succeeded; on the error returns the caller's value is unchanged.
  hits = outcome.hits.size();
  // This warning and the next leave the exit status alone, which depends on the hits only.
  if (outcome.limitHits)
    std::fprintf(stderr, "find: the regular expression gave up on %llu texts at its limits (counted as no match)\n",
                 static_cast<unsigned long long>(outcome.limitHits));
  if (outcome.unreadable)
    std::fprintf(stderr, "find: %llu deposits could not be read or parsed; only their paths were tested\n",
                 static_cast<unsigned long long>(outcome.unreadable));
  std::fprintf(stderr, "find: %llu hits of %llu entries looked at\n", static_cast<unsigned long long>(hits),
               static_cast<unsigned long long>(outcome.examined));
  // Follows grep's convention: 0 with hits, 1 without, and 2 for the errors above.
  return hits ? 0 : 1;
}

}  // namespace archive_bench
