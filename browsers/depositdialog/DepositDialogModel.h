#pragma once
// The archive's own file dialog without its window: the folder it shows, the type entries, what the name box
// offers and what OK makes of the typed names.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "browsers/depositdialog/DepositDialogRequest.h"
#include "browsers/depositdialog/DepositFilterEntries.h"

class IDepositLookup;

// What OK leads to.
struct DepositDialogOutcome {
  enum Kind { kStayOpen, kEnterFolder, kAccept };
  Kind kind = kStayOpen;
  std::u16string folder;               // kEnterFolder: the new dialog folder, one trailing "\"
  std::vector<std::u16string> paths;   // kAccept: absolute archive paths
};

// The recent list a dialog offers in its name box and adds its chosen paths to: its own for each kind.
std::u16string_view RecentDepositSection(bool openDialog);

class DepositDialogModel {
 public:
  static constexpr size_t kRecentLines = 8;

  // `currentFolder` is the archive's current folder, where the dialog starts unless the request names another
  // existing one.
  DepositDialogModel(DepositDialogRequest request, std::u16string_view currentFolder, IDepositLookup& lookup);

  const DepositDialogRequest& Request() const { return m_request; }
  bool IsOpenDialog() const { return m_request.openDialog; }
  bool HasFlag(uint32_t flag) const { return (m_request.flags & flag) != 0; }
  bool AllowsMultiSelect() const { return HasFlag(deposit_dialog::kAllowMultiSelect); }
  bool HidesReadOnly() const { return HasFlag(deposit_dialog::kHideReadOnly); }

  // Absolute, exactly one trailing "\".
  const std::u16string& DialogFolder() const { return m_folder; }
  void SetDialogFolder(std::u16string_view folder);
  // The parent of the dialog folder; the root stays the root.
  void GoUp();
  // Dialog folder + name, or the name itself when it starts with "\".
  std::u16string Resolve(std::u16string_view name) const;

  // The name the box starts with.
  const std::u16string& InitialName() const { return m_initialName; }

  const std::vector<DepositFilterEntry>& FilterEntries() const { return m_filters; }
  size_t SelectedFilter() const { return m_selectedFilter; }
  void SelectFilter(size_t index);
  // The selected entry's pattern, "" when there is no entry.
  std::u16string TypePattern() const;

  std::u16string_view RecentSection() const { return RecentDepositSection(m_request.openDialog); }
  // The box's drop-down for an empty text: the recent entries padded to kRecentLines lines.
  static std::vector<std::u16string> RecentLines(const std::vector<std::u16string>& recent);
  // The box's drop-down for `typed`: the list's names that begin with it, with case, in list order; the recent
  // lines when nothing is typed.
  static std::vector<std::u16string> CompletionChoices(std::u16string_view typed,
                                                       const std::vector<std::u16string>& listNames,
                                                       const std::vector<std::u16string>& recent);

  // OK with the box's text. `confirmOverwrite` is asked about the path to be replaced and answers true to go
  // on.
  DepositDialogOutcome Submit(std::u16string_view text,
                              const std::function<bool(const std::u16string& path)>& confirmOverwrite) const;

 private:
  DepositDialogRequest m_request;
  IDepositLookup& m_lookup;
  std::u16string m_folder;
  std::u16string m_initialName;
  std::vector<DepositFilterEntry> m_filters;
  size_t m_selectedFilter = 0;
};
