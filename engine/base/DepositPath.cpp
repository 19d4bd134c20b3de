/*
 * Takes a path apart into a folder, its segments and a leaf. The constructors choose a base and a
 * working folder and leave the rest to Split, which cuts the base off, puts the remainder below
 * the working folder and derives the other fields from folderPath. LeafName and ParentFolderPath
 * then read fileName and components, so their answers change once the components are cleared.
 * GetCwd replaces the process-wide default base, which affects only paths built afterwards.
 */
#include "engine/base/DepositPath.h"

#include "engine/base/WideString.h"

#include <cerrno>
#include <stdexcept>
#include <unistd.h>

std::u16string g_defaultDiskFolder = u"/";

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Disk paths here may mix "/" and "\", so the base is matched with both counted as the same separator.
bool StartsWithPath(std::u16string_view text, std::u16string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (text[i] == prefix[i]) continue;
    if (!IsSeparator(text[i]) || !IsSeparator(prefix[i])) return false;
  }
  return true;
}

std::u16string_view TrimBlanks(std::u16string_view text) {
  constexpr std::u16string_view blanks = u" \t\n";
  size_t first = text.find_first_not_of(blanks);
  // A working folder of blanks alone comes back empty, and Split turns that into the root "\".
  if (first == std::u16string_view::npos) return {};
  size_t last = text.find_last_not_of(blanks);
  return text.substr(first, last - first + 1);
}

}  // namespace

CDepositPath::CDepositPath(std::u16string_view path) { Split(path, u"\\", u"\\"); }

CDepositPath::CDepositPath(std::optional<std::u16string_view> path, int mode, std::optional<std::u16string_view> base,
                           std::optional<std::u16string_view> workingFolder) {
  if (!path) return;
  if (mode == kModeAbsolute) {
    Split(*path, CurrentDrive() + u"\\", u"\\");
  } else if (mode == kModeRelative) {
    std::u16string diskFolder = g_defaultDiskFolder;
    Split(*path, base ? *base : std::u16string_view(diskFolder),
          workingFolder ? TrimBlanks(*workingFolder) : std::u16string_view(u"\\"));
  }
}

std::u16string CDepositPath::CurrentDrive() { return {}; }

void CDepositPath::GetCwd() {
  std::string buffer(256, '\0');
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      if (errno == ENOMEM) throw std::runtime_error("Insufficient memory to allocate maxlen bytes in CDepositPath::GetCwd()");
      return;
    }
    buffer.resize(buffer.size() * 2);
  }
  // getcwd ends the path with a NUL; the rest of the buffer is padding.
  buffer.resize(buffer.find('\0'));
  std::u16string folder = Utf8ToUtf16(buffer);
  while (!folder.empty() && folder.back() == u'/') folder.pop_back();
  // For "/" the loop above leaves nothing, and this restores the root.
  folder.push_back(u'/');
  g_defaultDiskFolder = std::move(folder);
}

void CDepositPath::Split(std::u16string_view path, std::u16string_view base, std::u16string_view workingFolder) {
  std::u16string directory = DirectoryPart(path);
  drive.clear();
  driveDirectory = directory;
  fileName = FileNamePart(path);

  const std::u16string baseDirectory = DirectoryPart(WithTrailingSeparator(base));
  // The base ends in a separator here, so "/home/us" does not match "/home/user/". A root base is
  // skipped, as the leading separators go below anyway.
  if (baseDirectory != u"\\" && baseDirectory != u"/" && StartsWithPath(directory, baseDirectory)) {
    directory.erase(0, baseDirectory.size());
  }
  size_t lead = 0;
  while (lead < directory.size() && IsSeparator(directory[lead])) ++lead;
  folderPath = WithTrailingSeparator(workingFolder) + directory.substr(lead);

  components.assign(1, u"\\");
  size_t start = 0;
  for (size_t i = 0; i <= folderPath.size(); ++i) {
    if (i == folderPath.size() || IsSeparator(folderPath[i])) {
      // Doubled separators leave no empty segment.
      if (i > start) components.emplace_back(folderPath.substr(start, i - start));
      start = i + 1;
    }
  }
  folderName = components.back();
  parentPath.clear();
  for (size_t i = components.size() - 1; i-- > 0;) {
    // For "\A\B\c.txt" the components are "\", "A", "B", so folderName is "B" and parentPath
    // "\A\".
    parentPath.insert(0, components[i] == u"\\" ? std::u16string(u"\\") : components[i] + u"\\");
  }
  cursor = 0;
}

std::u16string CDepositPath::LeafName() const {
  if (!fileName.empty()) return fileName;
  return components.size() > 1 ? folderName : std::u16string();
}

std::u16string CDepositPath::ParentFolderPath() const {
  if (components.empty()) return {};
  // Rebuilt from the components so that "/" inside folderPath reads as "\".
  const size_t count = fileName.empty() ? components.size() - 1 : components.size();
  // "\A\B\" counts 2 and gives "\A\"; "\A\B\c.txt" counts 3 and gives "\A\B\".
  if (count == 0) return {};
  std::u16string parent = u"\\";
  for (size_t i = 1; i < count; ++i) parent += components[i] + u"\\";
  return parent;
}

bool IsResolvedEntryPath(std::u16string_view path) {
  if (path.size() < 2 || path[0] != u'\\' || IsSeparator(path[1]) || IsSeparator(path.back())) return false;
  const size_t last = path.find_last_of(u"\\/");
  // Refuses "\A/b" and "\A\\b"; "\a" passes with its only separator at 0.
  return path[last] == u'\\' && (last == 0 || !IsSeparator(path[last - 1]));
}
