/*
 * Gathers size, write time and attributes of both sides of a name collision and hands them to the
 * question object, whose answer goes back unchanged. The incoming side comes from the disk or from
 * a deposit's details, the existing side from the archive's item details. Folders are asked about
 * by path alone.
 */
#include "app/deposits/ReplaceQuestions.h"

#include <sys/stat.h>

#include "app/deposits/DepositRecords.h"
#include "engine/base/ArchiveTime.h"
#include "engine/base/WideString.h"
#include "engine/fs/ArchiveFileSystem.h"

namespace {

ReplaceSide ExistingSide(ArchiveFileSystem& fs, std::u16string_view archivePath) {
  ReplaceSide side;
  side.iconPath = std::u16string(archivePath);
  // `known` is set only when there is a detail record; without one the question is still asked,
  // with the path alone.
  if (std::unique_ptr<ItemDetailRecord> record = fs.GetItemDetail(archivePath)) {
    side.known = true;
    side.size = record->Size();
    side.lastWrite = record->LastWriteTime();
    side.attributes = record->Attributes();
  }
  return side;
}

// Strips trailing separators, so `\a\b\` becomes `\a\b`; an empty path or one of separators alone
// becomes the root.
std::u16string TrimmedFolderPath(std::u16string_view path) {
  while (!path.empty() && (path.back() == u'\\' || path.back() == u'/')) path.remove_suffix(1);
  return path.empty() ? std::u16string(u"\\") : std::u16string(path);
}

}  // namespace

int ConfirmDepositReplaceFromDisk(ArchiveFileSystem& fs, DepositQuestions& questions, const std::string& diskPath,
                                  std::u16string_view archivePath, bool& all) {
  const std::u16string wide = Utf8ToUtf16(diskPath);
  ReplaceSide incoming;
  incoming.iconPath = wide;
  incoming.attributes = kArchiveBitAttribute;
  struct stat st {};
  // lstat describes a symbolic link itself, not its target. A failure does not stop the question.
  if (::lstat(diskPath.c_str(), &st) == 0) {
    incoming.known = true;
    incoming.size = static_cast<uint64_t>(st.st_size);
    incoming.lastWrite = ArchiveTimeFromUnix(st.st_mtime);
    // Read-only means here that the owner's write bit is missing, whoever runs the program.
    if (!(st.st_mode & S_IWUSR)) incoming.attributes |= kReadOnlyAttribute;
  }
  return questions.ConfirmDepositReplace(FileNamePart(wide), incoming, ExistingSide(fs, archivePath), all);
}

int ConfirmDepositReplace(ArchiveFileSystem& fs, DepositQuestions& questions, std::u16string_view archivePath,
                          const DepositInfo& incoming, bool& all) {
  ReplaceSide side;
  side.known = true;
  side.size = incoming.size;
  side.lastWrite = incoming.lastWrite;
  side.iconPath = std::u16string(archivePath);
  side.attributes = incoming.attributes;
  return questions.ConfirmDepositReplace(incoming.name, side, ExistingSide(fs, archivePath), all);
}

int ConfirmFolderReplace(DepositQuestions& questions, std::u16string_view path, bool& all) {
  return questions.ConfirmFolderReplace(TrimmedFolderPath(path), false, all);
}

