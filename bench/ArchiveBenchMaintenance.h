#pragma once
// archive_bench's maintenance commands:
//   check ARCHIVE [--password P]      the open-time checks; one line per finding, exit status 1 when any
//   defrag ARCHIVE [--password P]     defragmentation, with the fragmentation before and after
//   passwd ARCHIVE --password OLD --new-password NEW   (an empty value for no password)
#include <cstdio>
#include <string>
#include <map>
#include <set>
#include <vector>

#include "bench/ErrorText.h"
#include "bench/JournalNotice.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"
#include "engine/maintenance/ConsistencyChecks.h"
#include "engine/maintenance/Fragmentation.h"
#include "engine/volume/PasswordNormalize.h"

inline constexpr char kMaintenanceUsage[] =
    "  check ARCHIVE [--password P]                   cross links, shared folder listings, broken chains,\n"
    "                                                 sizes past their chains, short item details, unusable\n"
    "                                                 names, lost clusters;\n"
    "                                                 one line each, exit status 1 when any is found\n"
    "  defrag ARCHIVE [--password P]                  defragmentation, fragmentation before and after\n"
    "  passwd ARCHIVE --password OLD --new-password NEW   new password (an empty value for none)\n";

namespace archive_bench {

inline int MaintenanceFailed(const char* what) {
  std::fprintf(stderr, "archive_bench: %s failed (%s)\n", what, FailureText(what).c_str());
  return 1;
}

inline void PrintFragmentation(const char* when, const FragmentationStats& s) {
  std::printf("%s: %u fragments (%llu bytes), %u gaps (%llu bytes), %llu bytes allocated\n", when, s.fragmentCount,
              static_cast<unsigned long long>(s.fragmentedBytes), s.gapCount,
              static_cast<unsigned long long>(s.gapBytes), static_cast<unsigned long long>(s.allocatedBytes));
}

// The damage the open-time checks find (cross links, shared folder listings, broken entries), one line each on
// `out`; their count, or -1 when the checks cannot run.
inline int PrintDamage(ArchiveFileSystem& fs, FILE* out) {
  std::vector<CrossLinkRecord> crossLinks;
  std::vector<BadFolderRecord> badFolders;
  std::vector<EntryFinding> broken;
  if (!fs.CheckCrossLinks(crossLinks) || !fs.CheckFolderStructure(badFolders) || !fs.CheckEntries(broken)) return -1;
  for (const CrossLinkRecord& r : crossLinks) {
    if (r.loops) continue;  // the broken-entry line of that entry says where it loops and what is missing
    std::fprintf(out, "cross link: %s run %llu cluster %u\n", Utf16ToUtf8(r.path).c_str(),
                 static_cast<unsigned long long>(r.runIndex), r.cluster);
  }
  for (const BadFolderRecord& r : badFolders) {
    std::fprintf(out, "shared folder listing: %s%s\n", Utf16ToUtf8(r.parentPath).c_str(), Utf16ToUtf8(r.name).c_str());
  }
  for (const EntryFinding& f : broken) {
    std::fprintf(out, "broken entry: %s: %s\n", PrintableName(Utf16ToUtf8(f.path)).c_str(), f.problem.c_str());
  }
  return static_cast<int>(crossLinks.size() + badFolders.size() + broken.size());
}

// Per entry path, what the checks found wrong with it: the extract names it for an entry it cannot read, and
// leaves out a deposit whose chain runs on into clusters an earlier entry holds (its bytes from there are that
// entry's). The live tree is read again afterwards, as the checks leave it stale.
inline std::map<std::u16string, std::string> DamageByPath(ArchiveFileSystem& fs, std::set<std::u16string>& crossLinked) {
  std::map<std::u16string, std::string> reasons;
  std::vector<CrossLinkRecord> crossLinks;
  std::vector<EntryFinding> broken;
  if (fs.CheckEntries(broken)) {
    for (const EntryFinding& f : broken) reasons.emplace(f.path, f.problem);
  }
  if (fs.CheckCrossLinks(crossLinks)) {
    for (const CrossLinkRecord& r : crossLinks) {
      if (r.loops) continue;
      crossLinked.insert(r.path);
      reasons.emplace(r.path, "its chain runs into cluster " + std::to_string(r.cluster) +
                                  ", which an earlier entry holds (a cross link: open the archive in cofrix, which "
                                  "repairs it)");
    }
  }
  if (fs.treeStale && fs.RebuildFolderTree(fs.root)) fs.treeStale = false;
  return reasons;
}

// Before a command writes: a damaged archive is left as it is (a write could land on clusters that another entry
// holds), with what the checks found. False when refused.
inline bool RefuseDamaged(ArchiveFileSystem& fs, const char* command) {
  const int damage = PrintDamage(fs, stderr);
  if (damage == 0) return true;
  if (damage < 0) {
    std::fprintf(stderr, "archive_bench: %s refused: the archive cannot be checked (%s)\n", command,
                 LastErrorText().c_str());
  } else {
    std::fprintf(stderr, "archive_bench: %s refused: the archive is damaged (%d findings above); nothing was "
                 "written. Open it in cofrix, which repairs it, or extract what it holds.\n", command, damage);
  }
  return false;
}

// The exit status of a maintenance command, or -1 when `command` is none of them. `args` are the arguments
// after ARCHIVE that the caller did not take itself.
inline int RunMaintenanceCommand(ArchiveFileSystem& fs, const std::string& command, const std::string& archive,
                                 const std::string& password, const std::vector<std::string>& args) {
  if (command != "check" && command != "defrag" && command != "passwd") return -1;
  std::string newPassword;
  bool haveNew = false;
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--new-password" && i + 1 < args.size()) {
      newPassword = args[++i];
      haveNew = true;
    } else {
      std::fprintf(stderr, "archive_bench: unexpected argument %s\n", args[i].c_str());
      return 2;
    }
  }
  if (command == "passwd" && !haveNew) {
    std::fputs("archive_bench: passwd needs --new-password NEW\n", stderr);
    return 2;
  }
  if (!fs.Open(Utf8ToUtf16(archive), NormalizePassword(Utf8ToUtf16(password)))) return MaintenanceFailed("open");
  ReportJournalNotice(fs, archive);

  int status = 0;
  if (command == "check") {
    std::vector<uint32_t> lost;
    const int damage = PrintDamage(fs, stdout);
    if (damage < 0) return MaintenanceFailed("check");
    std::vector<std::string> kept;
    const bool lostChecked = fs.FindLostClusters(lost, &kept);
    for (uint32_t c : lost) std::printf("lost cluster: %u\n", c);
    if (!lostChecked) {
      std::printf("lost clusters kept, none may be freed (%s)\n", LastErrorText().c_str());
      for (const std::string& why : kept) std::printf("kept: %s\n", PrintableName(why).c_str());
    }
    status = damage == 0 && lost.empty() && lostChecked ? 0 : 1;
  } else if (command == "defrag") {
    if (!RefuseDamaged(fs, "defrag")) return 1;
    FragmentationStats before, after;
    fs.ComputeFragmentation(before);
    PrintFragmentation("before", before);
    if (!fs.Defragment()) return MaintenanceFailed("defrag");
    fs.ComputeFragmentation(after);
    PrintFragmentation("after", after);
  } else if (!fs.ChangePassword(NormalizePassword(Utf8ToUtf16(newPassword)))) {
    return MaintenanceFailed("passwd");
  }
  if (!fs.Close()) return MaintenanceFailed("close");
  return status;
}

}  // namespace archive_bench
