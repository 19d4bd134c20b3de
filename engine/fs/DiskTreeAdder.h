#pragma once
// Disk files and folders stored into an archive folder with everything below them. A disk entry the archive
// cannot hold under its own name is left out with its reason and the run goes on; names that differ only in
// letter case inside one disk folder stay apart (the later one takes a free name); symbolic links are not
// followed. The report says what was stored, renamed and left out.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/base/WideString.h"

class ArchiveFileSystem;

struct DiskAddNote {
  std::string diskPath;  // printable: bytes that are not UTF-8 or are control characters appear as \xNN
  std::string what;      // why it was left out, or the name it was stored under
};

struct DiskAddReport {
  uint64_t files = 0;
  uint64_t folders = 0;
  uint64_t bytes = 0;
  uint64_t links = 0;  // symbolic links met (each is among `skipped` too)
  std::vector<DiskAddNote> skipped;
  std::vector<DiskAddNote> renamed;
};

class DiskTreeAdder {
 public:
  explicit DiskTreeAdder(ArchiveFileSystem& fs) : fs_(fs) {}

  // Stores the disk file or folder at `diskPath` below the archive folder `folder` (one trailing "\").
  // False only when `onStored` asked to stop; everything left out is in the report.
  bool Add(const std::string& diskPath, const std::u16string& folder);

  // Called after each stored file with its archive path; returning false ends the run.
  std::function<bool(const std::u16string& archivePath)> onStored;
  // The last error in words for the report ("error N" when unset).
  std::function<std::string()> describeError;
  DiskAddReport report;

 private:
  struct Pending {
    std::string disk;
    std::u16string folder;
  };
  // Names given in one archive folder during this run, compared as the archive compares names.
  using TakenNames = std::set<std::u16string, NoCaseLess>;

  // The archive name for the disk name `name` below `folder`, or "" (with the reason noted) when it is left out.
  std::u16string ArchiveName(const std::string& disk, const std::string& name, const std::u16string& folder,
                             bool isFolder, TakenNames& taken);
  bool AddEntry(const std::string& disk, const std::string& name, const std::u16string& folder, TakenNames& taken,
                std::vector<Pending>& subfolders);
  void Skip(const std::string& disk, std::string why);

  ArchiveFileSystem& fs_;
  std::map<std::u16string, TakenNames> topTaken_;  // per target folder, over all calls of Add
};
