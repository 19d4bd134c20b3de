/*
 * Copies a disk file or a whole folder tree into an archive folder, using a stack of pending
 * folders instead of recursion. Add stores the top entry, then takes folders off the stack and
 * hands each sorted name to AddEntry, which examines it, gets its name from ArchiveName and stores
 * it. An entry that fails is noted in the report and the run goes on; false travels up only when
 * onStored asks to stop. The report and the names in topTaken_ carry over from one Add to the
 * next.
 */
#include "engine/fs/DiskTreeAdder.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "engine/base/ArchiveTime.h"
#include "engine/base/LastError.h"
#include "engine/fs/ArchiveFileSystem.h"
#include "engine/fs/ItemName.h"

namespace {

constexpr uint8_t kArchiveAttribute = 0x20;

// Reads the last error when called, so call it right after the failing step, before another engine
// call can change that error.
std::string ErrorText(const char* what, const std::function<std::string()>& describe) {
  return std::string(what) + " (" + (describe ? describe() : "error " + std::to_string(GetLastErrorId())) + ")";
}

DepositInfo InfoOf(const std::string& disk, const struct stat& st, uint8_t attributes) {
  DepositInfo info;
  info.path = Utf8ToUtf16(disk);
  // For a folder st_size measures the directory's own disk entry, not its content, so it counts as
  // 0.
  info.size = S_ISREG(st.st_mode) ? static_cast<uint64_t>(st.st_size) : 0;
  info.attributes = attributes;
  info.creation = info.lastWrite = ArchiveTimeFromTimespec(st.st_mtim);
  info.lastAccess = ArchiveTimeFromTimespec(st.st_atim);
  info.diskDevice = static_cast<uint64_t>(st.st_dev);
  info.diskInode = static_cast<uint64_t>(st.st_ino);
  return info;
}

}  // namespace

void DiskTreeAdder::Skip(const std::string& disk, std::string why) {
  report.skipped.push_back({PrintableName(disk), std::move(why)});
}

std::u16string DiskTreeAdder::ArchiveName(const std::string& disk, const std::string& name,
                                          const std::u16string& folder, bool isFolder, TakenNames& taken) {
  if (!IsUtf8Text(name)) {
    Skip(disk, "the name is not valid UTF-8");
    return {};
  }
  const std::u16string wide = Utf8ToUtf16(name);
  if (const char* problem = ItemNameProblem(wide)) {
    Skip(disk, problem);
    return {};
  }
  // Insertion fails when the set holds the name in any letter case: "a.txt" after "A.txt". Names
  // the archive held before the run are not in the set.
  if (taken.insert(wide).second) return wide;
  // Only the letter case tells it from a name given in this folder during this run: it takes a free name
  // rather than replacing the other.
  std::u16string extension = isFolder ? std::u16string() : FileExtension(wide);
  // An extension that is the whole name would leave an empty stem, so the whole name serves as the
  // stem.
  if (extension.size() == wide.size()) extension.clear();
  const std::u16string stem = wide.substr(0, wide.size() - extension.size());
  const std::u16string unique =
      fs_.MakeUniqueName(std::u16string_view(stem), std::u16string_view(extension), std::u16string_view(folder),
                         std::nullopt, true);
  // The free name is recorded too, so a later disk entry spelled the same is renamed in turn.
  if (!ValidateItemName(unique) || !taken.insert(unique).second) {
    Skip(disk, "another name in its folder differs only in letter case, and no free name is left");
    return {};
  }
  report.renamed.push_back({PrintableName(disk), "stored as \"" + Utf16ToUtf8(unique) +
                                                         "\": another name in its folder differs only in letter case"});
  return unique;
}

bool DiskTreeAdder::AddEntry(const std::string& disk, const std::string& name, const std::u16string& folder,
                             TakenNames& taken, std::vector<Pending>& subfolders) {
  struct stat st {};
  // lstat describes a link itself; stat would describe its target, and the link test below would
  // never match.
  if (::lstat(disk.c_str(), &st) != 0) {
    Skip(disk, std::string("cannot be examined: ") + std::strerror(errno));
    return true;
  }
  if (S_ISLNK(st.st_mode)) {
    ++report.links;
    Skip(disk, "a symbolic link, not followed");
    return true;
  }
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    Skip(disk, "neither a file nor a folder");
    return true;
  }
  const bool isFolder = S_ISDIR(st.st_mode);
  // A folder that cannot be listed is left out: stored empty it would pass for a copy of it.
  if (isFolder) {
    DIR* dir = ::opendir(disk.c_str());
    if (!dir) {
      Skip(disk, std::string("the folder cannot be read: ") + std::strerror(errno) + "; it is left out");
      return true;
    }
    ::closedir(dir);
  }
  const std::u16string stored = ArchiveName(disk, name, folder, isFolder, taken);
  if (stored.empty()) return true;
  const std::u16string path = folder + stored;
  if (isFolder) {
    // The trailing separator matters: CreateFolder takes "\A\B" as a file path and would make only
    // "\A". A folder already there counts as success, so its content is merged.
    if (!fs_.CreateFolder(path + u"\\")) {
      Skip(disk, ErrorText("the folder cannot be made in the archive; nothing below it is stored", describeError));
      return true;
    }
    fs_.SetItemDetail(path, InfoOf(disk, st, kFolderAttribute));
    ++report.folders;
    subfolders.push_back({disk, path + u"\\"});
    return true;
  }
  const DepositInfo info = InfoOf(disk, st, kArchiveAttribute);
  if (!fs_.AddFileAt(path, info)) {
    Skip(disk, ErrorText("cannot be read or stored", describeError));
    return true;
  }
  ++report.files;
  // The size is the one lstat gave before the file was read.
  report.bytes += info.size;
  return !onStored || onStored(path);
}

bool DiskTreeAdder::Add(const std::string& diskPath, const std::u16string& folder) {
  // With a trailing slash lstat would follow a link to a folder, and the name cut out below would
  // be empty: "/d/a/" becomes "/d/a", named "a".
  std::string top = diskPath;
  while (top.size() > 1 && top.back() == '/') top.pop_back();
  std::vector<Pending> pending;
  if (!AddEntry(top, top.substr(top.find_last_of('/') + 1), folder, topTaken_[folder], pending)) return false;
  // Depth first without recursion; a folder's entries are taken in byte order, so the run is repeatable.
  while (!pending.empty()) {
    const Pending current = std::move(pending.back());
    pending.pop_back();
    DIR* dir = ::opendir(current.disk.c_str());
    if (!dir) {
      Skip(current.disk, std::string("the folder cannot be read: ") + std::strerror(errno));
      continue;
    }
    std::vector<std::string> names;
    while (const dirent* e = ::readdir(dir)) {
      if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) names.emplace_back(e->d_name);
    }
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    TakenNames taken;
    std::vector<Pending> subfolders;
    for (const std::string& name : names) {
      if (!AddEntry(current.disk + "/" + name, name, current.folder, taken, subfolders)) return false;
    }
    // A finished folder's details go back to its deposit and leave the cache: a large tree's records are
    // not all held until the end.
    fs_.TrimFolderDetailCache();
    // Pushed in reverse because the stack is taken from the back: with subfolders a and b, a and
    // everything below it is stored before b.
    pending.insert(pending.end(), subfolders.rbegin(), subfolders.rend());
  }
  return true;
}
