/*
 * Keeps the dialog's folder, type entry and starting name, and turns the text of the name box into
 * a decision when OK is pressed. The constructor settles the starting state from the request, and
 * navigation then changes only m_folder, which Resolve puts before relative names. Submit is
 * const: it parses, resolves and checks the names against the lookup and returns an outcome, and
 * the caller has to carry out a folder change itself.
 */
#include "browsers/depositdialog/DepositDialogModel.h"

#include <algorithm>

#include "app/settings/RecentDepositList.h"
#include "browsers/depositdialog/DepositLookup.h"
#include "browsers/depositdialog/DepositNameText.h"
#include "engine/base/WideString.h"
#include "engine/fs/ItemName.h"

namespace {

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

}  // namespace

DepositDialogModel::DepositDialogModel(DepositDialogRequest request, std::u16string_view currentFolder,
                                       IDepositLookup& lookup)
    : m_request(std::move(request)), m_lookup(lookup), m_filters(SplitDepositFilter(m_request.filter)) {
  // Has to come first: a relative starting folder is appended to m_folder, and m_folder stays as
  // it is when the wanted folder does not exist.
  SetDialogFolder(currentFolder);
  const std::u16string& initial = m_request.initialPath;
  std::u16string folder = DirectoryPart(initial);
  // DirectoryPart is a prefix of the path, so the rest is the name: "\Photos\a.jpg" leaves
  // "a.jpg".
  m_initialName = initial.substr(folder.size());
  if (folder.empty()) folder = m_request.initialFolder;
  if (!folder.empty()) {
    std::u16string absolute = IsSeparator(folder.front()) ? WithTrailingSeparator(folder)
                                                          : WithTrailingSeparator(m_folder + folder);
    // A folder that is not there would show an empty list the user cannot leave sensibly.
    if (m_lookup.IsFolder(absolute)) m_folder = std::move(absolute);
  }
  // A negative or too large index keeps entry 0.
  if (m_request.filterIndex > 0 && static_cast<size_t>(m_request.filterIndex) < m_filters.size())
    m_selectedFilter = static_cast<size_t>(m_request.filterIndex);
}

void DepositDialogModel::SetDialogFolder(std::u16string_view folder) {
  m_folder = WithTrailingSeparator(folder);
  if (m_folder.front() != u'\\') m_folder.insert(m_folder.begin(), u'\\');
}

void DepositDialogModel::GoUp() {
  if (m_folder == u"\\") return;
  // The trailing separator must go first, or DirectoryPart would return the same folder: "\A\B\"
  // becomes "\A\B" and then "\A\".
  m_folder = WithTrailingSeparator(DirectoryPart(StripTrailingSeparators(m_folder)));
}

std::u16string DepositDialogModel::Resolve(std::u16string_view name) const {
  if (!name.empty() && name.front() == u'\\') return std::u16string(name);
  return m_folder + std::u16string(name);
}

void DepositDialogModel::SelectFilter(size_t index) {
  if (index < m_filters.size()) m_selectedFilter = index;
}

std::u16string DepositDialogModel::TypePattern() const {
  return m_selectedFilter < m_filters.size() ? m_filters[m_selectedFilter].pattern : std::u16string();
}

std::u16string_view RecentDepositSection(bool openDialog) {
  return openDialog ? kRecentOpenDepositSection : kRecentSaveDepositSection;
}

std::vector<std::u16string> DepositDialogModel::RecentLines(const std::vector<std::u16string>& recent) {
  // Three recent entries give three lines and five empty ones; of ten the first eight are kept.
  std::vector<std::u16string> lines(recent.begin(), recent.begin() + std::min(recent.size(), kRecentLines));
  lines.resize(kRecentLines);
  return lines;
}

std::vector<std::u16string> DepositDialogModel::CompletionChoices(std::u16string_view typed,
                                                                  const std::vector<std::u16string>& listNames,
                                                                  const std::vector<std::u16string>& recent) {
  if (typed.empty()) return RecentLines(recent);
  std::vector<std::u16string> choices;
  for (const std::u16string& name : listNames)
    if (std::u16string_view(name).starts_with(typed)) choices.push_back(name);
  return choices;
}

DepositDialogOutcome DepositDialogModel::Submit(
    std::u16string_view text, const std::function<bool(const std::u16string& path)>& confirmOverwrite) const {
  using namespace deposit_dialog;
  DepositDialogOutcome stay;
  const std::vector<std::u16string> names = ParseDepositNames(text);
  // An empty box, or several names where one is allowed, leaves the dialog open without a message.
  if (names.empty() || (names.size() > 1 && !AllowsMultiSelect())) return stay;

  // Each name is resolved once; every check and the answer use that one path.
  std::vector<std::u16string> paths;
  for (const std::u16string& name : names) {
    const std::u16string typed = Resolve(name);
    std::u16string path = typed;
    // The extension stays off when the typed name is a folder or, in an open dialog, an existing
    // deposit, so a deposit without an extension can be opened. Otherwise "photo" with "jpg"
    // becomes "photo.jpg".
    if (!m_lookup.IsFolder(typed) && !(m_request.openDialog && m_lookup.IsDeposit(typed)))
      path = Resolve(WithDefaultExtension(name, m_request.defaultExtension));
    if (m_lookup.IsFolder(path)) {
      // A folder is never the chosen file: one typed folder is entered, a folder among several names refused.
      if (names.size() > 1) return stay;
      return {DepositDialogOutcome::kEnterFolder, WithTrailingSeparator(path), {}};
    }
    // The path is no existing folder at this point, so a trailing separator means there is no file
    // name to check.
    if (IsSeparator(path.back())) return stay;
    // The archive's own stores are never chosen, and a save needs a name the archive can store.
    const std::u16string leaf = FileNamePart(path);
    if (IsReservedItemName(leaf) || (!m_request.openDialog && !ValidateItemName(leaf))) return stay;
    paths.push_back(std::move(path));
  }
  for (const std::u16string& path : paths) {
    if (HasFlag(kFileMustExist) && !m_lookup.IsDeposit(path)) return stay;
    if (HasFlag(kPathMustExist) && !m_lookup.IsFolder(DirectoryPart(path))) return stay;
  }
  // Asked after the other checks, so the user is not questioned about a name that would be refused
  // anyway.
  if (!m_request.openDialog && HasFlag(kOverwritePrompt)) {
    for (const std::u16string& path : paths) {
      if (!m_lookup.IsDeposit(path)) continue;
      if (!confirmOverwrite(path)) return stay;
      break;
    }
  }
  return {DepositDialogOutcome::kAccept, {}, std::move(paths)};
}
