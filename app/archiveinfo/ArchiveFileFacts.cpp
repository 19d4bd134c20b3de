/*
 * Collects a file's size, times and attribute bits from the system and turns them into display
 * texts. ReadArchiveFileFacts does the system calls; FormatGeneralPage works only on the facts and
 * names it is given, so it never touches the file.
 */
#include "app/archiveinfo/ArchiveFileFacts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "app/properties/AttributeTexts.h"
#include "app/properties/PropertyTexts.h"
#include "engine/base/WideString.h"

namespace {
std::u16string TimeText(int64_t seconds) {
  // Times before 1970 have no text here, as the page's time format cannot take them.
  return seconds < 0 ? std::u16string() : FormatPropertyTime(static_cast<uint64_t>(seconds));
}
}  // namespace

bool ReadArchiveFileFacts(const std::string& path, ArchiveFileFacts& out) {
  struct statx sx {};
  if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &sx) != 0) return false;
  // Filled locally and copied at the end, so a failed statx leaves `out` as it was.
  ArchiveFileFacts facts;
  facts.size = sx.stx_size;
  if (sx.stx_mask & STATX_BTIME) facts.created = sx.stx_btime.tv_sec;
  facts.modified = sx.stx_mtime.tv_sec;
  facts.accessed = sx.stx_atime.tv_sec;
  // AT_EACCESS checks with the effective user and group ids, as opening the file would. A failure
  // of any kind counts as read-only.
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) facts.attributes |= 0x01;
  const size_t slash = path.find_last_of('/');
  // Looks at the first character of the file name: in "/home/a/.x" the last slash is at 7, so
  // position 8 is compared. Without a slash the name starts at 0.
  if (path.compare(slash == std::string::npos ? 0 : slash + 1, 1, ".") == 0) facts.attributes |= 0x02;
  // The archive bit asks for a backup; a file marked "no dump" asks for none.
  const bool noDump = (sx.stx_attributes_mask & STATX_ATTR_NODUMP) && (sx.stx_attributes & STATX_ATTR_NODUMP);
  if (!noDump) facts.attributes |= 0x20;
  out = facts;
  return true;
}

GeneralPageTexts FormatGeneralPage(std::u16string_view path, std::u16string_view typeName,
                                   const ArchiveFileFacts& facts) {
  GeneralPageTexts out;
  out.path = path;
  out.typeName = typeName;
  out.location = DirectoryPart(path);
  out.size = FormatByteSize(facts.size, 1);
  if (facts.created) out.created = TimeText(*facts.created);
  out.modified = TimeText(facts.modified);
  out.accessed = TimeText(facts.accessed);
  out.attributes = FormatAttributeNames(FormatAttributeLetters(facts.attributes & 0x7F));
  return out;
}
